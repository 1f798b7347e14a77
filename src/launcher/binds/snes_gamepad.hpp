// The SNES gamepad side of the adapter: each player's gamepad map in config.ini's [GamepadMap] and the
// named gamepad profiles, one [Controller.<GUID>] section per gamepad. Player indexes are 0..7.
#pragma once

#include <array>
#include <string>

#include "base/types.hpp"

struct LauncherModel;

inline constexpr int kSnesMapPositions = 12;
using SnesGamepadMap = std::array<std::string, kSnesMapPositions>;

// The player's map in config order, the defaults where config.ini names none.
SnesGamepadMap snes_gamepad_read_config_order(int player_index);
void snes_gamepad_write_config_order(int player_index, const SnesGamepadMap& tokens);
void snes_gamepad_reset_player(int player_index);
// Stores a captured input (kind 0 clear, 1 button, 2 axis) on a grid row 0..11 and shows its label.
void snes_gamepad_set_button(LauncherModel* m, int player_index, int row, int kind, int index, int direction);
// What the screen shows for a map token, 31 characters at most.
std::string snes_gamepad_label(std::string_view token);
// One key of the profile of a GUID, cut to size - 1; true when it is not empty.
bool snes_profile_get(const char* guid, const char* key, char* out, int size);
