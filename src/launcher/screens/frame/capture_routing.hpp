// The binding captures' view of the gamepads: which pad a capture listens to and when a held pad is let go.
#pragma once

#include "base/types.hpp"

struct LauncherModel;

// The instance id + 1 of the gamepad whose input the running pad capture accepts; 0 when none is chosen.
s32 selected_capture_pad_instance(const LauncherModel* m);
// True on the consoles whose pad captures need a chosen gamepad and ignore every other pad.
bool capture_needs_selected_pad(const LauncherModel* m);
// While a capture waits for the pad to be let go: ends the wait once the event's pad is the accepted one
// (or any pad where none is needed) and is at rest.
void capture_release_watch(LauncherModel* m, u32 instance);
// A gamepad button's shown name: SDL's name with "back" as "select", the sticks as "l3"/"r3" and the
// shoulders as "l1"/"r1"; "button" when SDL has none.
const char* settings_pad_button_label(int button);
