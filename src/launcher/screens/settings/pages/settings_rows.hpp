// The settings rows every launcher settings page draws: a muted label on the left and its control
// right-aligned, with the width rules shared by combos and cycle buttons.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// True while the video and audio panels sit side by side; set by the Settings page every frame.
extern bool g_settings_two_col;
// Switches the rows to the compact form of the card pages.
extern bool g_psx_compact_settings;

// Draws the label and leaves the cursor where a control of `control_width` ends at the right edge.
void row_label_right(const char* label, const LauncherTheme* theme, float control_width);
// The width of a combo (with its arrow) or another control for the label and its content width.
float settings_fit_w(const char* label, const LauncherTheme* theme, float content_width, bool with_arrow);
// The width of a cycle button that shows every label the cycle command goes through.
float settings_cycle_w(const LauncherModel* m, const char* label, const LauncherTheme* theme,
                       void (*cycle)(LauncherModel*), const char* (*label_of)(const LauncherModel*));
// Keeps in `*widest` the widest translated label seen.
void settings_measure_label(void* widest, const char* text);

// A panel's bordered child region: its height follows its content when `follow`, else it fills the
// area left with no scrolling.
void settings_panel_region(const char* name, bool follow, LauncherModel* m, const LauncherTheme* theme,
                           void (*draw)(LauncherModel*, const LauncherTheme*));

// The DISPLAY section and its rows.
void draw_display_controls(LauncherModel* m, const LauncherTheme* theme);
void row_window_scale(LauncherModel* m, const LauncherTheme* theme);
void row_run_ahead(LauncherModel* m, const LauncherTheme* theme);
void row_fullscreen(LauncherModel* m, const LauncherTheme* theme);
void draw_aspect_row(LauncherModel* m, const LauncherTheme* theme);
void draw_render_pipeline_controls(LauncherModel* m, const LauncherTheme* theme);
bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme* theme);
// The Shader row: a preset from the shader folder, a picked file, or none.
void draw_shader_row(LauncherModel* m, const LauncherTheme* theme);
// Rebuilds the list of presets found below the shader folder.
void refresh_shader_presets();
// The AUDIO section.
void draw_audio_controls(LauncherModel* m, const LauncherTheme* theme);
