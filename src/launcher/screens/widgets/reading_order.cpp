#include "launcher/screens/widgets/reading_order.hpp"

#include <imgui_internal.h>

#include <array>
#include <cstddef>
#include <optional>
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

// The focus put on `to`, as a move of Dear ImGui's own puts it.
void focus(const LauncherFrameItem& to) {
  ImGuiContext& g = *GImGui;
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
  ImGui::ScrollToRectEx(window, r, ImGuiScrollFlags_None);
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

// The outermost region round `window` below the page that scrolls up and down (the page's body); null
// when there is none.
ImGuiWindow* scrolling_region(ImGuiWindow* window) {
  ImGuiWindow* found = nullptr;
  for (ImGuiWindow* w = window; w != nullptr && (w->Flags & ImGuiWindowFlags_ChildWindow) != 0; w = w->ParentWindow)
    if (w->ScrollMax.y > 0.0f) found = w;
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
  ImGuiWindow* body = scrolling_region(ImGui::FindWindowByID(items[at].parent));
  const bool entering = body == nullptr;
  if (entering && to != kNone) body = scrolling_region(ImGui::FindWindowByID(items[to].parent));
  if (body == nullptr) return false;
  // Whether the regions ahead lie below the part of the body that shows (else above it).
  const bool below = entering ? !down : down;
  if (below ? body->Scroll.y >= body->ScrollMax.y : body->Scroll.y <= 0.0f) return false;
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
  ImGui::SetScrollY(body, ImClamp(body->Scroll.y + by, 0.0f, body->ScrollMax.y));
  return true;
}

// A move into the page's body from outside it (Down from the header, Up from the footer) goes to the body's
// first item going down and to its last going up, wherever the body is scrolled: its items are read as if
// the body showed its start (going down) or its end (going up), so that none it has scrolled past lies
// beyond the item moved from.
void read_body_whole(const Items& items, std::size_t at, bool down, std::vector<ReadingItem>& page) {
  if (scrolling_region(ImGui::FindWindowByID(items[at].parent)) != nullptr) return;
  const ImGuiWindow* body = nullptr;
  for (const LauncherFrameItem& item : items)
    if ((body = scrolling_region(ImGui::FindWindowByID(item.parent))) != nullptr) break;
  if (body == nullptr) return;
  const ImRect from = rect_of(items[at]);
  const ImRect shown = body->InnerClipRect;
  if (down ? from.Max.y > shown.Min.y : from.Min.y < shown.Max.y) return;
  const float by = down ? body->Scroll.y : body->Scroll.y - body->ScrollMax.y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!lies_in(ImGui::FindWindowByID(items[i].parent), body)) continue;
    page[i].rect.y0 += by;
    page[i].rect.y1 += by;
    page[i].column_rect.y0 += by;
    page[i].column_rect.y1 += by;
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

// Puts the focus on `to` in place of an item that went, its ring shown or hidden as the person's was.
void focus_keeping_ring(const LauncherFrameItem& to) {
  ImGuiContext& g = *GImGui;
  const bool shown = g.NavCursorVisible;
  const bool keyed = g.NavHighlightItemUnderNav;
  focus(to);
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
  focus(items[at]);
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
  focus(items[to]);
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
  focus_keeping_ring(now[best]);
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
  focus_keeping_ring(now[best]);
  return true;
}

void reading_order_reveal_moved_focus() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.NavWindow;
  if (window == nullptr || g.NavId == 0 || g.NavJustMovedToId != g.NavId || !g.NavIdIsAlive) return;
  const ImRect at = ImGui::WindowRectRelToAbs(window, window->NavRectRel[g.NavLayer]);
  ImRect shown = window->InnerClipRect;
  shown.Expand(1.0f);
  if (shown.Contains(at)) return;
  ImGui::ScrollToRectEx(window, at, ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
}
