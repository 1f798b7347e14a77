// Parts of the player screens other pages draw.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// The input section: multitap and input switches.
void draw_input_controls(LauncherModel* m, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme);
