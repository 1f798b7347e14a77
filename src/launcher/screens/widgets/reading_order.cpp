#include "launcher/screens/widgets/reading_order.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "launcher/screens/widgets/item_hooks.hpp"

namespace {

using Items = std::vector<LauncherFrameItem>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

ImRect rect_of(const LauncherFrameItem& item) { return ImRect(item.rect[0], item.rect[1], item.rect[2], item.rect[3]); }

// Two items side by side: their heights overlap by more than a pixel.
bool same_row(const ImRect& a, const ImRect& b) {
  return std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y) > 1.0f;
}
bool below(const ImRect& r, const ImRect& from) { return !same_row(r, from) && r.Min.y >= from.Min.y; }
bool above(const ImRect& r, const ImRect& from) { return !same_row(r, from) && r.Max.y <= from.Max.y; }
float x_overlap(const ImRect& a, const ImRect& b) { return std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x); }

// The items of the last frame that a move from `from` may land on, and the column of each.
class Page {
 public:
  Page(const Items& items, std::size_t from) : items_(items), from_(from) {}

  bool candidate(std::size_t i) const {
    const LauncherFrameItem& item = items_[i];
    const LauncherFrameItem& at = items_[from_];
    constexpr int kUnreachable = static_cast<int>(ImGuiItemFlags_NoNav) | static_cast<int>(ImGuiItemFlags_Disabled);
    return i != from_ && item.id != 0 && item.id != at.id && !item.window && (item.item_flags & kUnreachable) == 0 &&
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

  ImRect rect(std::size_t i) const { return rect_of(items_[i]); }
  std::size_t size() const { return items_.size(); }

  // The first item of the row that `i` starts or lies on, within its column.
  std::size_t row_start(std::size_t i) {
    std::size_t start = i;
    const ImGuiID col = column(i);
    for (std::size_t k = i; k-- > 0;) {
      if (!candidate(k) || column(k) != col) continue;
      if (!same_row(rect(k), rect(i))) break;
      start = k;
    }
    return start;
  }

  // Where the row `from` lies on holds several controls of its column: the item of `to`'s row, in
  // `to`'s column, most under (or over) `from`; else `to`.
  std::size_t under(std::size_t to) {
    const ImGuiID col = column(from_);
    const ImRect at = rect(from_);
    int beside = 0;
    for (std::size_t k = 0; k < size(); ++k)
      if (candidate(k) && column(k) == col && same_row(rect(k), at)) ++beside;
    if (beside == 0) return to;
    std::size_t best = to;
    float most = 0.0f;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k) || column(k) != column(to) || !same_row(rect(k), rect(to))) continue;
      if (const float o = x_overlap(rect(k), at); o > most) {
        most = o;
        best = k;
      }
    }
    return best;
  }

  std::size_t down() {
    const ImGuiID col = column(from_);
    const ImRect at = rect(from_);
    for (std::size_t k = from_ + 1; k < size(); ++k)
      if (candidate(k) && (col == 0 || column(k) == col) && below(rect(k), at)) return col == 0 ? k : under(k);
    // The column's end: on to the next item Tab reaches outside it.
    if (col != 0)
      for (std::size_t k = from_ + 1; k < size(); ++k)
        if (candidate(k) && column(k) != col) return row_start(k);
    return kNone;
  }

  std::size_t up() {
    const ImGuiID col = column(from_);
    const ImRect at = rect(from_);
    for (std::size_t k = from_; k-- > 0;)
      if (candidate(k) && (col == 0 || column(k) == col) && above(rect(k), at))
        return col == 0 ? row_start(k) : under(row_start(k));
    if (col != 0)
      for (std::size_t k = from_; k-- > 0;)
        if (candidate(k) && column(k) != col) return row_start(k);
    return kNone;
  }

  std::size_t sideways(bool right) {
    const ImRect at = rect(from_);
    std::size_t best = kNone;
    float nearest = FLT_MAX;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k)) continue;
      const ImRect r = rect(k);
      if (!same_row(r, at)) continue;
      const float gap = right ? r.Min.x - at.Max.x : at.Min.x - r.Max.x;
      if (gap < -1.0f || gap >= nearest) continue;
      nearest = gap;
      best = k;
    }
    if (best != kNone) return best;
    // Nothing further on the row: the nearest item of the neighbouring column that way.
    const ImGuiID col = column(from_);
    const ImGuiWindow* here = col != 0 ? ImGui::FindWindowByID(col) : nullptr;
    if (here == nullptr) return kNone;
    const ImRect mine = here->Rect();
    float best_gap = FLT_MAX, best_dy = FLT_MAX;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k) || column(k) == 0 || column(k) == col) continue;
      const ImGuiWindow* other = ImGui::FindWindowByID(column(k));
      if (other == nullptr) continue;
      const ImRect theirs = other->Rect();
      const float gap = right ? theirs.Min.x - mine.Max.x : mine.Min.x - theirs.Max.x;
      if (gap < -1.0f) continue;
      const ImRect r = rect(k);
      const float dy = std::max({0.0f, r.Min.y - at.Max.y, at.Min.y - r.Max.y});
      if (gap < best_gap - 1.0f || (gap <= best_gap + 1.0f && dy < best_dy)) {
        best_gap = std::min(gap, best_gap);
        best_dy = dy;
        best = k;
      }
    }
    return best;
  }

 private:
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

// Whether moves from the item `focus` on `page` are taken here, by the frame's `items`.
bool applies(const ImGuiWindow* page, const Items& items, ImGuiID focus) {
  const ImGuiContext& g = *GImGui;
  if (page == nullptr || g.OpenPopupStack.Size > 0 || focus == 0 || g.NavWindow == nullptr ||
      g.NavLayer != ImGuiNavLayer_Main || g.ActiveId != 0 || g.NavWindow->RootWindowForNav != page)
    return false;
  const std::size_t at = focused_at(items, focus);
  return at != kNone && !items[at].in_table && items[at].nav_root == page->ID;
}

}  // namespace

bool reading_order_applies(const ImGuiWindow* page) {
  return applies(page, launcher_frame_items(GImGui), GImGui->NavId);
}

bool reading_order_takes_next_frame(const ImGuiWindow* page) {
  const ImGuiContext& g = *GImGui;
  // A first focus found this frame lands as the next one starts.
  const ImGuiID next = g.NavInitResult.ID != 0 ? g.NavInitResult.ID : g.NavId;
  return applies(page, launcher_frame_items_so_far(&g), next);
}

bool reading_order_move(ImGuiDir direction) {
  const Items& items = launcher_frame_items(GImGui);
  const std::size_t at = focused_at(items, GImGui->NavId);
  if (at == kNone) return false;
  Page page(items, at);
  std::size_t to = kNone;
  switch (direction) {
    case ImGuiDir_Up: to = page.up(); break;
    case ImGuiDir_Down: to = page.down(); break;
    case ImGuiDir_Left: to = page.sideways(false); break;
    case ImGuiDir_Right: to = page.sideways(true); break;
    default: break;
  }
  if (to == kNone) return false;
  focus(items[to]);
  return true;
}
