// Up, Down, Left and Right on a page (the arrow keys and a pad's d-pad) in the order a person reads it.
//
// A page is read column by column: a column is the outermost panel region round an item that does not
// span the page, and items outside every column (the header, the footer, a page-wide row) belong to the
// page itself. Down goes to the next row of the column, as Tab goes (Tab goes in the order the page draws
// its items), and at the column's end on to the next item Tab reaches outside it; Up goes back to the start
// of the row above. Down from an item outside every column over the columns (a header's button), Up from
// one under them (the footer's) and Up from a column's top go to the item drawn that way: in the nearest
// row of what lies under (or over) it, the item that overlaps it most, else the nearest beside. Where the
// row left holds several controls, the item under (or over) the one left wins. Left and Right go to the nearest item
// beside on the same row, in any column, and where the row has nothing further that way, to the nearest item of the
// neighbouring column.
//
// Dear ImGui keeps its own moves inside dialogs, menus, open combos, lists (regions with their own
// focus), tables, and while an item is held (a slider being changed, a text box typed in).
#pragma once

#include <imgui.h>

#include <array>
#include <limits>

#include "launcher/screens/widgets/item_hooks.hpp"

struct ImGuiWindow;

// Whether this frame's moves on `page` (the launcher's page window) are taken here: the focus is on an
// item of the page's last frame, outside a table, with no popup open and no item held.
bool reading_order_applies(const ImGuiWindow* page);
// At the end of a frame: whether the next frame's moves on `page` are taken here, by the items this frame
// drew and the item that has the focus next frame. On a page's first frame that is the page's first item,
// which Dear ImGui puts the focus on only as the next frame starts.
bool reading_order_takes_next_frame(const ImGuiWindow* page);
enum class ReadingStep {
  kMoved,      // the focus moved
  kNowhere,    // there is nothing that way; the focus stays
  kRevealing,  // the page scrolled to a region out of sight, which drew none of its items: the focus stays,
               // and the move is to be taken again by the next frame's items
};
// Moves the focus one step in `direction` (up, down, left or right) from the focused item, by the last
// frame's items, and scrolls the item reached into sight. Up or Down that would go on past a region of the
// page's body that lies out of sight (it drew none of its items) scrolls the body a line into that region
// instead, and waits for its items.
ReadingStep reading_order_move(ImGuiDir direction);
// Where Up, Down, Left and Right go from the focused item on `page`, in that order, by the last frame's items:
// the item each move lands on, as `reading_order_move` takes it (before any scroll toward a region out of
// sight), or null where it lands on none. All null where the page does not take this frame's moves (Dear
// ImGui's own moves do). Nothing moves or scrolls.
std::array<const LauncherFrameItem*, 4> reading_order_destinations(const ImGuiWindow* page);
// Puts the focus on the last frame's item `id`, as a move does, and scrolls it into sight; false when the
// last frame drew no such item.
bool reading_order_focus_item(ImGuiID id);
// At the end of a frame, when the focused item `gone` was not drawn in it (it went away):
// puts the focus on this frame's item nearest to where it was (on its row the nearest before it, else after
// it; else the nearest anywhere), keeping the ring shown or hidden as it was. False when there is none, and
// when the item may only be out of sight (its region drew nothing this frame, as one scrolled out of view,
// or its place lies outside what its region shows): the focus then stays on it.
bool reading_order_focus_nearest(ImGuiID gone);
// At the end of a frame, when the focused item `gone`, drawn with the label `label_key` on the frame before,
// was not drawn in it: puts the focus on this frame's item of the page with that label, as the page drew it
// again in another region (its layout changed with the window's size), keeping the ring shown or hidden as
// it was, and scrolls it into sight. Where several have it, the one nearest to where the focus was. False
// when there is none.
bool reading_order_focus_redrawn(ImGuiID gone, ImGuiID label_key);
// At the end of a frame in which the focused item was not drawn again under its label: where the region
// it lay in, named `gone_window`, went away with the page's new layout (the window's size changed) and a
// region of the same name now lies out of sight (it drew none of its items, is hidden on its first frame,
// or the item's place in it does not show: the item then tells no label), scrolls the item's place into
// sight where it lies below or above the view, and keeps the focus in that region, so that a next frame
// draws the item and `reading_order_focus_redrawn` finds it. `seeking`: the item was sought so on the
// frames before (the focus is then in that region). False when there is no such region.
bool reading_order_seek_redrawn(const char* gone_window, bool seeking);
// At the end of a frame in which the focus moved by keys or a pad: the focused item is brought into view as
// `reading_order_reveal_item` brings it. (A region of the page that lay out of sight drew nothing and kept
// an old height; the page's scroll asked for with the move stops short of the item where that height is
// smaller than the one the region takes as it draws again.)
void reading_order_reveal_moved_focus();
// At the end of a frame: scrolls the regions round this frame's item `id` so that it shows whole, with room
// for its focus ring and the page's item spacing between it and the view's edge where the view allows, and
// with the lines that label it (its section's heading, the lines just above it) where the two fit in the view
// together; then with the notes drawn under it (down to the next item of its region or section, or under a
// region's last item to the region's end) as far as the view takes them with the item, its ring and its
// label lines. False when the frame drew no such item.
bool reading_order_reveal_item(ImGuiID id);
// The scroll (positive down) of a view showing `view_top` to `view_bottom` that brings an item from
// `item_top` to `item_bottom` into it as `reading_order_reveal_item` does, with its label lines from
// `label_top` and its notes down to `notes_bottom` (NaN for none); 0 where it shows already.
float reading_order_reveal_scroll(float label_top, float item_top, float item_bottom, float view_top, float view_bottom,
                                  float notes_bottom = std::numeric_limits<float>::quiet_NaN());
