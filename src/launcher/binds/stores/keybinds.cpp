/*
 * Holds the keys of eight players in one static state and mirrors them to an ini file. Both init
 * functions choose the path and then merge the file over the keys already in memory, or write the
 * file when it is missing. Setting and resetting touch memory only, and saving rebuilds the whole
 * file from memory, so a user's own comments and unknown lines do not survive it. Reading a player
 * tests the bound scancodes against a key-state array and packs the result into a pad word.
 */
#include "launcher/binds/stores/keybinds.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/api/binding_codes.hpp"
#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

constexpr int kPlayers = 8;
constexpr size_t kPathMax = 4095;
constexpr std::string_view kDefaultFile = "keybinds.ini";

using Keys = std::array<s32, kKeybindsButtons>;

struct Button {
  const char* name;
  s32 default_key;
  int pad_bit;  // -1: not on the pad word
};
// The position in this table is the button number of the public functions and the order of lines
// in the file. The pad bit is independent of it: "a" is button 0 but sets bit 3.
constexpr Button kButtons[kKeybindsButtons] = {
    {"a", 27, 3},     {"b", 29, 11},      {"x", 22, 2},  {"y", 4, 10},    {"l", 6, 1},     {"r", 25, 0},
    {"start", 40, 8}, {"select", 229, 9}, {"up", 82, 7}, {"down", 81, 6}, {"left", 80, 5}, {"right", 79, 4},
    {"l2", 20, -1},   {"r2", 8, -1},      {"l3", 0, -1}, {"r3", 0, -1},
};

constexpr const char* kHeader =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

Keys default_keys(int index) {
  Keys keys{};
  // Only players 1 and 2 have default keys. The others start with every button at 0, which is also
  // what a reset gives them.
  if (index < 2) {
    for (int b = 0; b < kKeybindsButtons; ++b) keys[b] = kButtons[b].default_key;
  }
  return keys;
}

struct KeybindsState {
  std::array<Keys, kPlayers> binds{default_keys(0), default_keys(1)};
  std::string path{kDefaultFile};
  // False after a path that could not be used or a file that is there but could not be read: the file
  // then keeps its lines.
  bool path_valid = true;
  u32 extra_named = 0;  // bit n-3: the last file read held [playern], n = 3..8
};
KeybindsState s;

// Turns a 1-based player number into an index: 2 gives 1 and 8 gives 7, while 0, 9 and negative
// numbers give 0.
int player_index(int player) { return player >= 2 && player <= kPlayers ? player - 1 : 0; }

bool valid_button(int button) { return button >= 0 && button < kKeybindsButtons; }

std::string key_name(s32 code) { return tkui_key_name_of(code, true); }

std::string file_text() {
  std::string text = kHeader;
  for (int p = 0; p < kPlayers; ++p) {
    const bool any = std::any_of(s.binds[p].begin(), s.binds[p].end(), [](s32 code) { return code != 0; });
    // Players 3 to 8 get a section only if the last file read named them or they have a key bound.
    // A [player3] section whose buttons are all "None" is thus kept, through bit 0 for p = 2.
    if (p >= 2 && !(s.extra_named & (1u << (p - 2))) && !any) continue;
    text += "[player" + std::to_string(p + 1) + "]\n";
    for (int b = 0; b < kKeybindsButtons; ++b) {
      std::string name = kButtons[b].name;
      // Pads names to seven columns so the equals signs line up; taking the maximum means a longer
      // name would not be cut.
      name.resize(std::max<size_t>(name.size(), 7), ' ');
      text += name + " = " + key_name(s.binds[p][b]) + "\n";
    }
    text += "\n";
  }
  return text;
}

void write_file() {
  if (tkui_store::replace_file(s.path, file_text())) std::printf("[Keybinds] Wrote %s\n", s.path.c_str());
}

// The player a "[playerN]" header opens, or -1.
int section_player(std::string_view name) {
  if (name == "player1") return 0;
  if (name == "player2") return 1;
  // "player3" gives '3' - '1' = 2. Section names must match exactly, letter case included, though
  // button names below may be in any case.
  if (name.size() == 7 && name.starts_with("player") && name[6] >= '3' && name[6] <= '8') return name[6] - '1';
  return -1;
}

// Buttons the text does not name keep the key they have, so loading a second file does not first
// go back to the defaults.
void merge(std::string_view text) {
  int current = -1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = tkui_text::trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      current = section_player(name);
      if (current >= 2) s.extra_named |= 1u << (current - 2);
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || current < 0) continue;
    const std::string_view key = tkui_text::trim(line.substr(0, equals));
    const std::string_view value = tkui_text::trim(line.substr(equals + 1));
    for (int b = 0; b < kKeybindsButtons; ++b) {
      if (tkui_text::same_nocase(key, kButtons[b].name)) {
        // The whole value is one name here, with no alternate after a comma. An unknown name gives
        // 0 and so unbinds the button, and the short forms "lalt" and "ralt" count as unknown.
        s.binds[current][b] = tkui_key_code_of(value, true, false);
        break;
      }
    }
  }
}

void load_current() {
  s.extra_named = 0;
  std::string text;
  switch (tkui_store::read_file(s.path, text)) {
    // The new file gets the keys now in memory, which are the defaults only if nothing has changed
    // them yet.
    case tkui_store::ReadResult::Missing: write_file(); return;
    // Clearing the flag makes a later save do nothing, so a file that could not be read is not
    // overwritten.
    case tkui_store::ReadResult::Failed: s.path_valid = false; return;
    case tkui_store::ReadResult::Read: break;
  }
  merge(text);
  std::printf("[Keybinds] Loaded %s\n", s.path.c_str());
}

}  // namespace

void trelkui_keybinds_init_path(const char* path) {
  const std::string_view given = path != nullptr ? path : "";
  // The keys in memory stay usable; with the flag cleared, saving is off until another init sets a
  // path.
  if (given.size() > kPathMax) {
    s.path.clear();
    s.path_valid = false;
    std::fputs("[Keybinds] Host keyboard-bind path is too long\n", stderr);
    return;
  }
  s.path = given.empty() ? std::string(kDefaultFile) : std::string(given);
  s.path_valid = true;
  load_current();
}

void trelkui_keybinds_init(const char* path) {
  const std::string_view given = path != nullptr ? path : "";
  const size_t slash = given.find_last_of("/\\");
  if (slash != std::string_view::npos && slash + 1 + 14 <= kPathMax) {
    // "saves/game.ini" becomes "saves/keybinds.ini". A path with no separator, or with too long a
    // folder, uses the plain file name in the working directory.
    s.path = std::string(given.substr(0, slash + 1)) + std::string(kDefaultFile);
  } else {
    s.path = kDefaultFile;
  }
  s.path_valid = true;
  load_current();
}

// Points at player 1's live keys, one per button, so later sets, resets and loads show through it.
// The state is static, so the pointer stays valid.
const s32* trelkui_keybinds_get() { return s.binds[0].data(); }

int trelkui_keybinds_button_count() { return kKeybindsButtons; }

const char* trelkui_keybinds_button_name(int button) { return valid_button(button) ? kButtons[button].name : "?"; }

s32 trelkui_keybinds_get_button(int player, int button) {
  return valid_button(button) ? s.binds[player_index(player)][button] : 0;
}

void trelkui_keybinds_set_button(int player, int button, s32 code) {
  if (valid_button(button)) s.binds[player_index(player)][button] = code;
}

s32 trelkui_keybinds_default_button(int player, int button) {
  return valid_button(button) ? default_keys(player_index(player))[button] : 0;
}

void trelkui_keybinds_reset_player(int player) { s.binds[player_index(player)] = default_keys(player_index(player)); }

void trelkui_keybinds_save() {
  if (!s.path_valid) return;
  if (s.path.empty()) s.path = kDefaultFile;
  write_file();
}

// The array must reach at least index kBindKeyLast, since codes up to that one are looked up
// without a length check.
u32 trelkui_keybinds_read_player(const u8* keys, int player) {
  if (keys == nullptr) return 0;
  u32 word = 0;
  const Keys& binds = s.binds[player_index(player)];
  for (int b = 0; b < kKeybindsButtons; ++b) {
    const s32 code = binds[b];
    // Only scancodes are keys of the state; mouse codes never count as pressed.
    if (kButtons[b].pad_bit < 0 || code < kBindKeyFirst || code > kBindKeyLast) continue;
    // A held "start" key gives 1 << 8 = 0x100. Two buttons bound to the same key both set their
    // bits.
    if (keys[code] != 0) word |= 1u << kButtons[b].pad_bit;
  }
  return word;
}
