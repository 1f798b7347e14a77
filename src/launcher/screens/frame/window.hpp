// The launcher window's frame loop, which the launcher run enters, and what it shares with the pages.
#pragma once

#include <string>

#include "base/types.hpp"
#include "launcher/api/input_device.hpp"
#include "launcher/shell/platform.hpp"

struct LauncherModel;
struct LauncherTheme;

// The folder the frame loads its images and fonts from (null: the default lookup). Kept as a copy.
void launcher_backend_set_assets_directory(const char* folder);
// Runs the whole frame loop; answers the model's exit request when the window ends.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme);

// A small startup window for a host's own long job: box art, title, the host's status line and Cancel.
// The poll is called once a frame with the cancel flag and a zeroed status buffer; its first nonzero
// answer ends the window and is returned. -1 without a poll or when no window could open.
using TrelkLauncherCLoadingPoll = int (*)(void* user, s32 cancel, char* status, u64 status_size);
struct TrelkLauncherCConfig;
int trelk_launcher_run_loading(const char* title, const TrelkLauncherCConfig* host, const char* assets_folder,
                               TrelkLauncherCLoadingPoll poll, void* user);

// The fonts and style for the theme at a display scale; the four fonts may be null or empty.
void apply_scale(const LauncherTheme* theme, float scale, const char* base_font, const char* japanese_font,
                 const char* symbol_font, const char* emoji_font);
// Display size, framebuffer scale and mouse position for a window laid out in logical units.
void apply_logical_display(const LauncherPlatform* platform);

// The connected gamepads, refreshed every frame.
extern LauncherInputDevice g_pads[kLauncherMaxPads];
extern int g_pad_count;
// Set once a gamepad button reached the page; gamepad navigation stays off until then.
extern bool s_pad_nav_armed;
// The controller page's Auto Map walk: positions started (-1 idle) and its player (-1 none).
extern s32 s_automap_i;
extern s32 s_automap_player;

// The images every screen shares; a texture name 0 means "no image".
extern LauncherTexture g_boxart, g_source_boxart, g_fixed_controller, g_pad, g_pad_analog, g_pad_digital, g_brand,
    g_wordmark, g_memcard, g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
extern LauncherTexture g_cart[5];
extern std::string g_source_boxart_path;
