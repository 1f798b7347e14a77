// The PlayStation target's settings pages ("General", "Display", "PGXP") and the parts of them the
// DISPLAY section's compact form reuses.
#pragma once

#include <string>
#include <vector>

struct LauncherModel;
struct LauncherTheme;

void draw_psx_settings_page(LauncherModel* m, const LauncherTheme* theme, int page);
// The headings of a page's runtime options that get cards of their own, in order of first appearance.
std::vector<std::string> psx_page_headings(const LauncherModel* m, const char* page);
// Counts, and with `draw` draws, the runtime options of a page in a card (or under a heading).
int psx_runtime_rows(LauncherModel* m, const char* page, const char* card, const char* heading, bool draw);
// Every feature of one enhancement package as a collapsible block with its switch and options.
void psx_package_group(LauncherModel* m, const char* package);
void psx_settings_card(LauncherModel* m, const LauncherTheme* theme, const char* card);
