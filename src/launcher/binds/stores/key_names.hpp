// The key and gamepad texts of every binding file: the names SDL in use gives keys, keycodes and
// gamepad inputs. Nothing else in the stores or the adapter names an input.
#pragma once

#include "base/types.hpp"

// SDL's name of a keycode, empty when it has none.
const char* tkui_keycode_name(s32 keycode);
// SDL's name of a scancode, empty when it has none.
const char* tkui_scancode_name(s32 scancode);
// The scancode SDL gives a name, 0 when SDL knows no such key.
s32 tkui_scancode_from_name(const char* name);
