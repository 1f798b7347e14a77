// The console families that several screens tell apart by the profile's console id.
#pragma once

// "wii" or "nintendowii", and "gamecube" or "gcn", in any ASCII case.
bool launcher_console_is_wii(const char* id);
bool launcher_console_is_gamecube(const char* id);
// "saturn" or "sega saturn", in any ASCII case.
bool launcher_console_is_saturn(const char* id);
