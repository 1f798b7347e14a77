#include "launcher/screens/widgets/reading_order.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/reading_choice.hpp"

namespace {

using Items = std::vector<LauncherFrameItem>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

ImRect rect_of(const LauncherFrameItem& item) { return ImRect(item.rect[0], item.rect[1], item.rect[2], item.rect[3]); }

// The last frame's items as a move from `items[from]` sees them: where each lies, its column, and whether
// the move may land on it.
class PageItems {
 public:
  PageItems(const Items& items, std::size_t from) : items_(items), from_(from) {}

  std::vector<ReadingItem> gather() {
    std::vector<ReadingItem> out;
    out.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const ImGuiID col = column(i);
      const ImGuiWindow* region = col != 0 ? ImGui::FindWindowByID(col) : nullptr;
      const ImRect bounds = region != nullptr ? region->Rect() : ImRect();
      const float* r = items_[i].rect;
      out.push_back({{r[0], r[1], r[2], r[3]},
                     col,
                     {bounds.Min.x, bounds.Min.y, bounds.Max.x, bounds.Max.y},
                     i != from_ && candidate(i)});
    }
    return out;
  }

 private:
  bool candidate(std::size_t i) const {
    const LauncherFrameItem& item = items_[i];
    const LauncherFrameItem& at = items_[from_];
    constexpr int kUnreachable = static_cast<int>(ImGuiItemFlags_NoNav) | static_cast<int>(ImGuiItemFlags_Disabled);
    return item.id != 0 && item.id != at.id && !item.window && (item.item_flags & kUnreachable) == 0 &&
           item.nav_root == at.nav_root && item.scope == at.scope && item.layer == at.layer &&
           ImGui::FindWindowByID(item.parent) != nullptr;
  }

  // The outermost region round the item, below the page, narrower than the page; 0 for the page itself.
  ImGuiID column(std::size_t i) {
    const ImGuiID parent = items_[i].parent;
    if (const auto known = columns_.find(parent); known != columns_.end()) return known->second;
    const ImGuiWindow* page = ImGui::FindWindowByID(items_[from_].nav_root);
    ImGuiID found = 0;
    for (const ImGuiWindow* w = ImGui::FindWindowByID(parent);
         w != nullptr && page != nullptr && w != page && (w->Flags & ImGuiWindowFlags_ChildWindow) != 0;
         w = w->ParentWindow)
      if (w->Size.x < page->Size.x * 0.9f) found = w->ID;
    columns_[parent] = found;
    return found;
  }

  const Items& items_;
  std::size_t from_;
  std::unordered_map<ImGuiID, ImGuiID> columns_;
};

// The place of the item `focus` among a frame's items.
std::size_t focused_at(const Items& items, ImGuiID focus) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].id == focus && !items[i].window) return i;
  return kNone;
}

// How far past an item's edge Dear ImGui draws the focus ring round it: 4 pixels out, 2 thick.
constexpr float kRingReach = 5.0f;

// Whether `region` scrolls up and down, by the frame's `items` (below).
bool scrolls(const Items& items, const ImGuiWindow* region);

// Where the notes drawn under `items[at]` end (the lines that tell what it does, which belong to it): at the
// next item below it in its region, or at the heading of the next section there, where one comes first.
// Under the last item of its region, at that region's content end, unless nothing follows the region up to
// the first region round it that scrolls: then at that one's end, the frames of the regions between with it.
float notes_bottom(const Items& items, std::size_t at) {
  const LauncherFrameItem& item = items[at];
  const float spacing = GImGui->Style.ItemSpacing.y;
  float bottom = item.rect[3];
  std::optional<float> own_end;
  for (const ImGuiWindow* w = ImGui::FindWindowByID(item.parent); w != nullptr; w = w->ParentWindow) {
    std::optional<float> next;
    for (const LauncherFrameItem& other : items) {
      if (other.parent != w->ID || other.rect[1] < bottom || &other == &item) continue;
      float top = other.rect[1];
      const bool new_section = !std::isnan(other.label_top) && other.label_top != item.label_top;
      if (new_section && other.label_top >= bottom) top = ImMin(top, other.label_top);
      next = next ? ImMin(*next, top) : top;
    }
    if (next) return own_end ? *own_end : ImMax(bottom, *next - spacing);
    bottom = ImMax(bottom, w->DC.CursorMaxPos.y);
    if (!own_end) own_end = bottom;
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0 || scrolls(items, w)) break;
    bottom = ImMax(bottom, w->Rect().Max.y);
  }
  return bottom;
}

// Scrolls `window` and the regions round it, innermost first, so that the item at `at` shows as
// `reading_order_reveal_item` says, its label lines from `label_top` (NaN for none) and its notes down to
// `notes` (NaN for none). The notes come along in the innermost region that scrolls only: one round it
// shows that region's part in sight.
void reveal(ImGuiWindow* window, ImRect at, float label_top, float notes) {
  for (ImGuiWindow* w = window; w != nullptr; w = w->ParentWindow) {
    if (w->ScrollMax.y > 0.0f) {
      const ImRect shown = w->InnerClipRect;
      const float by = reading_order_reveal_scroll(label_top, at.Min.y, at.Max.y, shown.Min.y, shown.Max.y, notes);
      // Not held to the region's present end: one that drew none of its items out of sight kept an old
      // height, and the region takes its new one as it draws again, before the scroll applies.
      const float scroll = ImMax(w->Scroll.y + by, 0.0f);
      if (scroll != w->Scroll.y) ImGui::SetScrollY(w, scroll);
      const float moved = scroll - w->Scroll.y;
      at.TranslateY(-moved);
      label_top -= moved;
      notes = std::nanf("");
    }
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0) break;
  }
}

// The focus put on `items[at]`, as a move of Dear ImGui's own puts it.
void focus(const Items& items, std::size_t at) {
  ImGuiContext& g = *GImGui;
  const LauncherFrameItem& to = items[at];
  ImGuiWindow* window = ImGui::FindWindowByID(to.parent);
  if (window == nullptr) return;
  const ImGuiID from_scope = g.NavFocusScopeId;
  const ImRect r = rect_of(to);
  if (g.NavWindow != window) ImGui::FocusWindow(window);
  ImGui::SetNavID(to.id, static_cast<ImGuiNavLayer>(to.layer), to.scope, ImGui::WindowRectAbsToRel(window, r));
  g.NavJustMovedFromFocusScopeId = from_scope;
  g.NavJustMovedToId = to.id;
  g.NavJustMovedToFocusScopeId = to.scope;
  g.NavJustMovedToKeyMods = ImGuiMod_None;
  g.NavJustMovedToIsTabbing = false;
  g.NavJustMovedToHasSelectionData = false;
  reveal(window, r, to.label_top, notes_bottom(items, at));
  ImGui::SetNavCursorVisible(true);
  g.NavHighlightItemUnderNav = true;
}

// Whether moves from the item `focus` on `page` are taken here, by the frame's `items`. `held` is whether
// an item is held.
bool applies(const ImGuiWindow* page, const Items& items, ImGuiID focus, bool held) {
  const ImGuiContext& g = *GImGui;
  if (page == nullptr || g.OpenPopupStack.Size > 0 || focus == 0 || g.NavWindow == nullptr ||
      g.NavLayer != ImGuiNavLayer_Main || held || g.NavWindow->RootWindowForNav != page)
    return false;
  const std::size_t at = focused_at(items, focus);
  return at != kNone && !items[at].in_table && items[at].nav_root == page->ID;
}

// Whether an item not drawn this frame may only be out of sight, not gone: its region, or one it lies in,
// drew none of its items (skipped, or scrolled wholly out of view), or its place lies outside what its
// region shows, where a list may leave its items out. Only an item missing from a region that drew what
// it shows has gone.
bool focus_out_of_sight(const ImGuiWindow* window, const ImRect& at) {
  for (const ImGuiWindow* w = window; w != nullptr; w = w->ParentWindow) {
    if (!w->Active || w->SkipItems || w->Hidden) return true;
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0) break;
  }
  return !window->InnerClipRect.Overlaps(at);
}

// Whether the frame's `item` is part of what `region` itself lays out: added in it, or in regions inside it
// whose height follows their content (these never hold their items back; a region of a fixed height counts
// by its own place, which it was added at).
bool laid_out_in(const LauncherFrameItem& item, const ImGuiWindow* region) {
  for (const ImGuiWindow* w = ImGui::FindWindowByID(item.parent); w != nullptr; w = w->ParentWindow) {
    if (w == region) return true;
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0 || (w->ChildFlags & ImGuiChildFlags_AutoResizeY) == 0)
      return false;
  }
  return false;
}

// How far the content of `region` goes on below the part it shows. Dear ImGui measures a region's content
// as a frame ends and takes its scroll range, and the heights of the regions inside that follow their
// content, from that in the next; so a region laid out anew (the home page's panels stacked in one column
// as the window is shrunk past their width) scrolls, for its first frames, only as far as its old content
// did. The frame's items laid out in the region give its content as it was drawn.
float content_below(const Items& items, const ImGuiWindow* region) {
  float drawn = 0.0f;
  for (const LauncherFrameItem& item : items)
    if (laid_out_in(item, region))
      drawn = ImMax(drawn, item.rect[3] + region->WindowPadding.y - region->InnerRect.Max.y);
  return ImMax(region->ScrollMax.y - region->Scroll.y, drawn);
}

// Whether `region` scrolls up and down: its content, as its last frame drew it or as Dear ImGui measured
// it, goes past what it shows. A region whose height follows its content never does.
bool scrolls(const Items& items, const ImGuiWindow* region) {
  if ((region->ChildFlags & ImGuiChildFlags_AutoResizeY) != 0) return false;
  return region->ScrollMax.y > 0.0f || region->Scroll.y > 0.0f || content_below(items, region) > 0.0f;
}

// The outermost region round `window` below the page that scrolls up and down (the page's body); null
// when there is none.
ImGuiWindow* scrolling_region(const Items& items, ImGuiWindow* window) {
  ImGuiWindow* found = nullptr;
  for (ImGuiWindow* w = window; w != nullptr && (w->Flags & ImGuiWindowFlags_ChildWindow) != 0; w = w->ParentWindow)
    if (scrolls(items, w)) found = w;
  return found;
}

bool lies_in(const ImGuiWindow* window, const ImGuiWindow* region) {
  for (const ImGuiWindow* w = window; w != nullptr; w = w->ParentWindow) {
    if (w == region) return true;
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0) break;
  }
  return false;
}

// A region inside the page's body that lies out of sight draws none of its items, so a move by the last
// frame's items would pass it by. When the move from `items[at]` (down when `down`, else up) would go on
// past such a region, ahead of the item it lands on, `to` (or where it has none), the body is scrolled to
// bring the nearest one's edge a line into view instead, and true is returned: the move is then taken
// again by the next frame's items. A move into the body from outside it (Up from the footer, Down from the
// header) enters it at its end going up and at its start going down: the regions ahead are then those
// beyond the part of the body that shows, below it going up, above it going down.
bool scroll_to_undrawn_region(const Items& items, std::size_t at, std::size_t to, bool down) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* body = scrolling_region(items, ImGui::FindWindowByID(items[at].parent));
  const bool entering = body == nullptr;
  if (entering && to != kNone) body = scrolling_region(items, ImGui::FindWindowByID(items[to].parent));
  if (body == nullptr) return false;
  // Whether the regions ahead lie below the part of the body that shows (else above it).
  const bool below = entering ? !down : down;
  const float ahead_below = content_below(items, body);
  if (below ? ahead_below <= 0.0f : body->Scroll.y <= 0.0f) return false;
  const ImRect from = rect_of(items[at]);
  const bool lands_in_body = to != kNone && lies_in(ImGui::FindWindowByID(items[to].parent), body);
  const ImRect target = lands_in_body ? rect_of(items[to]) : ImRect();
  const ImRect shown = body->InnerClipRect;
  bool found = false;
  float edge = 0.0f;
  for (const ImGuiWindow* w : g.Windows) {
    if (w == body || !(w->Active || w->WasActive) || !w->SkipItems || !lies_in(w, body)) continue;
    const ImRect r = w->Rect();
    const bool beyond = below ? r.Min.y >= shown.Max.y : r.Max.y <= shown.Min.y;
    const bool passed = entering || (down ? r.Min.y >= from.Max.y : r.Max.y <= from.Min.y);
    const bool before_target = !lands_in_body || (down ? r.Min.y < target.Min.y : r.Max.y > target.Max.y);
    if (!beyond || !passed || !before_target) continue;
    const float e = down ? r.Min.y : r.Max.y;
    if (!found || (down ? e < edge : e > edge)) edge = e;
    found = true;
  }
  if (!found) return false;
  const float line = g.FontSize + g.Style.ItemSpacing.y;
  const float by = below ? edge - shown.Max.y + line : edge - shown.Min.y - line;
  ImGui::SetScrollY(body, ImClamp(body->Scroll.y + by, 0.0f, body->Scroll.y + ahead_below));
  return true;
}

// A move into the page's body from outside it (Down from the header, Up from the footer) goes to the body's
// first item going down and to its last going up, wherever the body is scrolled: its items are read as if
// the body showed its start (going down) or its end (going up), so that none it has scrolled past lies
// beyond the item moved from. A body that does not scroll may hold regions that do (a list, and the details
// beside it): each of them is read so, the one the move enters among them.
void read_body_whole(const Items& items, std::size_t at, bool down, std::vector<ReadingItem>& page) {
  if (scrolling_region(items, ImGui::FindWindowByID(items[at].parent)) != nullptr) return;
  const ImRect from = rect_of(items[at]);
  // By region, how far its items move as it is read whole (0 for one the move does not enter from outside).
  std::unordered_map<const ImGuiWindow*, float> moved;
  std::unordered_map<ImGuiID, const ImGuiWindow*> region_of;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto [region, new_parent] = region_of.try_emplace(items[i].parent, nullptr);
    if (new_parent) region->second = scrolling_region(items, ImGui::FindWindowByID(items[i].parent));
    const ImGuiWindow* body = region->second;
    if (body == nullptr) continue;
    auto [by, new_region] = moved.try_emplace(body, 0.0f);
    if (new_region) {
      const ImRect shown = body->InnerClipRect;
      const bool outside = down ? from.Max.y <= shown.Min.y : from.Min.y >= shown.Max.y;
      if (outside) by->second = down ? body->Scroll.y : -content_below(items, body);
    }
    if (by->second == 0.0f) continue;
    page[i].rect.y0 += by->second;
    page[i].rect.y1 += by->second;
    // The item's column moves with it where it lies inside the region; a column that is the region stays.
    const ImGuiWindow* column = page[i].column != 0 ? ImGui::FindWindowByID(page[i].column) : nullptr;
    if (column != nullptr && column != body && lies_in(column, body)) {
      page[i].column_rect.y0 += by->second;
      page[i].column_rect.y1 += by->second;
    }
  }
}

// The item a move from `items[at]` lands on by the frame's `items`; kNone when there is nothing that way.
std::size_t destination(const Items& items, std::size_t at, ReadingMove move) {
  std::vector<ReadingItem> page = PageItems(items, at).gather();
  if (move == ReadingMove::kUp || move == ReadingMove::kDown)
    read_body_whole(items, at, move == ReadingMove::kDown, page);
  return reading_order_next(page, at, move);
}

// Whether the frame's `item`, not the focused item `gone`, can take the focus in its place: a usable item
// (no region) on the focus's layer, in a region still there.
bool takes_focus_instead(const LauncherFrameItem& item, ImGuiID gone) {
  constexpr int kUnreachable = static_cast<int>(ImGuiItemFlags_NoNav) | static_cast<int>(ImGuiItemFlags_Disabled);
  return item.id != 0 && item.id != gone && !item.window && (item.item_flags & kUnreachable) == 0 &&
         item.layer == static_cast<int>(GImGui->NavLayer) && ImGui::FindWindowByID(item.parent) != nullptr;
}

// The index of the item `score` gives the lowest score, among those it scores; kNone when it scores none.
template <typename Score>
std::size_t lowest_scored(const Items& items, Score score) {
  std::size_t best = kNone;
  float best_score = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::optional<float> now = score(items[i]);
    if (now && (best == kNone || *now < best_score)) {
      best = i;
      best_score = *now;
    }
  }
  return best;
}

// Puts the focus on `items[at]` in place of an item that went, its ring shown or hidden as the person's was.
void focus_keeping_ring(const Items& items, std::size_t at) {
  ImGuiContext& g = *GImGui;
  const bool shown = g.NavCursorVisible;
  const bool keyed = g.NavHighlightItemUnderNav;
  focus(items, at);
  g.NavJustMovedToId = 0;
  ImGui::SetNavCursorVisible(shown);
  g.NavHighlightItemUnderNav = keyed;
}

}  // namespace

bool reading_order_applies(const ImGuiWindow* page) {
  return applies(page, launcher_frame_items(GImGui), GImGui->NavId, GImGui->ActiveId != 0);
}

bool reading_order_takes_next_frame(const ImGuiWindow* page) {
  const ImGuiContext& g = *GImGui;
  // A first focus found this frame lands as the next one starts.
  const ImGuiID next = g.NavInitResult.ID != 0 ? g.NavInitResult.ID : g.NavId;
  // An item held but not drawn this frame (the button on the last page that opened this one, its key
  // still down) lets go as the next frame starts.
  const bool held = g.ActiveId != 0 && g.ActiveIdIsAlive == g.ActiveId;
  return applies(page, launcher_frame_items_so_far(&g), next, held);
}

std::array<const LauncherFrameItem*, 4> reading_order_destinations(const ImGuiWindow* page) {
  std::array<const LauncherFrameItem*, 4> out = {};
  if (!reading_order_applies(page)) return out;
  const Items& items = launcher_frame_items(GImGui);
  const std::size_t at = focused_at(items, GImGui->NavId);
  constexpr ReadingMove kMoves[4] = {ReadingMove::kUp, ReadingMove::kDown, ReadingMove::kLeft, ReadingMove::kRight};
  for (std::size_t i = 0; i < out.size(); ++i)
    if (const std::size_t to = destination(items, at, kMoves[i]); to != kNone) out[i] = &items[to];
  return out;
}

bool reading_order_focus_item(ImGuiID id) {
  const Items& items = launcher_frame_items(GImGui);
  const std::size_t at = focused_at(items, id);
  if (id == 0 || at == kNone) return false;
  focus(items, at);
  return true;
}

ReadingStep reading_order_move(ImGuiDir direction) {
  const Items& items = launcher_frame_items(GImGui);
  const std::size_t at = focused_at(items, GImGui->NavId);
  if (at == kNone) return ReadingStep::kNowhere;
  ReadingMove move = ReadingMove::kUp;
  switch (direction) {
    case ImGuiDir_Up: move = ReadingMove::kUp; break;
    case ImGuiDir_Down: move = ReadingMove::kDown; break;
    case ImGuiDir_Left: move = ReadingMove::kLeft; break;
    case ImGuiDir_Right: move = ReadingMove::kRight; break;
    default: return ReadingStep::kNowhere;
  }
  const std::size_t to = destination(items, at, move);
  if ((move == ReadingMove::kUp || move == ReadingMove::kDown) &&
      scroll_to_undrawn_region(items, at, to, move == ReadingMove::kDown))
    return ReadingStep::kRevealing;
  if (to == kReadingNowhere) return ReadingStep::kNowhere;
  focus(items, to);
  return ReadingStep::kMoved;
}

bool reading_order_focus_nearest(ImGuiID gone) {
  ImGuiContext& g = *GImGui;
  const ImGuiWindow* window = g.NavWindow;
  if (gone == 0 || window == nullptr || g.NavId != gone) return false;
  // Where Dear ImGui last saw the focused item.
  const ImRect from = ImGui::WindowRectRelToAbs(const_cast<ImGuiWindow*>(window), window->NavRectRel[g.NavLayer]);
  if (focus_out_of_sight(window, from)) return false;
  const ImGuiID nav_root = window->RootWindowForNav != nullptr ? window->RootWindowForNav->ID : window->ID;
  const Items& now = launcher_frame_items_so_far(&g);
  const std::size_t best = lowest_scored(now, [&](const LauncherFrameItem& item) -> std::optional<float> {
    if (!takes_focus_instead(item, gone) || item.nav_root != nav_root) return std::nullopt;
    const ImRect r = rect_of(item);
    const bool same_row = r.Min.y < from.Max.y && r.Max.y > from.Min.y;
    // On the row, items before it come first, then those after; off it, the distance between centres.
    if (same_row && r.Max.x <= from.GetCenter().x) return from.Min.x - r.Max.x;
    if (same_row) return 1.0e6f + (r.Min.x - from.Max.x);
    return 2.0e6f + ImLengthSqr(ImVec2(r.GetCenter().x - from.GetCenter().x, r.GetCenter().y - from.GetCenter().y));
  });
  if (best == kNone) return false;
  focus_keeping_ring(now, best);
  return true;
}

bool reading_order_focus_redrawn(ImGuiID gone, ImGuiID label_key) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.NavWindow;
  if (gone == 0 || label_key == 0 || window == nullptr || g.NavId != gone) return false;
  const ImRect from = ImGui::WindowRectRelToAbs(window, window->NavRectRel[g.NavLayer]);
  const ImGuiID page = window->RootWindow != nullptr ? window->RootWindow->ID : window->ID;
  const Items& now = launcher_frame_items_so_far(&g);
  const std::size_t best = lowest_scored(now, [&](const LauncherFrameItem& item) -> std::optional<float> {
    if (!takes_focus_instead(item, gone) || item.label_key != label_key || item.root != page) return std::nullopt;
    const ImVec2 c = rect_of(item).GetCenter();
    return ImLengthSqr(ImVec2(c.x - from.GetCenter().x, c.y - from.GetCenter().y));
  });
  if (best == kNone) return false;
  focus_keeping_ring(now, best);
  return true;
}

namespace {

// The names a region was given, from the one under the page down to its own: Dear ImGui names a region
// "PARENT/NAME_ID", after the region it lies in, with its id, which differs from one parent to another.
std::vector<std::string_view> region_names(std::string_view window_name) {
  std::vector<std::string_view> names;
  std::size_t at = window_name.find('/');
  while (at != std::string_view::npos) {
    const std::size_t next = window_name.find('/', at + 1);
    std::string_view name = window_name.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    if (const std::size_t id = name.rfind('_'); id != std::string_view::npos) name = name.substr(0, id);
    names.push_back(name);
    at = next;
  }
  return names;
}

}  // namespace

bool reading_order_seek_redrawn(const char* gone_window, bool seeking) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* left = g.NavWindow;
  const ImGuiWindow* page = left != nullptr ? left->RootWindow : nullptr;
  if (gone_window == nullptr || page == nullptr || (left->Active && !seeking)) return false;
  const std::vector<std::string_view> gone = region_names(gone_window);
  // Of the regions named as one of the item's own, the deepest, where the item would lie out of sight: a
  // region that draws none of its items, one that is hidden on its first frame (it lays its items out
  // before it knows its size), or one whose part where the item lay does not show. (An item drawn out of
  // sight tells no label.) The item's place in its own region is taken to be the same as in the region that
  // went away; a region round it only shows its top.
  ImGuiWindow* best = nullptr;
  ImRect best_at;
  std::size_t best_depth = 0;
  for (ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->RootWindow != page || w->ParentWindow == nullptr ||
        (w->Flags & ImGuiWindowFlags_ChildWindow) == 0 || (w->Flags & ImGuiWindowFlags_Popup) != 0)
      continue;
    const std::vector<std::string_view> names = region_names(w->Name);
    if (names.empty()) continue;
    for (std::size_t depth = gone.size(); depth > best_depth; --depth) {
      if (gone[depth - 1] != names.back()) continue;
      const ImRect at = depth == gone.size() ? ImGui::WindowRectRelToAbs(w, left->NavRectRel[g.NavLayer]) : w->Rect();
      const ImRect shown = w->ParentWindow->ClipRect;
      if (!w->SkipItems && !w->Hidden && at.Min.y >= shown.Min.y && at.Max.y <= shown.Max.y) break;
      best = w;
      best_at = at;
      best_depth = depth;
      break;
    }
  }
  if (best == nullptr) return false;
  // The body laid out anew knows its new height only from the next frame on: its scroll goes past what it
  // takes for its end now.
  if (ImGuiWindow* body = scrolling_region(launcher_frame_items_so_far(&g), best->ParentWindow)) {
    const ImRect shown = body->InnerClipRect;
    const float by = reading_order_reveal_scroll(std::nanf(""), best_at.Min.y, best_at.Max.y, shown.Min.y, shown.Max.y);
    if (by != 0.0f) ImGui::SetScrollY(body, ImMax(body->Scroll.y + by, 0.0f));
  }
  // The region keeps the focus, and where the item lies in it, until it draws the item in sight: Dear
  // ImGui would give the focus of a region that went away to the page's own last focused item.
  const ImRect place = left->NavRectRel[g.NavLayer];
  ImGui::SetNavWindow(best);
  best->NavRectRel[g.NavLayer] = place;
  return true;
}

void reading_order_reveal_moved_focus() {
  const ImGuiContext& g = *GImGui;
  if (g.NavWindow == nullptr || g.NavId == 0 || g.NavJustMovedToId != g.NavId || !g.NavIdIsAlive) return;
  reading_order_reveal_item(g.NavId);
}

bool reading_order_reveal_item(ImGuiID id) {
  const Items& now = launcher_frame_items_so_far(GImGui);
  const std::size_t at = focused_at(now, id);
  if (id == 0 || at == kNone) return false;
  ImGuiWindow* window = ImGui::FindWindowByID(now[at].parent);
  if (window == nullptr) return false;
  reveal(window, rect_of(now[at]), now[at].label_top, notes_bottom(now, at));
  return true;
}

float reading_order_reveal_scroll(float label_top, float item_top, float item_bottom, float view_top, float view_bottom,
                                  float notes_bottom) {
  const float view = view_bottom - view_top;
  const float margin = kRingReach + GImGui->Style.ItemSpacing.y;
  // The label's lines come along only where they fit with the item, each with its margin.
  const bool labelled = !std::isnan(label_top) && label_top < item_top && item_bottom - label_top + 2 * margin <= view;
  const float top = labelled ? label_top : item_top;
  // Less room than the margins want shares what there is; an item taller than the view shows its top.
  const float room = std::clamp((view - (item_bottom - top)) * 0.5f, 0.0f, margin);
  const float lo = top - room;
  float hi = item_bottom + room;
  // The notes under it come along as far as the view takes them below its top.
  if (!std::isnan(notes_bottom) && notes_bottom > item_bottom) hi = ImMax(hi, ImMin(notes_bottom + room, lo + view));
  if (hi - lo > view || lo < view_top) return lo - view_top;
  if (hi > view_bottom) return hi - view_bottom;
  return 0.0f;
}
