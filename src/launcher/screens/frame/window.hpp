// The launcher window's frame loop, which the launcher run enters, and what it shares with the pages.
#pragma once

#include "launcher/api/input_device.hpp"

struct LauncherModel;
struct LauncherPlatform;
struct LauncherTheme;

// The folder the frame loads its images and fonts from (null: the default lookup). Kept as a copy.
void launcher_backend_set_assets_directory(const char* folder);
// Runs the whole frame loop; answers the model's exit request when the window ends.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme);

// The connected gamepads, refreshed every frame.
extern LauncherInputDevice g_pads[kLauncherMaxPads];
extern int g_pad_count;
