// The key and gamepad texts of every binding file: the names SDL in use gives keys, keycodes and
// gamepad inputs, the few aliases hand-written files use, and how a "primary, alternate" value splits.
#pragma once

#include <string>
#include <string_view>

#include "base/types.hpp"

// SDL's name of a keycode, empty when it has none.
const char* tkui_keycode_name(s32 keycode);
// SDL's name of a scancode, empty when it has none.
const char* tkui_scancode_name(s32 scancode);
// The scancode SDL gives a name, 0 when SDL knows no such key.
s32 tkui_scancode_from_name(const char* name);

// SDL's names of a gamepad button and a gamepad axis, empty when it has none.
const char* tkui_gamepad_button_name(int button);
const char* tkui_gamepad_axis_name(int axis);

// A key code from a name in a file: SDL's name, else one of the aliases ("enter", "esc", "lshift" and the
// rest, "lalt" and "ralt" only with `alt_aliases`) or, with `mouse`, "Mouse1".."Mouse5" as 513..517; 0 for
// "None" and anything unknown.
s32 tkui_key_code_of(std::string_view name, bool mouse, bool alt_aliases = true);
// The name written for a key code: SDL's scancode name, "Mouse1".."Mouse5" with `mouse`, else "None".
std::string tkui_key_name_of(s32 code, bool mouse);

struct TkuiKeyPair {
  s32 primary = 0;
  s32 alternate = 0;
};
// A value holding a key and maybe an alternate after a comma. The whole value is tried as one name first,
// so that "," and "Keypad ," stay keys; else it splits at the first comma with a key or "None" on each
// side; else at its first comma.
TkuiKeyPair tkui_key_pair_of(std::string_view value, bool mouse);
// The same split, with a store's own reading of one key name (0 unknown) and of "None".
TkuiKeyPair tkui_key_pair_of(std::string_view value, s32 (*code_of)(std::string_view name));
