// Parts of the player screens other pages draw.
#pragma once

#include "launcher/api/host_records.hpp"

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
// The controller pak pieces the player screens share: the kind combo, a port's card and the Transfer
// Pak's cartridge and battery save.
void pak_kind_picker(LauncherModel* m, int port, float width);
void draw_pak_card(LauncherModel* m, const LauncherTheme* theme, int port, float width);
void pak_body_transfer(LauncherModel* m, const LauncherTheme* theme, int port);
// The host's peripheral rows, drawn at the end of the controller panel.
void draw_peripherals(LauncherModel* m, const LauncherTheme* theme);
// Asks for a storage image; once one is chosen, `config` with its path goes to the host.
void request_peripheral_image(LauncherModel* m, int row, TrelkLauncherCPeripheralConfig config);
// The save panel's parts: the native save row, one memory card cell, its Browse and New buttons, and
// the strip of its 15 blocks (bit i of `used` for block i).
void draw_save_row(LauncherModel* m, const LauncherTheme* theme);
void draw_memcard_slot(LauncherModel* m, const LauncherTheme* theme, int slot, bool fill);
void memcard_browse_new(LauncherModel* m, const LauncherTheme* theme, int slot, float width);
void memcard_block_strip(const LauncherTheme* theme, unsigned short used);
// The assist tools page, its binding editor (shared with the controller page under its own table id),
// whether the editor's controller column is shown, and the hint for single-button shortcuts.
void draw_assist_tools(LauncherModel* m, const LauncherTheme* theme);
void draw_assist_binding_editor(LauncherModel* m, const LauncherTheme* theme, const char* table_id);
bool assist_pad_column_available(const LauncherModel* m);
void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme* theme);

union SDL_Event;
// The binding, hotkey and camera captures and the lobby's save drop, fed with each event the window
// takes from its queue while no job view is shown; true when the event was used and must not reach
// the page.
bool capture_route_event(LauncherModel* m, const SDL_Event* event);
// The captures' polled checks, once a frame after the gamepads were polled.
void capture_route_poll(LauncherModel* m);

// The memory card manager window, drawn over the page while open.
namespace card_manager_ui {
void draw(LauncherModel* m, const LauncherTheme* theme);
void shutdown();
// Either card has changes not yet written.
bool unsaved_changes();
// Opens the manager to ask about the unsaved cards before the window closes.
void guard_close(LauncherModel* m);
// The user answered every unsaved-changes question: the window may close.
bool exit_ready();
// Runs a file dialog the manager asked for, after the frame was presented.
void run_pending_pick(LauncherModel* m);
}  // namespace card_manager_ui
