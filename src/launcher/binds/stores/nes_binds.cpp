/*
 * Keeps the NES player keys, Zapper switches and camera keys in memory, backed by an INI file that
 * users may also edit by hand. A load lays the file over the defaults, creates the file if there
 * is none and adds the camera keys it lacks. Later changes go into memory and then to the file as
 * named keys through write_keys, not as a rewrite from new_file_text. The state is shared and does
 * not record its path, so callers must keep to one path between loads.
 */
#include "launcher/binds/stores/nes_binds.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

// The position here is the input number used by both default rows, by kRunnerOrder and by the
// stored bindings, so a change of order must be made in all the tables together.
constexpr const char* kNesKbKeyName[kNesInputs] = {"up", "down", "left", "right", "a", "b", "start", "select"};
constexpr s32 kNesDefaultsP1[kNesInputs] = {82, 81, 80, 79, 29, 27, 40, 49};
constexpr s32 kNesDefaultsP2[kNesInputs] = {26, 22, 4, 7, 14, 15, 49, 229};
// The order a new file lists a player's inputs in.
constexpr int kRunnerOrder[kNesInputs] = {4, 5, 7, 6, 0, 1, 2, 3};
constexpr const char* kNesCameraKeyName[kNesCameraKeys] = {"look_up",        "look_down",     "look_left", "look_right",
                                                           "roll_left",      "roll_right",    "zoom_in",   "zoom_out",
                                                           "sprite_smaller", "sprite_larger", "reset",     "toggle"};
// Paired by position with kNesCameraKeyName: look_up is 96, toggle is 98.
constexpr s32 kNesCameraDefaults[kNesCameraKeys] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};

constexpr const char* kFileHead =
    "# NES Controller Keybinds\n"
    "# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
    "\n";
constexpr const char* kGamepadComment =
    "# Gamepad bindings (SDL game-controller button names).\n"
    "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
    "\n";
// Fixed text, the same for both gamepad sections of a new file. read_text skips those sections, so
// none of these values reach NesState.
constexpr const char* kGamepadSection =
    "a = a,b\n"
    "b = x,y\n"
    "select = back\n"
    "start = start\n"
    "up = dpup\n"
    "down = dpdown\n"
    "left = dpleft\n"
    "right = dpright\n"
    "deadzone = 16000\n"
    "analog = true\n"
    "\n";

struct NesState {
  std::array<std::array<s32, kNesInputs>, kNesPlayers> binds{};
  std::array<s32, kNesCameraKeys> camera{};
  // Marks the camera keys the file named at the last load. It tells a key that is absent from one
  // that is written with its default value.
  std::array<bool, kNesCameraKeys> camera_seen{};
  bool zapper_mouse = true;
  bool zapper_crosshair = true;
  bool init = false;
  // The file was there but could not be read: it keeps its lines, and nothing is written to it.
  bool read_failed = false;
};
NesState s;

std::string file_path(const char* path) { return path != nullptr && path[0] != '\0' ? path : "keybinds.ini"; }

s32 code_of(std::string_view text) { return tkui_key_code_of(tkui_text::trim(text), false, false); }
std::string key_text(s32 code) { return tkui_key_name_of(code, false); }
const char* flag_text(bool on) { return on ? "true" : "false"; }

// Anything but "true", "1" or "yes", in any letter case, means off, the empty value included. The
// cut at 15 characters cannot make a longer word match, as the accepted ones have at most 4.
bool flag_of(std::string_view value) {
  std::string low(value.substr(0, 15));
  for (char& c : low) c = tkui_text::ascii_lower(c);
  return low == "true" || low == "1" || low == "yes";
}

// Only the first two players have default keys; for p = 2 and 3 every input becomes 0.
void player_defaults(int p) {
  for (int i = 0; i < kNesInputs; ++i) s.binds[p][i] = tkui_nes_binds_default(p, i);
}

void write_keys(const char* path, const std::vector<tkui_store::IniKey>& keys) {
  if (!s.read_failed) tkui_store::set_ini_keys(file_path(path), keys);
}

// Writes the state as it stands, so load must have set the defaults before calling it. Only
// players 1 and 2 get a section, though read_text accepts sections up to player4.
std::string new_file_text() {
  std::string text = kFileHead;
  for (int p = 0; p < 2; ++p) {
    text += "[player" + std::to_string(p + 1) + "]\n";
    // kRunnerOrder turns this into a, b, select, start, up, down, left, right.
    for (const int i : kRunnerOrder) text += std::string(kNesKbKeyName[i]) + " = " + key_text(s.binds[p][i]) + "\n";
    text += "\n";
  }
  text += "[zapper]\n";
  text += "# Mouse as the Zapper light gun (default on for Zapper games):\n";
  text += "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  text += std::string("mouse = ") + flag_text(s.zapper_mouse) + "\n";
  text += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  text += std::string("crosshair = ") + flag_text(s.zapper_crosshair) + "\n\n";
  text += "[camera]\n";
  text += "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int k = 0; k < kNesCameraKeys; ++k)
    text += std::string(kNesCameraKeyName[k]) + " = " + key_text(s.camera[k]) + "\n";
  text += "\n";
  text += kGamepadComment;
  for (int g = 1; g <= 2; ++g) text += "[gamepad" + std::to_string(g) + "]\n" + kGamepadSection;
  return text;
}

// Changes only what the text names, and the last of several lines for one key wins. Key names
// match in any letter case, while section names must be written exactly in lower case.
void read_text(std::string_view text) {
  enum class Section { None, Player, Zapper, Camera } section = Section::None;
  int player = -1;
  for (const std::string& raw : tkui_text::split_lines(text)) {
    const std::string_view line = tkui_text::trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::string_view name = line.substr(1);
      // Without a closing bracket, find gives npos and the rest of the line is taken as the name.
      name = name.substr(0, name.find(']'));
      // Cleared first, so that lines under an unknown section such as [gamepad1] are skipped and
      // not credited to the section before it.
      section = Section::None;
      if (name.size() == 7 && name.starts_with("player") && name[6] >= '1' && name[6] <= '4') {
        section = Section::Player;
        // "[player3]" gives index 2. The digit test above allows indexes up to 3, so kNesPlayers
        // must not drop below 4.
        player = name[6] - '1';
      } else if (name == "zapper") {
        section = Section::Zapper;
      } else if (name == "camera") {
        section = Section::Camera;
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (section == Section::None || equals == std::string_view::npos) continue;
    const std::string_view name = tkui_text::trim(line.substr(0, equals));
    const std::string_view value = tkui_text::trim(line.substr(equals + 1));
    switch (section) {
      case Section::Player:
        for (int i = 0; i < kNesInputs; ++i) {
          if (tkui_text::same_nocase(name, kNesKbKeyName[i])) s.binds[player][i] = code_of(value);
        }
        break;
      case Section::Camera:
        for (int k = 0; k < kNesCameraKeys; ++k) {
          if (!tkui_text::same_nocase(name, kNesCameraKeyName[k])) continue;
          s.camera[k] = code_of(value);
          // Marked whatever the value turned into, so load does not write a default over a line
          // the user has there.
          s.camera_seen[k] = true;
        }
        break;
      case Section::Zapper:
        if (tkui_text::same_nocase(name, "mouse")) s.zapper_mouse = flag_of(value);
        if (tkui_text::same_nocase(name, "crosshair")) s.zapper_crosshair = flag_of(value);
        break;
      case Section::None: break;
    }
  }
}

void load(const char* path) {
  s.zapper_mouse = s.zapper_crosshair = true;
  // A reload must not keep old values, and read_text leaves unnamed keys alone, so all of them go
  // back to their defaults first.
  for (int p = 0; p < kNesPlayers; ++p) player_defaults(p);
  for (int k = 0; k < kNesCameraKeys; ++k) s.camera[k] = kNesCameraDefaults[k];
  s.camera_seen = {};
  s.init = true;
  s.read_failed = false;
  std::string text;
  switch (tkui_store::read_file(file_path(path), text)) {
    // Leaves before any write; the defaults serve from memory.
    case tkui_store::ReadResult::Failed: s.read_failed = true; return;
    // The new text already names every camera key, so the step that adds missing ones is not
    // needed.
    case tkui_store::ReadResult::Missing: tkui_store::replace_file(file_path(path), new_file_text()); return;
    case tkui_store::ReadResult::Read: break;
  }
  read_text(text);
  std::vector<tkui_store::IniKey> missing;
  // Adds the camera keys the file did not name. No line has touched them, so s.camera still holds
  // their defaults.
  for (int k = 0; k < kNesCameraKeys; ++k) {
    if (!s.camera_seen[k]) missing.push_back({"camera", kNesCameraKeyName[k], key_text(s.camera[k])});
  }
  if (!missing.empty()) write_keys(path, missing);
}

void ensure(const char* path) {
  if (!s.init) load(path);
}

bool valid(int player, int input) { return player >= 0 && player < kNesPlayers && input >= 0 && input < kNesInputs; }

// Players count from 0 in memory and from 1 in the file: player 0 is section "player1".
std::vector<tkui_store::IniKey> player_keys(int player) {
  std::vector<tkui_store::IniKey> keys;
  for (int i = 0; i < kNesInputs; ++i)
    keys.push_back({"player" + std::to_string(player + 1), kNesKbKeyName[i], key_text(s.binds[player][i])});
  return keys;
}

std::vector<tkui_store::IniKey> camera_keys() {
  std::vector<tkui_store::IniKey> keys;
  for (int k = 0; k < kNesCameraKeys; ++k) keys.push_back({"camera", kNesCameraKeyName[k], key_text(s.camera[k])});
  return keys;
}

}  // namespace

void tkui_nes_binds_init(const char* path) { load(path); }

s32 tkui_nes_binds_get(const char* path, int player, int input) {
  ensure(path);
  // 0 is also what a player without default keys holds, so it does not tell a bad index from such
  // an input.
  return valid(player, input) ? s.binds[player][input] : 0;
}

void tkui_nes_binds_set(const char* path, int player, int input, s32 code) {
  if (!valid(player, input)) return;
  // Without loading first, a later load would put the file's old keys back over the one set here.
  ensure(path);
  s.binds[player][input] = code;
  write_keys(path, {{"player" + std::to_string(player + 1), kNesKbKeyName[input], key_text(code)}});
}

// Must work from the tables alone: load calls it through player_defaults before init is set, so a
// call to ensure in here would start load again without end.
s32 tkui_nes_binds_default(int player, int input) {
  if (input < 0 || input >= kNesInputs) return 0;
  if (player == 0) return kNesDefaultsP1[input];
  if (player == 1) return kNesDefaultsP2[input];
  return 0;
}

void tkui_nes_binds_reset(const char* path, int player) {
  if (player < 0 || player >= kNesPlayers) return;
  ensure(path);
  // player_keys takes its texts from the state, so the defaults have to be in place before the
  // write.
  player_defaults(player);
  write_keys(path, player_keys(player));
}

void tkui_nes_zapper_get(const char* path, bool* mouse, bool* crosshair) {
  ensure(path);
  if (mouse != nullptr) *mouse = s.zapper_mouse;
  if (crosshair != nullptr) *crosshair = s.zapper_crosshair;
}

void tkui_nes_zapper_set(const char* path, bool mouse, bool crosshair) {
  s.zapper_mouse = mouse;
  s.zapper_crosshair = crosshair;
  write_keys(path, {{"zapper", "mouse", flag_text(mouse)}, {"zapper", "crosshair", flag_text(crosshair)}});
}

s32 tkui_nes_camera_bind_get(const char* path, int key) {
  ensure(path);
  return key >= 0 && key < kNesCameraKeys ? s.camera[key] : 0;
}

void tkui_nes_camera_bind_set(const char* path, int key, s32 code) {
  ensure(path);
  // Checked after the load, so even a call with a bad key can read or create the file, but it
  // changes no binding.
  if (key < 0 || key >= kNesCameraKeys) return;
  s.camera[key] = code;
  write_keys(path, {{"camera", kNesCameraKeyName[key], key_text(code)}});
}

void tkui_nes_camera_bind_reset(const char* path) {
  ensure(path);
  // Goes before the write because camera_keys reads s.camera; all the keys are then handed over in
  // one call.
  for (int k = 0; k < kNesCameraKeys; ++k) s.camera[k] = kNesCameraDefaults[k];
  write_keys(path, camera_keys());
}
