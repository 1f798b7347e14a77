/*
 * Holds the Game Boy key bindings in one shared state, loaded on first use and written back after
 * each accepted change. Loading lays the file's lines over the defaults and then removes double
 * use of a key. Once loaded, the state is not read again for another path; only an explicit init
 * does that.
 */
#include "launcher/binds/stores/gb_binds.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/binding_codes.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

constexpr int kSlots = 2;
constexpr const char* kGbActionName[kGbInputs] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Primary key first, then the alternate; 0 means no key, so start has no alternate.
constexpr int kGbDefaults[kGbInputs][kSlots] = {{82, 26}, {81, 22}, {80, 4}, {79, 7},
                                                {29, 13}, {27, 14}, {40, 0}, {42, 229}};

struct GbState {
  std::array<std::array<int, kSlots>, kGbInputs> binds{};
  bool init = false;
  // The last load found the file there but could not read it: it is never written until a load reads it.
  bool read_failed = false;
};
GbState s;

bool in_range(int input, int slot) { return input >= 0 && input < kGbInputs && slot >= 0 && slot < kSlots; }

// Input 4, slot 1 gives "keyboard.a.1".
std::string line_key(int input, int slot) {
  return std::string("keyboard.") + kGbActionName[input] + "." + std::to_string(slot);
}

void set_defaults() {
  for (int i = 0; i < kGbInputs; ++i) s.binds[i] = {kGbDefaults[i][0], kGbDefaults[i][1]};
}

void read_prefs(const char* path) {
  std::string text;
  const tkui_store::ReadResult read = tkui_store::read_file(path, text);
  // Only a failed read blocks later writes. Any other result without text keeps the defaults and
  // leaves the store writable.
  s.read_failed = read == tkui_store::ReadResult::Failed;
  if (read != tkui_store::ReadResult::Read) return;
  for (const std::string& raw : tkui_text::split_lines(text)) {
    std::string_view line = raw;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && tkui_text::is_space(key.back())) key.remove_suffix(1);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && tkui_text::is_space(value.back())) value.remove_suffix(1);
    for (int i = 0; i < kGbInputs; ++i) {
      for (int slot = 0; slot < kSlots; ++slot) {
        if (key != line_key(i, slot)) continue;
        // "key:29" stores 29 and "none" unbinds the slot; any other value leaves what the slot
        // already holds.
        if (value.starts_with("key:")) {
          s.binds[i][slot] = tkui_text::leading_int(value.substr(4));
        } else if (value == "none") {
          s.binds[i][slot] = 0;
        }
      }
    }
  }
}

// A key drives one input slot: a changed key beats a leftover default, slot 0 beats slot 1, and a lower
// input beats a higher one.
void remove_duplicates() {
  const auto rank = [](int input, int slot) {
    const bool chosen = s.binds[input][slot] != kGbDefaults[input][slot];
    // The lowest rank wins. If the file gives a's primary key the code 82, which is also up's
    // default, a ranks 4 and up ranks 100, so a keeps 82 and up's primary becomes 0. Slot and
    // input add at most 17, so a leftover default can never outrank a changed key, and no two
    // slots tie.
    return (chosen ? 0 : 100) + slot * 10 + input;
  };
  for (int i = 0; i < kGbInputs; ++i) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const int code = s.binds[i][slot];
      // 0 is no key, and any number of slots may hold it.
      if (code == 0) continue;
      int keeper_input = i;
      int keeper_slot = slot;
      for (int j = 0; j < kGbInputs; ++j) {
        for (int t = 0; t < kSlots; ++t) {
          if (s.binds[j][t] == code && rank(j, t) < rank(keeper_input, keeper_slot)) {
            keeper_input = j;
            keeper_slot = t;
          }
        }
      }
      for (int j = 0; j < kGbInputs; ++j) {
        for (int t = 0; t < kSlots; ++t) {
          if (s.binds[j][t] == code && (j != keeper_input || t != keeper_slot)) s.binds[j][t] = 0;
        }
      }
    }
  }
}

// Reads the file afresh before writing, so lines that belong to others are carried over. If that
// read fails, nothing is written.
void write_prefs(const char* path) {
  if (path == nullptr || s.read_failed) return;
  std::string text;
  if (tkui_store::read_file(path, text) == tkui_store::ReadResult::Failed) return;
  std::vector<std::string> lines = tkui_text::split_lines(text);
  for (int i = 0; i < kGbInputs; ++i) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::string key = line_key(i, slot);
      const int code = s.binds[i][slot];
      // An unbound slot is written as "none" rather than left out, because a missing line would
      // bring the default back at the next load.
      const std::string line = key + "=" + (code != 0 ? "key:" + std::to_string(code) : std::string("none"));
      bool replaced = false;
      for (std::string& existing : lines) {
        if (tkui_text::is_key_line(existing, key)) {
          existing = line;
          replaced = true;
          break;
        }
      }
      if (!replaced) lines.push_back(line);
    }
  }
  tkui_store::replace_file(path, tkui_text::join_lines(lines));
}

void ensure(const char* path) {
  if (!s.init) tkui_gb_binds_init(path);
}

}  // namespace

// The order matters: defaults first, since the file may name only some slots, and duplicates last,
// since a key from the file can collide with a default. The cleanup stays in memory until the next
// set or reset writes it.
void tkui_gb_binds_init(const char* path) {
  set_defaults();
  s.read_failed = false;
  if (path != nullptr) read_prefs(path);
  remove_duplicates();
  s.init = true;
}

int tkui_gb_binds_get_slot(const char* path, int input, int slot) {
  ensure(path);
  // An input or slot out of range reads like an unbound one.
  return in_range(input, slot) ? s.binds[input][slot] : 0;
}

int tkui_gb_binds_get(const char* path, int input) { return tkui_gb_binds_get_slot(path, input, 0); }

// A code out of range changes nothing; 0 clears the slot.
void tkui_gb_binds_set_slot(const char* path, int input, int slot, int code) {
  ensure(path);
  if (!in_range(input, slot) || code < 0 || code > kBindKeyLast) return;
  if (code != 0) {
    // Clears the key everywhere before it is assigned, the target slot included; the other way
    // round, the new binding would be wiped too.
    for (auto& held : s.binds) {
      for (int& c : held) {
        if (c == code) c = 0;
      }
    }
  }
  s.binds[input][slot] = code;
  write_prefs(path);
}

void tkui_gb_binds_set(const char* path, int input, int code) { tkui_gb_binds_set_slot(path, input, 0, code); }

int tkui_gb_binds_default(int input, int slot) { return in_range(input, slot) ? kGbDefaults[input][slot] : 0; }

// Restores both slots of all inputs, dropping every changed key.
void tkui_gb_binds_reset(const char* path) {
  ensure(path);
  set_defaults();
  write_prefs(path);
}
