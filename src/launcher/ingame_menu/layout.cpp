// Where the menu sits in a frame: one layout for drawing and for pointer hits, in whole pixels scaled
// by the frame's height in steps of 224 lines.
#include <algorithm>

#include "launcher/ingame_menu/menu_record.hpp"

// Derives panel, list, row window and touch buttons from one scale and the current selection;
// nothing is stored between calls, so drawing and hit tests agree only when given the same frame
// size.
TrelkRuntimeUiLayout runtime_layout(const TrelkRuntimeUi* ui, s32 width, s32 height) {
  TrelkRuntimeUiLayout l{};
  const s32 s = height < 224 ? 1 : height / 224;
  l.scale = s;
  l.pad = 8 * s;
  l.touch = (ui->config.layout_flags & kTrelkUiTouchLayout) != 0 ? 1 : 0;
  const s32 pw = std::max(1, std::min(width - 12 * s, 244 * s));
  l.panel = {(width - pw) / 2, 6 * s, pw, height - 12 * s};

  char second[192];
  menu_second_heading(ui, second, sizeof second);
  // The second heading drops a line when both do not fit side by side: at scale 1 and panel width
  // 244, from 38 characters on (232 > 228).
  if (second[0] != '\0' &&
      s64{s} * (menu_text_chars(menu_title(ui)) + menu_text_chars(second)) * 6 + 4 * s > pw - 16 * s) {
    l.subtitle_drop = 10 * s;
  }
  l.list_top = 38 * s + l.subtitle_drop;
  l.list_bottom = height - 6 * s - (l.touch ? 32 * s : 28 * s);
  l.row_height = l.touch ? 26 * s : 15 * s;
  l.visible_rows = std::max(1, (l.list_bottom - l.list_top) / l.row_height);

  u64 selected = 0;
  if (ui->in_section) {
    l.row_count = menu_page_valid(ui) ? menu_row_count(ui) : 0;
    selected = ui->row;
  } else {
    l.row_count = ui->pages.size();
    selected = ui->page;
  }
  const u64 visible = static_cast<u64>(l.visible_rows);
  // Scrolls just enough to show the selection last: with 10 visible, row 12 gives first row 3.
  l.first_row = selected + 1 > visible ? selected + 1 - visible : 0;

  const s32 bw = (pw - 28 * s) / 4;
  for (s32 i = 0; i < 4; ++i) l.buttons[i] = {l.panel.x + 8 * s + i * (bw + 4 * s), l.list_bottom + s, bw, 22 * s};
  return l;
}
