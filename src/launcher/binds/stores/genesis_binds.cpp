/*
 * Holds a key and a pad binding for each button of each Genesis player, in one shared state loaded
 * on first use. Loading sets the defaults and then overlays the lines found in the players'
 * [input.pN] sections. A setter changes the state and then rewrites only that player's lines in a
 * freshly read copy of the file. Each player has a section of their own with the same key names,
 * so both reading and writing must keep track of where a section ends.
 */
#include "launcher/binds/stores/genesis_binds.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

// The sign matters only for an axis, where it is -1 or 1; the setter stores 0 for other kinds.
struct GenPadBinding {
  s32 kind = 0;  // 0 none, 1 button, 2 axis
  s32 index = 0;
  s32 sign = 0;
};

// The button index ties this table to the default tables below, so they must keep the same order.
// The names are also the file's key names and are matched with exact case.
constexpr const char* kGenKeyName[kGenesisButtons] = {"Up", "Down",  "Left", "Right", "A", "B",
                                                      "C",  "Start", "X",    "Y",     "Z", "Mode"};
constexpr s32 kGenDefaultKeyP1[kGenesisButtons] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
constexpr s32 kGenDefaultKeyP2[kGenesisButtons] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
// Button indexes used for both players: Up is button 11 and A is button 1.
constexpr s32 kGenDefaultPad[kGenesisButtons] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

struct GenesisState {
  std::array<std::array<s32, kGenesisButtons>, kGenesisPlayers> key{};
  std::array<std::array<GenPadBinding, kGenesisButtons>, kGenesisPlayers> pad{};
  bool init = false;
  // The last load found the file there but could not read it: it is never written until a load reads it.
  bool read_failed = false;
};
GenesisState s;

bool in_range(int player, int button) {
  return player >= 0 && player < kGenesisPlayers && button >= 0 && button < kGenesisButtons;
}

// Changes memory only; callers that want it kept write the player afterwards.
void reset_player(int p) {
  for (int b = 0; b < kGenesisButtons; ++b) {
    s.key[p][b] = tkui_genesis_binds_default_key(p, b);
    s.pad[p][b] = {1, kGenDefaultPad[b], 0};
  }
}

std::string_view trim_blanks(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
    v.remove_suffix(1);
  return v;
}

std::string header(int p) { return "[input.p" + std::to_string(p + 1) + "]"; }

int section_player(std::string_view name) {
  for (int p = 0; p < kGenesisPlayers; ++p) {
    // Takes the brackets off "[input.p1]" and compares "input.p1", so reader and writer share one
    // spelling.
    if (name == header(p).substr(1, header(p).size() - 2)) return p;
  }
  return -1;
}

int button_of(std::string_view name) {
  for (int b = 0; b < kGenesisButtons; ++b) {
    if (name == kGenKeyName[b]) return b;
  }
  return -1;
}

// "axis:5:-" gives kind 2, index 5, sign -1. For "axis:5" the last colon is the only one and no
// "-" follows it, so the sign is 1. Text of no known form, "none" included, unbinds the button.
GenPadBinding pad_of(std::string_view value) {
  if (value.starts_with("button:")) return {1, tkui_text::leading_int(value.substr(7)), 0};
  if (value.starts_with("axis:")) {
    const size_t colon = value.rfind(':');
    const bool negative = colon + 1 < value.size() && value[colon + 1] == '-';
    return {2, tkui_text::leading_int(value.substr(5)), negative ? -1 : 1};
  }
  return {};
}

std::string pad_text(const GenPadBinding& pad) {
  if (pad.kind == 1) return "button:" + std::to_string(pad.index);
  if (pad.kind == 2) return "axis:" + std::to_string(pad.index) + ":" + (pad.sign < 0 ? "-" : "+");
  return "none";
}

void load(const char* path) {
  for (int p = 0; p < kGenesisPlayers; ++p) reset_player(p);
  // Set before the file is touched, so a null path or a failed read also counts as loaded and the
  // defaults serve from then on.
  s.init = true;
  s.read_failed = false;
  std::string text;
  if (path == nullptr) return;
  const tkui_store::ReadResult read = tkui_store::read_file(path, text);
  s.read_failed = read == tkui_store::ReadResult::Failed;
  if (read != tkui_store::ReadResult::Read) return;
  int player = -1;
  for (const std::string& raw : tkui_text::split_lines(text)) {
    const std::string_view line = trim_blanks(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A section of another name gives -1, and its lines are skipped until the next player
      // section.
      if (close != std::string_view::npos) player = section_player(line.substr(1, close - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (player < 0 || equals == std::string_view::npos) continue;
    const std::string_view key = trim_blanks(line.substr(0, equals));
    const std::string_view value = trim_blanks(line.substr(equals + 1));
    if (key.starts_with("key.")) {
      // An unknown button name is ignored, and a button the file does not mention keeps its
      // default.
      if (const int b = button_of(key.substr(4)); b >= 0) s.key[player][b] = tkui_text::leading_int(value);
    } else if (key.starts_with("pad.")) {
      if (const int b = button_of(key.substr(4)); b >= 0) s.pad[player][b] = pad_of(value);
    }
  }
}

void ensure(const char* path) {
  if (!s.init) load(path);
}

// Tests only the beginning of the line, so a header followed by other text still matches.
bool starts_after_blanks(std::string_view line, std::string_view prefix) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line.starts_with(prefix);
}

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Writes the player's 24 lines into its section, keeping every other line of the file as it was.
void write_player(const char* path, int p) {
  if (path == nullptr || s.read_failed) return;
  std::string text;
  if (tkui_store::read_file(path, text) == tkui_store::ReadResult::Failed) return;
  std::vector<std::string> lines = tkui_text::split_lines(text);
  // Keys first, then pads; a new section is written in this order.
  std::vector<std::pair<std::string, std::string>> wanted;
  for (int b = 0; b < kGenesisButtons; ++b)
    wanted.emplace_back(std::string("key.") + kGenKeyName[b], std::to_string(s.key[p][b]));
  for (int b = 0; b < kGenesisButtons; ++b)
    wanted.emplace_back(std::string("pad.") + kGenKeyName[b], pad_text(s.pad[p][b]));

  std::optional<size_t> section;
  for (size_t i = 0; i < lines.size() && !section; ++i) {
    // Points at the line after the header. The first matching section is the one edited.
    if (starts_after_blanks(lines[i], header(p))) section = i + 1;
  }
  if (!section) {
    // Sets a new section off with an empty line, unless the file is empty or already ends with
    // one.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(header(p));
    for (const auto& [key, value] : wanted) lines.push_back(key + " = " + value);
  } else {
    const size_t begin = *section;
    size_t end = begin;
    while (end < lines.size() && !starts_after_blanks(lines[end], "[")) ++end;
    for (const auto& [key, value] : wanted) {
      bool replaced = false;
      // Stays inside the section, because the other player's section has lines with the same keys.
      for (size_t i = begin; i < end && !replaced; ++i) {
        if (tkui_text::is_key_line(lines[i], key)) {
          lines[i] = key + " = " + value;
          replaced = true;
        }
      }
      if (replaced) continue;
      size_t at = begin;
      for (size_t i = begin; i < end; ++i) {
        if (!blank_line(lines[i])) at = i + 1;
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key + " = " + value);
      // The insertion moved the next header down by one, so the bound has to follow.
      ++end;
    }
  }
  tkui_store::replace_file(path, tkui_text::join_lines(lines));
}

}  // namespace

// Reads the file every time, replacing what is in memory, while the other calls load only once.
void tkui_genesis_binds_init(const char* path) { load(path); }

int tkui_genesis_binds_get_key(const char* path, int player, int button) {
  ensure(path);
  return in_range(player, button) ? s.key[player][button] : 0;
}

// A null output is skipped, and a player or button out of range reports 0 for all three.
void tkui_genesis_binds_get_pad(const char* path, int player, int button, int* kind, int* index, int* sign) {
  ensure(path);
  const GenPadBinding pad = in_range(player, button) ? s.pad[player][button] : GenPadBinding{};
  if (kind != nullptr) *kind = pad.kind;
  if (index != nullptr) *index = pad.index;
  if (sign != nullptr) *sign = pad.sign;
}

// Stores the code as given and takes it from no other button, so buttons and players may share a
// key.
void tkui_genesis_binds_set_key(const char* path, int player, int button, int code) {
  ensure(path);
  if (!in_range(player, button)) return;
  s.key[player][button] = code;
  write_player(path, player);
}

void tkui_genesis_binds_set_pad(const char* path, int player, int button, int kind, int index, int sign) {
  ensure(path);
  if (!in_range(player, button)) return;
  // An axis always gets a direction: a sign of 0 or more becomes 1, a negative one -1.
  s.pad[player][button] = {kind, index, kind == 2 ? (sign < 0 ? -1 : 1) : 0};
  write_player(path, player);
}

// Unlike the pad defaults, the keys differ by player, so two can share a keyboard; any other
// player or button gets 0.
int tkui_genesis_binds_default_key(int player, int button) {
  if (button < 0 || button >= kGenesisButtons) return 0;
  if (player == 0) return kGenDefaultKeyP1[button];
  if (player == 1) return kGenDefaultKeyP2[button];
  return 0;
}

// Resets the keys and pads of one player and leaves the other's bindings and section alone.
void tkui_genesis_binds_reset(const char* path, int player) {
  ensure(path);
  if (player < 0 || player >= kGenesisPlayers) return;
  reset_player(player);
  write_player(path, player);
}
