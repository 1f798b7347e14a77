// Parts of the game and media screens other pages draw.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// The ROM patch block, when the host supports patches.
void draw_rom_patch(LauncherModel* m, const LauncherTheme* theme);
// The console's system section: system media, keys and system-data rows.
void draw_system_controls(LauncherModel* m, const LauncherTheme* theme);
// Opens the game-image picker and loads the chosen image.
void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* description, int flags);
// Set by the dashboard for the game panel: the height of the page body, and whether the panel fills it.
extern float g_game_visible_h;
extern bool g_game_fill_h;
// The registry's game and system panels.
void panel_game_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_system_draw(LauncherModel* m, const LauncherTheme* theme);
// The first-run setup and its progress view, drawn in place of the page while the model works.
void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme* theme);
// The cover the console shows in place of its pad picture, fetched or loaded for the game.
void cover_show(LauncherModel* m);
