// Gamepad polling: the connected pads with their stable identities, and two questions about a pad.
#pragma once

#include "base/types.hpp"
#include "launcher/api/input_device.hpp"

// Fills the list with the connected gamepads (at most 8), opening new ones; answers how many.
int launcher_input_poll(LauncherInputDevice* devices, int capacity, bool gyro);
// Closes every open gamepad.
void launcher_input_shutdown();
// No button held and every axis within the dead band (true for a pad that is not open).
bool launcher_input_gamepad_at_rest(u32 instance_id);
// Bit i set while button i (0..25) is held.
u32 launcher_input_gamepad_button_mask(u32 instance_id);
