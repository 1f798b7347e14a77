/*
 * Describes the PSX, SNES and N64 inputs as constant tables and binds them to the shared pad
 * store. Each console has a list of key names, a parallel list of default sources and a header
 * text, joined in one spec. The per-console functions only pass their spec's address on, and since
 * the store tells specs apart by address, each console gets its own state and file. Two lookups
 * for the SNES stand apart from the store: one turns older button tokens into source names, the
 * other turns a UI position into a key index.
 */
#include "launcher/binds/stores/pad_specs.hpp"

#include <string_view>

#include "launcher/binds/stores/store_text.hpp"

namespace {

// The position is the key index callers pass, and the text is the key in the file. The four
// directions come first, matching the spec's cardinal_first of 0.
constexpr const char* kPsxPadKeyName[] = {"up",      "down",     "left",  "right",   "triangle", "circle",
                                          "cross",   "square",   "l1",    "l2",      "r1",       "r2",
                                          "l3",      "r3",       "start", "select",  "ls_up",    "ls_down",
                                          "ls_left", "ls_right", "rs_up", "rs_down", "rs_left",  "rs_right"};
// Runs parallel to kPsxPadKeyName, so a change of order has to be made in both: index 4 pairs
// triangle with "y". SDL's vertical axes grow downwards, which is why ls_up is "lefty-".
constexpr const char* kPsxPadDefaults[] = {
    "dpup",         "dpdown",      "dpleft",        "dpright",      "y",         "b",          "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start",   "back",
    "lefty-",       "lefty+",      "leftx-",        "leftx+",       "righty-",   "righty+",    "rightx-", "rightx+"};
// A file with no line starting with "ls_" or "rs_" has no stick keys; loading then writes it anew
// with the stick defaults added. Files saved by the store pass, since each key is written out.
constexpr const char* kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};
// The [controller] section isn't one of the store's own: its lines are skipped on reading and
// copied on saving, so values edited there persist. Its deadzone is separate from the per-pad
// percentages.
constexpr const char* kPsxSeed =
    "; Ostrand input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

constexpr const char* kSnesPadKeyName[] = {"up", "down", "left", "right", "select", "start",
                                           "a",  "b",    "x",    "y",     "l",      "r"};
// Face buttons are paired by place, not by letter: the SNES "a" sits on the right, where SDL has
// "b", and x and y are crossed likewise.
constexpr const char* kSnesPadDefaults[] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                            "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};
// Comment lines only, which the store skips when it reads the file back.
constexpr const char* kSnesSeed =
    "; brimlet input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

// Four buttons come before the d-pad, so the directions start at index 4; kN64PadSpec has to give
// the same number as cardinal_first.
constexpr const char* kN64PadKeyName[] = {
    "a", "b",    "z",      "start",  "dpad_up", "dpad_down", "dpad_left",  "dpad_right", "l",
    "r", "c_up", "c_down", "c_left", "c_right", "stick_up",  "stick_down", "stick_left", "stick_right"};
// The C buttons default to the right stick and the N64 stick to the left one. "lefttrigger+" has
// the signed form that tkui_pad_binds_set gives to a captured axis.
constexpr const char* kN64PadDefaults[] = {"a",       "b",       "lefttrigger+", "start",         "dpup",    "dpdown",
                                           "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                           "rightx-", "rightx+", "lefty-",       "lefty+",        "leftx-",  "leftx+"};
constexpr const char* kN64Seed =
    "; tavrin input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

// One older token and the source name the store uses for it.
struct LegacyToken {
  std::string_view token;
  const char* button;
};
// Several tokens may share a button, as "l1" and "lb" do. Case doesn't matter in the lookup, so
// one spelling for each token is enough.
constexpr LegacyToken kLegacyToken[] = {
    {"dpadup", "dpup"},
    {"dpaddown", "dpdown"},
    {"dpadleft", "dpleft"},
    {"dpadright", "dpright"},
    {"a", "a"},
    {"b", "b"},
    {"x", "x"},
    {"y", "y"},
    {"back", "back"},
    {"start", "start"},
    {"guide", "guide"},
    {"l1", "leftshoulder"},
    {"lb", "leftshoulder"},
    {"r1", "rightshoulder"},
    {"rb", "rightshoulder"},
    {"l2", "lefttrigger"},
    {"r2", "righttrigger"},
    {"l3", "leftstick"},
    {"r3", "rightstick"},
};
// Indexed by UI position, giving the index in kSnesPadKeyName. Directions keep their place, 4 to 9
// become a, b, x, y, l and r, and the last two are start and select. Each of the 12 keys appears
// once, so no key is out of the UI's reach.
constexpr int kUiToStore[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

}  // namespace

// The values follow TkuiPadSpec's field order, and the count must match both tables. 24 keys fill
// the store's limit, so a further one would be ignored. With a key width of 9, "name_custom" is
// longer than the column and is written without padding.
const TkuiPadSpec kPsxPadSpec = {kPsxPadKeyName, kPsxPadDefaults, 24, 4, 10, 9, kPsxSeed, kPsxLegacyProbe, 0};
// A key width of 0 leaves the column to the store: "select" is the longest name with 6 letters, so
// the minimum of 11 applies. Without a probe, an older file isn't rewritten for lacking certain
// keys.
const TkuiPadSpec kSnesPadSpec = {kSnesPadKeyName, kSnesPadDefaults, 12, 4, 10, 0, kSnesSeed, nullptr, 0};
// Only the d-pad, keys 4 to 7, is covered by the healing of doubled directions; the C buttons and
// the stick are left as the file has them.
const TkuiPadSpec kN64PadSpec = {kN64PadKeyName, kN64PadDefaults, 18, 4, 15, 0, kN64Seed, nullptr, 4};

// Puts the mapping file in the folder of base: "cfg/input.cfg" gives "cfg/input.ini".
void tkui_n64_pad_binds_path(const char* base, char* buffer, int size) {
  tkui_pad_binds_sibling_path(base, "input.ini", buffer, size);
}

// Returns a string literal that the caller must not free, or null for an unknown, empty or
// overlong token. "LB" gives "leftshoulder".
const char* tkui_snes_pad_binds_legacy_token(const char* token) {
  if (token == nullptr) return nullptr;
  const std::string_view t = token;
  if (t.empty() || t.size() > 23) return nullptr;
  for (const LegacyToken& row : kLegacyToken) {
    if (tkui_text::same_nocase(t, row.token)) return row.button;
  }
  return nullptr;
}

// Position 10 gives 5, the key "start". Outside 0 to 11 the answer is -1, which the label and set
// calls treat as no key.
int tkui_snes_pad_binds_index_from_ui(int index) { return index >= 0 && index < 12 ? kUiToStore[index] : -1; }

// Rereads the PSX file only; the stores of the other consoles keep their state.
void tkui_psx_pad_binds_init(const char* path) { tkui_pad_binds_init(&kPsxPadSpec, path); }
void tkui_psx_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int size) {
  tkui_pad_binds_label(&kPsxPadSpec, path, guid, key, buffer, size);
}
// The key is an index into kPsxPadKeyName: key 6 with kind 1 rebinds "cross" for this controller
// and leaves the base mapping alone.
void tkui_psx_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign) {
  tkui_pad_binds_set(&kPsxPadSpec, path, guid, key, kind, code, sign);
}
// Puts back all 24 keys, the stick directions included.
void tkui_psx_pad_binds_reset(const char* path, const char* guid) { tkui_pad_binds_reset(&kPsxPadSpec, path, guid); }
void tkui_psx_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone) {
  tkui_pad_binds_remember(&kPsxPadSpec, path, guid, device_name, deadzone);
}
void tkui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone) {
  tkui_pad_binds_save_profile(&kPsxPadSpec, path, guid, name, custom, deadzone);
}
void tkui_psx_pad_binds_rename(const char* path, const char* guid, const char* name) {
  tkui_pad_binds_rename(&kPsxPadSpec, path, guid, name);
}
void tkui_psx_pad_binds_delete(const char* path, const char* guid) { tkui_pad_binds_delete(&kPsxPadSpec, path, guid); }
int tkui_psx_pad_binds_known_count(const char* path) { return tkui_pad_binds_known_count(&kPsxPadSpec, path); }
bool tkui_psx_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size) {
  return tkui_pad_binds_known_at(&kPsxPadSpec, path, index, guid, guid_size, name, name_size);
}
void tkui_psx_pad_binds_name(const char* path, const char* guid, char* buffer, int size) {
  tkui_pad_binds_name(&kPsxPadSpec, path, guid, buffer, size);
}
bool tkui_psx_pad_binds_name_is_custom(const char* path, const char* guid) {
  return tkui_pad_binds_name_is_custom(&kPsxPadSpec, path, guid);
}
// Answers 10, the spec's default, for a controller the store doesn't know.
int tkui_psx_pad_binds_deadzone(const char* path, const char* guid) {
  return tkui_pad_binds_deadzone(&kPsxPadSpec, path, guid);
}

void tkui_snes_pad_binds_init(const char* path) { tkui_pad_binds_init(&kSnesPadSpec, path); }
// Expects the key in store order; a UI position has to go through
// tkui_snes_pad_binds_index_from_ui first.
void tkui_snes_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int size) {
  tkui_pad_binds_label(&kSnesPadSpec, path, guid, key, buffer, size);
}
// Same key order as the label call: UI position 4 must arrive here as 6 to rebind "a".
void tkui_snes_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign) {
  tkui_pad_binds_set(&kSnesPadSpec, path, guid, key, kind, code, sign);
}
void tkui_snes_pad_binds_reset(const char* path, const char* guid) { tkui_pad_binds_reset(&kSnesPadSpec, path, guid); }
void tkui_snes_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone) {
  tkui_pad_binds_remember(&kSnesPadSpec, path, guid, device_name, deadzone);
}
void tkui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone) {
  tkui_pad_binds_save_profile(&kSnesPadSpec, path, guid, name, custom, deadzone);
}
void tkui_snes_pad_binds_rename(const char* path, const char* guid, const char* name) {
  tkui_pad_binds_rename(&kSnesPadSpec, path, guid, name);
}
void tkui_snes_pad_binds_delete(const char* path, const char* guid) {
  tkui_pad_binds_delete(&kSnesPadSpec, path, guid);
}
int tkui_snes_pad_binds_known_count(const char* path) { return tkui_pad_binds_known_count(&kSnesPadSpec, path); }
// Can be called with rising indexes from 0 until it answers false, as long as no pad is deleted in
// between.
bool tkui_snes_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size) {
  return tkui_pad_binds_known_at(&kSnesPadSpec, path, index, guid, guid_size, name, name_size);
}
void tkui_snes_pad_binds_name(const char* path, const char* guid, char* buffer, int size) {
  tkui_pad_binds_name(&kSnesPadSpec, path, guid, buffer, size);
}
bool tkui_snes_pad_binds_name_is_custom(const char* path, const char* guid) {
  return tkui_pad_binds_name_is_custom(&kSnesPadSpec, path, guid);
}
int tkui_snes_pad_binds_deadzone(const char* path, const char* guid) {
  return tkui_pad_binds_deadzone(&kSnesPadSpec, path, guid);
}

void tkui_n64_pad_binds_init(const char* path) { tkui_pad_binds_init(&kN64PadSpec, path); }
// The N64 name for the label call, with the same answers: the base mapping for an unknown
// controller and "(unbound)" for a key without a source.
void tkui_n64_pad_binds_source(const char* path, const char* guid, int key, char* buffer, int size) {
  tkui_pad_binds_label(&kN64PadSpec, path, guid, key, buffer, size);
}
void tkui_n64_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign) {
  tkui_pad_binds_set(&kN64PadSpec, path, guid, key, kind, code, sign);
}
// Also moves the C buttons back to the right stick.
void tkui_n64_pad_binds_reset(const char* path, const char* guid) { tkui_pad_binds_reset(&kN64PadSpec, path, guid); }
void tkui_n64_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone) {
  tkui_pad_binds_remember(&kN64PadSpec, path, guid, device_name, deadzone);
}
void tkui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone) {
  tkui_pad_binds_save_profile(&kN64PadSpec, path, guid, name, custom, deadzone);
}
void tkui_n64_pad_binds_rename(const char* path, const char* guid, const char* name) {
  tkui_pad_binds_rename(&kN64PadSpec, path, guid, name);
}
void tkui_n64_pad_binds_delete(const char* path, const char* guid) { tkui_pad_binds_delete(&kN64PadSpec, path, guid); }
int tkui_n64_pad_binds_known_count(const char* path) { return tkui_pad_binds_known_count(&kN64PadSpec, path); }
bool tkui_n64_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size) {
  return tkui_pad_binds_known_at(&kN64PadSpec, path, index, guid, guid_size, name, name_size);
}
void tkui_n64_pad_binds_name(const char* path, const char* guid, char* buffer, int size) {
  tkui_pad_binds_name(&kN64PadSpec, path, guid, buffer, size);
}
bool tkui_n64_pad_binds_name_is_custom(const char* path, const char* guid) {
  return tkui_pad_binds_name_is_custom(&kN64PadSpec, path, guid);
}
// The fallback for an unknown controller is 15 here, against 10 for the other two consoles.
int tkui_n64_pad_binds_deadzone(const char* path, const char* guid) {
  return tkui_pad_binds_deadzone(&kN64PadSpec, path, guid);
}
