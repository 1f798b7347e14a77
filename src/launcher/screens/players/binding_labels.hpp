// The shown names of stored bindings: pad codes, gamepad buttons and keys.
#pragma once

#include "base/types.hpp"

// The text of a pad code: a button, an axis and direction, a chord of buttons, or "(unbound)".
void settings_pad_label(int code, char* out, u64 size);
// A gamepad button's shown name: SDL's name with "back" as "select", the sticks as "l3"/"r3" and the
// shoulders as "l1"/"r1"; "button" when SDL has none.
const char* settings_pad_button_label(int button);
// A key code's name: the scancode's, "Mouse1" to "Mouse5" for the mouse buttons, or "(unbound)".
const char* settings_key_label(int code);
