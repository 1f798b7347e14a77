// The shown names of stored bindings: pad codes, gamepad buttons and keys.
#pragma once

#include <string>

#include "base/types.hpp"

// The text of a pad code: a button, an axis and direction, a chord of buttons, or "(unbound)".
void settings_pad_label(int code, char* out, u64 size);
// A gamepad button's shown name: SDL's name with "back" as "select", the sticks as "l3"/"r3" and the
// shoulders as "l1"/"r1"; "button" when SDL has none.
const char* settings_pad_button_label(int button);
// A key code's name: the scancode's, "Mouse1" to "Mouse5" for the mouse buttons, or "(unbound)".
const char* settings_key_label(int code);
// What a person does on a pad to give a pad code's input, for a sentence: "press select", "press the
// d-pad up (dpup)", "push the right stick down (righty+)"; the code's shown text stands in brackets where the
// words differ from it. Empty for an unbound code or a chord.
std::string settings_pad_gesture(int code);
