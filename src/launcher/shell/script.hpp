// The launcher script driver: commands from ZAV_SCRIPT run one step a frame to drive the window in tests.
#pragma once

struct LauncherModel;
struct LauncherPlatform;

using LauncherPlayHandler = bool (*)(LauncherModel* m);
using LauncherNetplayHandler = int (*)(LauncherModel* m, const char* command);

bool launcher_debug_active();
// Starts a script from text, split at ';'.
void launcher_debug_init_script(const char* text);
// Starts the ZAV_SCRIPT script, or keeps one carried over from a launch.
void launcher_debug_init();
// A launch went ahead: the script carries over into the next launcher run.
void launcher_debug_note_launch();
void launcher_debug_set_play_handler(LauncherPlayHandler handler);
void launcher_debug_set_netplay_handler(LauncherNetplayHandler handler);
// Runs commands that need no model while a job holds the page; true when the script has ended.
bool launcher_debug_step_pending(LauncherPlatform* p);
// Runs the next due command once a frame.
void launcher_debug_step(LauncherPlatform* p, LauncherModel* m);
// Writes the current frame buffer, `width` by `height` pixels from the bottom-left corner, as an RGB PNG.
bool launcher_capture_png(const char* path, int width, int height);
