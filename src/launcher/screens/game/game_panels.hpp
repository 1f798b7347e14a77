// Parts of the game and media screens other pages draw.
#pragma once

#include "launcher/screens/widgets/pickers.hpp"

struct LauncherModel;
struct LauncherTheme;
struct LauncherTexture;

// The ROM patch block, when the host supports patches.
void draw_rom_patch(LauncherModel* m, const LauncherTheme* theme);
// The console's system section: system media, keys and system-data rows.
void draw_system_controls(LauncherModel* m, const LauncherTheme* theme);
// The pick request for a game image: the non-null patterns, a start at the current image (or at the file
// that TRELK_DISC_HINT names), and no completion yet. A null or empty title gives "Select game file".
PickRequest rom_pick_request(const LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool from_setup);
// Opens the game-image picker and makes the chosen file the game image.
void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool from_setup);
// The picker of one of the host's game-image sources; `builtin` goes straight to the built-in browser.
void request_rom_source_picker(LauncherModel* m, int index, bool builtin);
// The picker of a save to import for one source; its file is then checked by the host. Nothing while the
// launch preparation or a save job runs.
void request_save_import_picker(LauncherModel* m, int index, bool builtin);
// The artwork of the chosen disc at the cursor, `width` wide and at most `max_height` high, with arrows,
// a counter and a large view when it has several pictures.
void draw_artwork_gallery(LauncherModel* m, float max_height, float width);
// True while the gallery holds at least one loaded picture.
bool artwork_gallery_has_pictures();
// Forgets the gallery's pictures and frees their textures (at the window's end).
void artwork_gallery_reset();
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

// The whole game panel for one frame; `fill` makes it fill the column it was given.
void draw_game_panel(LauncherModel* m, const LauncherTheme& theme, bool fill);
// The system media key block (the common key on the Wii).
void draw_system_media_keys(LauncherModel* m, const LauncherTheme* theme);
// A "(?)" on the same line that shows `help` while hovered.
void media_help(const char* help);
// Opens the system media picker: the game file, a console backup (`system_backup`) or an extracted
// system folder (`folder`); the chosen path starts the model's import.
void request_system_media(LauncherModel* m, bool folder, bool system_backup);
// Opens the BIOS picker; the chosen file is checked by the model.
void request_bios_picker(LauncherModel* m, const char* title, bool from_setup);
// The downloadable-content block of the game panel, its buttons `button_width` wide.
void draw_dlc_import(LauncherModel* m, const LauncherTheme* theme, float button_width);
// Opens the DLC picker: several files or a folder.
void request_dlc_picker(LauncherModel* m);
// The "Setup progress" modal, drawn every frame while a preparation job runs.
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme* theme);
// The box art centred in `width`, at most `height` high.
void hero_boxart_centered(const LauncherTexture& texture, float height, float width);
