// The pieces of the controller configuration page that live in their own files: the PS1 binding grids,
// the console gamepad-profile buttons with their rename dialogs, and the pak, mouse, motion and zapper
// cards.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// A bordered card of the page's column: full width, as tall as its content. Always pair with EndChild.
bool config_begin_card(const char* id);
// A button drawn in the accent colours while its capture listens.
bool config_capture_button(const char* text, bool listening, const LauncherTheme& theme, float width);

// The PS1 grids of the binding card: the gamepad grid for a player on a known gamepad, else the
// keyboard grid with its Primary and Alternate keys.
void draw_psx_binding_grid(LauncherModel* m, const LauncherTheme& theme, int player);
// "Load from file": a keybinds profile file put on the player's keys.
void draw_kb_load_file_button(LauncherModel* m, int player);

// The SNES, N64 and PS1 gamepad-profile buttons on the input-source row, and their rename dialogs.
void draw_pad_profile_buttons(LauncherModel* m, const LauncherTheme& theme, int player);
void draw_pad_rename_dialogs(LauncherModel* m, int player);

void draw_pak_config_card(LauncherModel* m, const LauncherTheme& theme, int player);
void draw_mouse_card(LauncherModel* m, const LauncherTheme& theme);
void draw_motion_card(LauncherModel* m, const LauncherTheme& theme);
void draw_zapper_card(LauncherModel* m, const LauncherTheme& theme);

// The gyro meter's reading for player 1: the output it sends, clamped to +-1536, the sensor rate and the
// line above the meter.
struct GyroReading {
  float output;
  float rate;
  bool found;  // player 1's gamepad is connected
  bool gyro;   // and reports a gyro
  const char* line;
};
GyroReading gyro_reading(const LauncherModel* m);
