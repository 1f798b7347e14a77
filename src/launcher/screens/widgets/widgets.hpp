// Shared widgets of the launcher's pages, the current theme and the assets lookup.
#pragma once

#include <string>

#include "base/types.hpp"
#include "launcher/shell/platform.hpp"

struct ImVec2;
struct LauncherModel;
struct LauncherTheme;

// The colours and sizes of a tab row, packed with the style alpha when built.
struct TkuiPlayerTabsLook {
  u32 tab, tab_hovered, tab_selected, tab_border;
  u32 text, text_selected, accent, status_on, status_off;
  float height = 34;
  float spacing = 4;
  float rounding = 0;
};

// The mark drawn before a tab's caption.
enum TkuiTabIcon : u32 {
  kTabIconDot = 0,
  kTabIconNone = 1,
  kTabIconController = 2,
};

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
// A button's width: `width`, or what its caption (up to any "##") needs with the frame's padding on both
// sides, where the font in use makes the caption wider.
float fitted_button_width(const char* caption, float width);
// The text, or its longest tail that fits after "…".
void elide_left(const char* text, float width, char* out, u64 size);
// The text, or its longest head that fits before "…"; a character is never split.
std::string elide_right(const char* text, float width);
// Makes the text item just drawn known to the item hooks as `text` followed by `id` (as "Title##title"),
// as a control's label is, but as plain text, which no key or pad move may land on.
void report_text_item(const char* text, const char* id);
// A drop-down list, as Dear ImGui's BeginCombo draws it (`flags` are its combo flags), made known to the
// item hooks by what it shows, as a control's label is: its current choice `preview` followed by its id.
// True while the list is open; the caller then ends it with EndCombo.
bool begin_combo(const char* id, const char* preview, int flags = 0);
// An entry of an open drop-down list, shown as chosen when it is the current choice. When the list opens
// by keys or pad the focus starts on the current entry, so Enter or A keeps the choice and a move goes on
// from it; a list with no current entry starts on its first, as one opened by the mouse does. True on the
// frame the entry is picked.
bool combo_entry(const char* label, bool current);
// The same start for an entry the caller drew itself: called right after it, with whether it is current.
void combo_entry_focus(bool current);
TkuiPlayerTabsLook dash_tabs_look(const LauncherTheme* theme);
// A row of up to 8 tabs, wrapping to two or one per row when the captions need it; answers the tab
// to show as selected after this frame. `step` (-1, 0, +1) moves the selection by pad or keys.
int tkui_tab_rows(const char* id, int count, int selected, const char* const* labels, const bool* flags, float width,
                  const TkuiPlayerTabsLook& look, int max_per_row, int step, const TkuiTabIcon* icons,
                  const u32* colours);
// The texture scaled to fit the box with its aspect kept; an empty item of the box without one.
void image_fit(const LauncherTexture& texture, float max_width, float max_height);
// The large call-to-action button; true on the frame it is pressed, never while disabled.
bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool arrow);
// Called just before the last item's tooltip begins: a tip shown for the keyboard or pad focus (not the
// pointer) is placed next to the item, where a person reads it as the item's, covering not the item and,
// where a place next to it allows, neither the page's header and footer, nor the items the keys go to next,
// nor the controls, texts, headings and pictures near it, keeping within the item's panel when it can.
void place_focus_tooltip();
// Dear ImGui's SetTooltip and BeginTooltip, with the tip placed so for the keyboard or pad focus.
void focus_tooltip(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool begin_focus_tooltip();
// After a slider or a drag that takes a typed value: its tip `tip` (null for none), and while the keys have
// the focus on it, below that, the key that types the value.
void value_slider_tip(const char* tip);
// The launcher backdrop for a screen rectangle.
void draw_crt_background(const ImVec2& position, const ImVec2& size);
// The absolute path of an asset below the assets folder (absolute paths come back unchanged). The text
// stays valid for the whole process.
const char* asset(const char* relative_path);
// The folder `asset` resolves below; null or empty for none.
void asset_set_directory(const char* folder);

struct ImDrawList;
// The scenes behind `draw_crt_background`, for a draw list, a rectangle and the clock in seconds.
void draw_ps2_startup_background(ImDrawList* draw, ImVec2 origin, ImVec2 size, float time);
void draw_gamecube_background(ImDrawList* draw, ImVec2 origin, ImVec2 size, double time);
