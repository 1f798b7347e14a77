/*
 * Holds the N64 bindings in one file-wide table and keeps a text file in step with it. A load
 * fills the table with the defaults and lays the file's lines over them; ensure does that on first
 * use, the init call does it each time. A set or reset changes the table and then writes the whole
 * file anew, so hand-written comments and unknown lines in it are not kept. The path is not
 * remembered: callers must pass the same one until the next init, or one file's bindings end up in
 * another.
 */
#include "launcher/binds/stores/n64_binds.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/binds/stores/key_names.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"

namespace {

using Bindings = std::array<std::array<std::array<TkuiN64Binding, kN64Indexes>, kN64Inputs>, kN64Devices>;

// The position here is the input number, so both default tables must keep the same order. These
// are also the names in the file, compared with letter case, so a renamed entry would leave lines
// saved under the old name unread.
constexpr const char* kN64InputKey[kN64Inputs] = {
    "A", "B",    "Z",      "START",  "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT",  "DPAD_RIGHT", "L",
    "R", "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP",  "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
constexpr const char* kDeviceName[kN64Devices] = {"kb", "pad"};

constexpr TkuiN64Binding key(s32 scancode) { return {kN64Key, scancode}; }
constexpr TkuiN64Binding button(s32 b) { return {kN64Button, b}; }
constexpr TkuiN64Binding axis_plus(s32 a) { return {kN64AxisPlus, a}; }
constexpr TkuiN64Binding axis_minus(s32 a) { return {kN64AxisMinus, a}; }
constexpr TkuiN64Binding kNone{};

// Rows follow kN64InputKey and numbers are SDL scancodes: the third row is Z, with 225 first and
// 44 as its alternate. Only Z and START have a bound alternate.
constexpr TkuiN64Binding kN64DefaultsKb[kN64Inputs][kN64Indexes] = {
    {key(27), kNone}, {key(29), kNone}, {key(225), key(44)}, {key(40), key(88)}, {key(82), kNone}, {key(81), kNone},
    {key(80), kNone}, {key(79), kNone}, {key(20), kNone},    {key(8), kNone},    {key(12), kNone}, {key(14), kNone},
    {key(13), kNone}, {key(15), kNone}, {key(26), kNone},    {key(22), kNone},   {key(4), kNone},  {key(7), kNone}};
// The label tables show how these read: Z is axes 4 and 5, "LT" and "RT", and C_UP is axis 3 in
// the minus direction, "R-Stick Up".
constexpr TkuiN64Binding kN64DefaultsPad[kN64Inputs][kN64Indexes] = {
    {button(0), kNone},     {button(1), kNone},    {axis_plus(4), axis_plus(5)}, {button(6), kNone},
    {button(11), kNone},    {button(12), kNone},   {button(13), kNone},          {button(14), kNone},
    {button(9), kNone},     {button(10), kNone},   {axis_minus(3), kNone},       {axis_plus(3), kNone},
    {axis_minus(2), kNone}, {axis_plus(2), kNone}, {axis_minus(1), kNone},       {axis_plus(1), kNone},
    {axis_minus(0), kNone}, {axis_plus(0), kNone}};

// Field prefixes by kind; kind 0 is written "none".
constexpr std::string_view kFieldPrefix[] = {"", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};
// One past the highest kind and the length of kFieldPrefix, whose order must follow TkuiN64Kind; a
// new kind changes all three.
constexpr int kKinds = 8;

constexpr const char* kHeader =
    "# Quandell input bindings - managed by the launcher's\n"
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";

struct N64State {
  Bindings binds{};
  bool init = false;
  // The file was there but could not be read: it keeps its lines, and nothing is written to it.
  bool read_failed = false;
};
N64State s;

std::string file_path(const char* path) { return path != nullptr && path[0] != '\0' ? path : "input.cfg"; }

bool in_range(int device, int input, int index) {
  return device >= 0 && device < kN64Devices && input >= 0 && input < kN64Inputs && index >= 0 && index < kN64Indexes;
}

const TkuiN64Binding& default_of(int device, int input, int index) {
  return device == 0 ? kN64DefaultsKb[input][index] : kN64DefaultsPad[input][index];
}

void set_defaults(int device) {
  for (int i = 0; i < kN64Inputs; ++i) {
    for (int x = 0; x < kN64Indexes; ++x) s.binds[device][i][x] = default_of(device, i, x);
  }
}

// Succeeds only if the number uses up the whole text: "12x" stops at the x and fails, as do "",
// "+5" and a value too large for s32. After a failure `out` may already hold the digits read, so
// callers must not use it.
bool whole_int(std::string_view text, s32& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

bool parse_field(std::string_view field, TkuiN64Binding& out) {
  if (field == "none") {
    out = {};
    return true;
  }
  const size_t colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  // Starts at 1 because kind 0 has an empty prefix, which would accept ":5". "axis+:4" matches
  // kind 3 and gives value 4.
  for (int kind = 1; kind < kKinds; ++kind) {
    if (field.substr(0, colon) != kFieldPrefix[kind]) continue;
    s32 value = 0;
    if (!whole_int(field.substr(colon + 1), value)) return false;
    out = {kind, value};
    return true;
  }
  return false;
}

// A line that does not parse in full is ignored and the binding stays as it was. In
// "kb.C_UP.0=key:12" the dots are at 2 and 7, which gives device 0, input 10, index 0. Nothing is
// trimmed here, so a space next to the equals sign makes the line fail.
void apply_line(std::string_view line) {
  if (line.empty() || line.front() == '#') return;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = line.substr(0, equals);
  const size_t first = name.find('.');
  const size_t last = name.rfind('.');
  if (first == std::string_view::npos || first == last) return;
  const std::string_view dev = name.substr(0, first);
  const std::string_view input = name.substr(first + 1, last - first - 1);
  const std::string_view idx = name.substr(last + 1);
  const int device = dev == "kb" ? 0 : dev == "pad" ? 1 : -1;
  const int index = idx == "0" ? 0 : idx == "1" ? 1 : -1;
  int which = -1;
  for (int i = 0; i < kN64Inputs; ++i) {
    if (input == kN64InputKey[i]) which = i;
  }
  TkuiN64Binding binding;
  if (device < 0 || index < 0 || which < 0 || !parse_field(line.substr(equals + 1), binding)) return;
  s.binds[device][which][index] = binding;
  // A primary line drops the alternate, so a default alternate does not outlive a primary the file
  // has changed: "kb.Z.0=key:5" alone leaves Z without key 44. The alternate's own line must
  // therefore come after the primary's, which is the order save_file writes.
  if (index == 0) s.binds[device][which][1] = {};
}

void load_file(const char* path) {
  set_defaults(0);
  set_defaults(1);
  // Set even when the read below fails, so ensure does not go back to the file on every call.
  s.init = true;
  s.read_failed = false;
  std::string text;
  const tkui_store::ReadResult read = tkui_store::read_file(file_path(path), text);
  if (read == tkui_store::ReadResult::Failed) s.read_failed = true;
  // A missing file is no error: the defaults stand, and the file is not created until something is
  // saved.
  if (read != tkui_store::ReadResult::Read) return;
  for (const std::string& line : tkui_text::split_lines(text)) apply_line(line);
}

std::string field_text(const TkuiN64Binding& b) {
  // Kinds outside 1..7 have no prefix, and the test keeps the index inside the table.
  if (b.kind < 1 || b.kind >= kKinds) return "none";
  return std::string(kFieldPrefix[b.kind]) + ":" + std::to_string(b.value);
}

void save_file(const char* path) {
  // After a failed read the table was filled from the defaults alone, and writing it would replace
  // the user's lines. Changes made in this state last in memory until the next load.
  if (s.read_failed) return;
  std::string text = kHeader;
  // With untouched defaults this writes 39 lines, 20 for the keyboard and 19 for the pad.
  for (int d = 0; d < kN64Devices; ++d) {
    for (int i = 0; i < kN64Inputs; ++i) {
      for (int x = 0; x < kN64Indexes; ++x) {
        const TkuiN64Binding& b = s.binds[d][i][x];
        // An unbound binding whose default is bound is written "none", or a load would bring the default
        // back; one whose default is unbound too needs no line.
        if (b.kind == kN64None && default_of(d, i, x).kind == kN64None) continue;
        text +=
            std::string(kDeviceName[d]) + "." + kN64InputKey[i] + "." + std::to_string(x) + "=" + field_text(b) + "\n";
      }
    }
  }
  tkui_store::replace_file(file_path(path), text);
}

void ensure(const char* path) {
  if (!s.init) load_file(path);
}

void copy_out(std::string_view text, char* buffer, int size) {
  // size must be at least 1, since at 0 the subtraction would become a huge count. Longer text is
  // cut to leave room for the terminator.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  text.copy(buffer, n);
  buffer[n] = '\0';
}

}  // namespace

void tkui_n64_binds_init(const char* path) { load_file(path); }

void tkui_n64_binds_get(const char* path, int device, int input, int index, s32* kind, s32* value) {
  // Filled in before the range check, so a request outside the table reads as unbound. Either
  // pointer may be null.
  if (kind != nullptr) *kind = kN64None;
  if (value != nullptr) *value = -1;
  if (!in_range(device, input, index)) return;
  ensure(path);
  const TkuiN64Binding& b = s.binds[device][input][index];
  if (kind != nullptr) *kind = b.kind;
  if (value != nullptr) *value = b.value;
}

void tkui_n64_binds_set(const char* path, int device, int input, int index, s32 kind, s32 value) {
  if (!in_range(device, input, index)) return;
  // The load has to come first, or it would put the file's binding back over the new one. Unlike
  // apply_line, setting the primary here leaves the alternate alone.
  ensure(path);
  s.binds[device][input][index] = {kind, value};
  save_file(path);
}

void tkui_n64_binds_default(int device, int input, int index, s32* kind, s32* value) {
  if (kind != nullptr) *kind = kN64None;
  if (value != nullptr) *value = -1;
  if (!in_range(device, input, index)) return;
  const TkuiN64Binding& b = default_of(device, input, index);
  if (kind != nullptr) *kind = b.kind;
  if (value != nullptr) *value = b.value;
}

void tkui_n64_binds_reset_device(const char* path, int device) {
  if (device < 0 || device >= kN64Devices) return;
  // Needed although one device is about to be reset: save_file writes both, so the other one must
  // hold the file's bindings by then.
  ensure(path);
  set_defaults(device);
  save_file(path);
}

void tkui_n64_binds_label(s32 kind, s32 value, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  static constexpr const char* kButtons[] = {"A",     "B",        "X",          "Y",          "Back",
                                             "Guide", "Start",    "L3",         "R3",         "LB",
                                             "RB",    "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
  static constexpr const char* kAxisPlus[] = {"L-Stick Right", "L-Stick Down", "R-Stick Right",
                                              "R-Stick Down",  "LT",           "RT"};
  static constexpr const char* kAxisMinus[] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
  std::string text;
  switch (kind) {
    case kN64Key: {
      const char* name = tkui_scancode_name(value);
      text = name[0] != '\0' ? std::string(name) : "Key " + std::to_string(value);
      break;
    }
    // The limits 15 and 6 are the lengths of the tables above and must change with them. Numbers
    // outside get a general word instead.
    case kN64Button: text = value >= 0 && value < 15 ? kButtons[value] : "Button"; break;
    case kN64AxisPlus: text = value >= 0 && value < 6 ? kAxisPlus[value] : "Axis+"; break;
    case kN64AxisMinus: text = value >= 0 && value < 6 ? kAxisMinus[value] : "Axis-"; break;
    case kN64JoyButton: text = "Btn " + std::to_string(value); break;
    case kN64JoyAxisPlus: text = "Axis " + std::to_string(value) + "+"; break;
    case kN64JoyAxisMinus: text = "Axis " + std::to_string(value) + "-"; break;
    // Unbound and unknown kinds both show a dash.
    default: text = "\u2014"; break;
  }
  copy_out(text, buffer, size);
}

const char* tkui_n64_binds_input_name(int input) {
  return input >= 0 && input < kN64Inputs ? kN64InputKey[input] : nullptr;
}
