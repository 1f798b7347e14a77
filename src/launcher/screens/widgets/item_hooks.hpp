// Dear ImGui's item hooks: each item's id, rectangle, label and status flags as it is added in a frame.
// The launcher's window notes every frame's items, which the page keys (moves in reading order, the focus
// found again by its label) and the focus tips (kept clear of the items around) read; a recorder, which
// tests and the launcher hand install, is told of each item as it is added. Without either, nothing runs.
#pragma once

#include <vector>

#include "base/types.hpp"

struct ImGuiContext;

// An item with an id as a frame added it: its screen rectangle (min x, min y, max x, max y), the id of
// its window's root window, and whether the item is a window (a child region) rather than a control.
// Also its id, the window it was added in, the window its keyboard and pad moves stay within, its focus
// scope and layer, its item flags, and whether it lies in a table.
struct LauncherFrameItem {
  float rect[4];
  u32 root;
  bool window;
  u32 id;
  u32 parent;
  u32 nav_root;
  u32 scope;
  int layer;
  int item_flags;
  bool in_table;
  // A hash of the label the item was drawn with; 0 for an item that gave none (one clipped away draws no
  // label). The same widget drawn in another region, as a page lays itself out anew for another window
  // size, has another id but the same label.
  u32 label_key;
  // The screen y at which the lines that label the item begin (its section's heading, the lines just above
  // it), as the section marked them; NaN for an item no section labels.
  float label_top;
};
// The items the context's last completed frame added, in order; empty until a frame has added some.
const std::vector<LauncherFrameItem>& launcher_frame_items(const ImGuiContext* context);
// The items the context's frame in progress has added so far: at the frame's end, all of them.
const std::vector<LauncherFrameItem>& launcher_frame_items_so_far(const ImGuiContext* context);
// The items a window adds from now on, in the frame in progress, are labelled by the lines that begin at the
// screen y `top` (a section's heading); until the section ends it, another begins, or the frame ends.
void launcher_frame_items_label_from(float top);
// The items the current window adds from now on have no label lines.
void launcher_frame_items_label_end();
// Starts noting a context's items for `launcher_frame_items`.
void launcher_frame_items_note(ImGuiContext* context);

struct LauncherItemRecorder {
  // An item was added: its id and screen rectangle (min x, min y, max x, max y) and item flags.
  void (*item_add)(void* user, u32 id, const float* rect, int item_flags);
  // The label and status flags of the last item added with this id.
  void (*item_info)(void* user, u32 id, const char* label, int status_flags);
  void* user;
};

// Installs the recorder on a context (null clears it); the hooks run only while one is installed.
void launcher_item_recorder_install(ImGuiContext* context, const LauncherItemRecorder* recorder);
