// Shared widgets of the launcher's pages, the current theme and the assets lookup.
#pragma once

#include "base/types.hpp"

struct ImVec2;
struct LauncherModel;
struct LauncherTheme;
struct TkuiPlayerTabsLook;

// The theme of the running frame.
extern const LauncherTheme* g_th;

bool is_ps2_host(const LauncherModel* m);
// A letter-spaced section caption with an accent bar.
void eyebrow_tracked(const char* caption);
// A child region with a transparent background; the short form follows its content's height.
bool begin_container(const char* name, const ImVec2& size, int child_flags, int window_flags);
bool begin_container(const char* name, const ImVec2& size);
// A settings row label in the muted colour, continuing on the same line.
void row_label(const char* label, const LauncherTheme* theme);
// The text, or its longest tail that fits after "…".
void elide_left(const char* text, float width, char* out, u64 size);
TkuiPlayerTabsLook dash_tabs_look(const LauncherTheme* theme);
// The launcher backdrop for a screen rectangle.
void draw_crt_background(const ImVec2& position, const ImVec2& size);
// The absolute path of an asset below the assets folder (absolute paths come back unchanged).
const char* asset(const char* relative_path);
