// Parts of the player screens other pages draw.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// The input section: multitap and input switches.
void draw_input_controls(LauncherModel* m, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme);
// Set by the dashboard while the save panel may let its card list fill the remaining height.
extern bool g_save_fill_h;
// The registry's player, save, pak, input and solar panels and the controller configuration page.
void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_save_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* theme);
