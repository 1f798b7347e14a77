// The chosen disc's verdict block and its parts, which the game panel and the first-run setup draw.
#pragma once

struct LauncherModel;
struct LauncherTheme;
struct ZavColor;

void draw_verdict_block(LauncherModel* m, const LauncherTheme& th, float width, bool with_selector, bool reveal);
// The combo that chooses which disc of a set boots; nothing for fewer than two discs.
void draw_disc_selector(LauncherModel* m, const LauncherTheme& th, float width, bool boxed);
// A check mark or a cross, one text line square; the cross in `cross_colour`, else the warning colour.
void state_mark(bool ok, const LauncherTheme& th, const ZavColor* cross_colour);
// One key, value and mark row of the current three-column table.
void kv_row(const char* key, const char* value, const LauncherTheme& th, bool show_mark, bool ok,
            const ZavColor* cross_colour);
