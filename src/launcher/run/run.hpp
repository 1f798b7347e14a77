// The launcher's entry points for a hosting target: run the launcher window and hand back what the user
// chose. A run answers a LauncherRunResult and, for a launch, the game path in the out buffer.
#pragma once

#include "base/types.hpp"
#include "launcher/api/view.hpp"
#include "launcher/api/window_frame.hpp"

struct LauncherSettings;
struct TrelkLauncherCConfig;
struct SDL_Window;

int trelk_launcher_run_window(const char* title, LauncherSettings* settings, const TrelkLauncherCConfig* host,
                              const char* assets_folder, const char* game_path, char* out, u64 out_size);
// The same on an SDL window with OpenGL support that the host owns.
int trelk_launcher_run_on_window(SDL_Window* window, const char* title, LauncherSettings* settings,
                                 const TrelkLauncherCConfig* host, const char* assets_folder, const char* game_path,
                                 char* out, u64 out_size);
// Non-zero: closing the launcher window leaves SDL initialised for the host.
void trelk_launcher_set_preserve_sdl(int preserve);
void trelk_launcher_set_window_hidden(int hidden);
// Later launcher windows open centred on `frame`, where the host's own window was (null: centred on the
// display), and the host learns where the last one was when it closed (false before one has).
void trelk_launcher_set_window_anchor(const LauncherWindowFrame* frame);
bool trelk_launcher_last_window_frame(LauncherWindowFrame* out);
// The program path a relaunch result left; false when none.
bool trelk_launcher_relaunch_exe(char* out, u64 size);
// Removes the launcher options from the arguments: 1 "--launcher", 2 skip it, 0 neither.
int trelk_launcher_parse_cli_args(int* argc, char** argv);
bool trelk_launcher_cli_should_skip(int choice, int skip_setting);
void trelk_launcher_set_game_version(const char* text);
