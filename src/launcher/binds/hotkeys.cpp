/*
 * Keeps the launcher's hotkeys as text, one label per hotkey in the model, and compares them as
 * text, not as key codes. Loading fills the labels with the defaults and then lays the config
 * file's [KeyMap] values over them; setting a hotkey writes the file and then its label. The match
 * and clash checks read just the labels, so load_hotkeys has to run first. A hotkey without a key
 * is "None" in the file and "(unbound)" in the model.
 */
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/binds/console_store.hpp"
#include "launcher/binds/keymap.hpp"
#include "launcher/binds/stores/key_names.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/model/model.hpp"

namespace {

struct Hotkey {
  const char* key;  // its [KeyMap] key
  const char* default_text;
};

// A row's position is its hotkey number: it indexes the model's labels and is the bit tested in
// the clash mask, so moving a row renumbers both.
constexpr Hotkey kHotkeys[kLauncherHotkeys] = {
    {"Fullscreen", "Alt+Return"}, {"Reset", "Ctrl+R"},        {"Pause", "Shift+P"},
    {"PauseDimmed", "P"},         {"Turbo", "Tab"},           {"WindowBigger", ""},
    {"WindowSmaller", ""},        {"VolumeUp", "Keypad +"},   {"VolumeDown", "Keypad -"},
    {"DisplayPerf", "F"},         {"ToggleRenderer", "R"},    {"SolarBrighter", ""},
    {"SolarDimmer", ""},          {"SolarLive", ""},          {"Rewind", "F8"},
    {"SaveStateMenu", "F7"},      {"OpenLauncher", "Ctrl+L"}, {"TurboToggle", "F9"},
    {"QuickSave", "F5"},          {"QuickLoad", "Shift+F5"},  {"Screenshot", "PrintScreen"},
};

// SDL's modifier bits, left and right.
constexpr u32 kModShift = 0x0001 | 0x0002;
constexpr u32 kModCtrl = 0x0040 | 0x0080;
constexpr u32 kModAlt = 0x0100 | 0x0200;
constexpr size_t kHotkeyTextMax = 63;

void set_hotkey_label(char (&label)[kLauncherBindingLabelSize], std::string_view text) {
  using launcher_binds::same_text;
  // An empty default or file value therefore unbinds, and later checks have a single spelling of
  // "no key" to test for.
  if (text.empty() || same_text(text, "None") || same_text(text, "(unbound)")) text = "(unbound)";
  const size_t n = std::min(text.size(), sizeof label - 1);
  text.copy(label, n);
  label[n] = '\0';
}

// The text a hotkey is stored as for a key and its modifiers: "Ctrl+", "Alt+", "Shift+" and the key's
// name; "None" for no key or a key without a name.
std::string hotkey_text(s32 keycode, u32 modifiers) {
  const std::string_view name = keycode != 0 ? tkui_keycode_name(keycode) : "";
  if (name.empty()) return "None";
  std::string text;
  // Labels are matched as whole strings, so the prefix order is fixed: F5 with modifiers 0x0041
  // (left Ctrl and left Shift) gives "Ctrl+Shift+F5".
  if (modifiers & kModCtrl) text += "Ctrl+";
  if (modifiers & kModAlt) text += "Alt+";
  if (modifiers & kModShift) text += "Shift+";
  text += name;
  if (text.size() > kHotkeyTextMax) text.resize(kHotkeyTextMax);
  return text;
}

}  // namespace

namespace launcher_binds {

void load_hotkeys(LauncherModel* m) {
  for (int i = 0; i < kLauncherHotkeys; ++i) set_hotkey_label(m->hotkey_labels[i], kHotkeys[i].default_text);
  // config.ini is read as the settings and the SNES maps read it, through a link to the file it names.
  bool missing = false;
  const std::optional<std::string> text = sablon::launcher::ini_read_file(config_path(), missing);
  // The defaults set above stay in force when the file can't be read.
  if (!text) return;
  read_keymap(*text, [m](std::string_view key, std::string_view value) {
    for (int i = 0; i < kLauncherHotkeys; ++i) {
      if (same_text(key, kHotkeys[i].key)) set_hotkey_label(m->hotkey_labels[i], value);
    }
    launcher_binds::read_assist_key(m, key, value);
  });
}

}  // namespace launcher_binds

void launcher_binds_set_hotkey(LauncherModel* m, int hotkey, s32 keycode, u32 modifiers) {
  if (m == nullptr || hotkey < 0 || hotkey >= kLauncherHotkeys) return;
  const std::string text = hotkey_text(keycode, modifiers);
  launcher_ini_kv_write(launcher_binds::config_path(), "KeyMap", kHotkeys[hotkey].key, text.c_str());
  set_hotkey_label(m->hotkey_labels[hotkey], text);
}

bool launcher_binds_hotkey_is(const LauncherModel* m, int hotkey, s32 keycode, u32 modifiers) {
  if (m == nullptr || hotkey < 0 || hotkey >= kLauncherHotkeys) return false;
  char label[kLauncherBindingLabelSize];
  // Goes through the same text and label steps as setting a hotkey, so shortened text still
  // matches.
  set_hotkey_label(label, hotkey_text(keycode, modifiers));
  return std::strcmp(label, "(unbound)") != 0 && std::strcmp(label, m->hotkey_labels[hotkey]) == 0;
}

// Returns the lowest-numbered other hotkey with the same text whose bit is set in offered, else
// -1. With hotkeys 9 and 10 both "R", asking for 9 gives 10 only if bit 10 is set.
int launcher_binds_hotkey_clash(const LauncherModel* m, int hotkey, u32 offered) {
  if (m == nullptr || hotkey < 0 || hotkey >= kLauncherHotkeys) return -1;
  const char* text = m->hotkey_labels[hotkey];
  if (text[0] == '\0' || std::strcmp(text, "(unbound)") == 0) return -1;
  for (int other = 0; other < kLauncherHotkeys; ++other)
    if (other != hotkey && (offered >> other & 1u) != 0 &&
        std::strncmp(m->hotkey_labels[other], text, kLauncherBindingLabelSize) == 0)
      return other;
  return -1;
}
