// The page frame: body by view, footer, Play, the panel registry and the host-controls record.
#pragma once

#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/widgets/console_ids.hpp"

struct LauncherModel;
struct LauncherTheme;

// One row of the panel registry.
struct LauncherPanel {
  const char* id;  // null ends the registry
  int group;       // 0 dashboard, 1 settings, 2 controller configuration
  int column;
  bool (*available)(const LauncherModel* m);  // null = always
  void (*draw)(LauncherModel* m, const LauncherTheme* theme);
};

extern const LauncherPanel kPanelRegistry[];

// The registry row of a listed panel id, or null when unlisted or unavailable.
const LauncherPanel* find_composed(const char* const* panel_ids, const char* id, const LauncherModel* m);
bool avail_identity(const LauncherModel* m);
bool avail_save(const LauncherModel* m);
bool avail_tpak(const LauncherModel* m);
bool avail_input(const LauncherModel* m);
bool avail_system(const LauncherModel* m);
bool avail_solar(const LauncherModel* m);
// The registry for hosts: its first row (walk until the null id), a row by id, and a row's test.
const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* id);
bool launcher_panel_available(const LauncherPanel* panel, const LauncherModel* m);
// The page frame: backdrop, header, the body of the current view, footer and modal stack.
void draw_ui(LauncherModel* m, const LauncherTheme* theme, float logical_width);
void draw_footer(LauncherModel* m, const LauncherTheme* theme);
// The dashboard's body for the window's logical width.
void draw_dashboard(LauncherModel* m, const LauncherTheme* theme, float width);
// The page's modal dialogs, the built-in file browser among them.
void draw_modal_stack(LauncherModel* m, const LauncherTheme* theme);
// The footer's Play: true when a launch was requested, or an in-game launch went ahead at once.
bool press_play(LauncherModel* m);
// Play once the launch is due: paks, cards, ROM patch, then the mod commit or its preparation.
bool launch_play_now(LauncherModel* m);
// A part of the page asks the page to scroll it into view: the flag and the part's screen span, and
// whether the span is an item given the focus, to show scrolled no further than it needs with room for its
// focus ring, and with the lines that label it from `g_disc_note_label` where they fit with it.
extern bool g_disc_note_reveal, g_disc_note_whole;
extern float g_disc_note_top, g_disc_note_bottom, g_disc_note_label;
inline void page_reveal(float top, float bottom) {
  g_disc_note_reveal = true;
  g_disc_note_whole = false;
  g_disc_note_top = top;
  g_disc_note_bottom = bottom;
}
inline void page_reveal_whole(float label_top, float top, float bottom) {
  page_reveal(top, bottom);
  g_disc_note_whole = true;
  g_disc_note_label = label_top;
}
// Registers the host-controls record read by the settings screens.
void trelk_launcher_set_host_controls(const TrelkLauncherCHostControls* controls);
