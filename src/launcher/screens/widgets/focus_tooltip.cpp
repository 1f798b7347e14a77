// Where a tip shown for the keyboard or pad focus goes: clear of the focused item, of the items the keys
// and the pad go to next from it, of the other controls near it, and of the texts and pictures the page
// drew around it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/reading_order.hpp"
#include "launcher/screens/widgets/widgets.hpp"

namespace {

float overlap_area(const ImRect& a, const ImRect& b) {
  const float w = std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x);
  const float h = std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y);
  return w > 0 && h > 0 ? w * h : 0.0f;
}

// The texts and pictures the last frame drew, by screen rectangle: a text is one run of glyphs on a line.
// Plain text has no item id, so the item hooks never see it; the draw lists do. Gathered only after a
// frame that placed a focus tip.
struct DrawnTexts {
  const ImGuiContext* context = nullptr;
  bool wanted = false;
  std::vector<ImRect> rects;
};
DrawnTexts s_drawn;

bool in(const ImVec2& uv, const ImRect& area) {
  return uv.x >= area.Min.x && uv.x <= area.Max.x && uv.y >= area.Min.y && uv.y <= area.Max.y;
}

void add_run(std::vector<ImRect>& out, ImRect r, const ImVec4& clip) {
  r.ClipWith(ImRect(clip.x, clip.y, clip.z, clip.w));
  if (r.GetWidth() > 0 && r.GetHeight() > 0) out.push_back(r);
}

void gather_drawn(const ImGuiContext& g, std::vector<ImRect>& out) {
  out.clear();
  const ImDrawListSharedData& shared = g.DrawListSharedData;
  const ImVec2 white = shared.TexUvWhitePixel;
  // The atlas's baked lines are drawn with texture coordinates of their own; they are no text.
  ImRect lines(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  if (shared.TexUvLines != nullptr)
    for (int w = 0; w <= IM_DRAWLIST_TEX_LINES_WIDTH_MAX; ++w)
      lines.Add(ImRect(shared.TexUvLines[w].x, shared.TexUvLines[w].y, shared.TexUvLines[w].z, shared.TexUvLines[w].w));
  const float gap = g.FontSize * 0.6f;
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->Active || (window->Flags & ImGuiWindowFlags_Tooltip) != 0) continue;
    const ImDrawList* list = window->DrawList;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) continue;
      const bool picture = cmd.TexRef._TexData == nullptr;
      ImRect run(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImRect tri(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        bool glyph = true;
        for (unsigned int k = 0; k < 3; ++k) {
          const ImDrawVert& v = list->VtxBuffer[static_cast<int>(
              cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
          tri.Add(v.pos);
          const bool plain = std::fabs(v.uv.x - white.x) < 1e-6f && std::fabs(v.uv.y - white.y) < 1e-6f;
          if (!picture && (plain || in(v.uv, lines))) glyph = false;
        }
        if (!glyph) continue;
        // Glyphs that follow on the same line join the run; anything else starts a new one.
        const bool same_line = run.Min.x <= run.Max.x && tri.Min.y < run.Max.y && tri.Max.y > run.Min.y &&
                               tri.Min.x <= run.Max.x + gap && tri.Max.x >= run.Min.x - gap;
        if (same_line) {
          run.Add(tri);
        } else {
          if (run.Min.x <= run.Max.x) add_run(out, run, cmd.ClipRect);
          run = tri;
        }
      }
      if (run.Min.x <= run.Max.x) add_run(out, run, cmd.ClipRect);
    }
  }
}

void after_frame(ImGuiContext* context, ImGuiContextHook*) {
  if (context != s_drawn.context) return;
  if (!s_drawn.wanted) {
    s_drawn.rects.clear();
    return;
  }
  s_drawn.wanted = false;
  gather_drawn(*context, s_drawn.rects);
}

// A context going away takes its texts with it: the next one may be made at the same address, and must
// not place its first tips by the texts of a page it never drew.
void context_ends(ImGuiContext* context, ImGuiContextHook*) {
  if (context == s_drawn.context) s_drawn = DrawnTexts{};
}

// The texts and pictures of the frame before, and a note that this frame wants them too.
const std::vector<ImRect>& drawn_texts() {
  ImGuiContext* g = GImGui;
  if (s_drawn.context != g) {
    s_drawn = DrawnTexts{g};
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_RenderPre;
    hook.Callback = after_frame;
    ImGui::AddContextHook(g, &hook);
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = context_ends;
    ImGui::AddContextHook(g, &hook);
  }
  s_drawn.wanted = true;
  return s_drawn.rects;
}

// Whether a control stands in the item's row: level with it, and not a tall thing beside many rows (a
// scroll bar, a list) that merely reaches past it.
bool level_with(const ImRect& control, const ImRect& item) {
  const float middle = (control.Min.y + control.Max.y) * 0.5f;
  const float item_middle = (item.Min.y + item.Max.y) * 0.5f;
  if (middle >= item.Min.y && middle <= item.Max.y) return true;
  return item_middle >= control.Min.y && item_middle <= control.Max.y && control.GetHeight() <= 2.0f * item.GetHeight();
}

// Whether a person can move the focus onto the item: a control that is neither greyed out nor kept out of
// the keys' and pad's moves.
bool reachable(const LauncherFrameItem& item) {
  return !item.window && (item.item_flags & (static_cast<int>(ImGuiItemFlags_Disabled) | ImGuiItemFlags_NoNav)) == 0;
}

// The places the focus goes to next from `item` (the focused item, `at` in `items`): the items before and
// after it in the order the page draws them, as Tab and Shift+Tab go, and the items the arrows and the
// d-pad's directions go to, where the page takes those moves (where Dear ImGui's own moves take them, in a
// dialog, a table or a list, they are not known here).
std::vector<ImRect> next_places(const std::vector<LauncherFrameItem>& items, std::size_t at, ImGuiID root) {
  const auto rect = [](const LauncherFrameItem& i) { return ImRect(i.rect[0], i.rect[1], i.rect[2], i.rect[3]); };
  const auto tab_stop = [&](std::size_t i) {
    return i != at && items[i].root == root && reachable(items[i]) &&
           (items[i].item_flags & ImGuiItemFlags_NoTabStop) == 0;
  };
  std::vector<ImRect> out;
  for (std::size_t i = at; i-- > 0;)
    if (tab_stop(i)) {
      out.push_back(rect(items[i]));
      break;
    }
  for (std::size_t i = at + 1; i < items.size(); ++i)
    if (tab_stop(i)) {
      out.push_back(rect(items[i]));
      break;
    }
  for (const LauncherFrameItem* to : reading_order_destinations(ImGui::FindWindowByName("##launcher")))
    if (to != nullptr) out.push_back(rect(*to));
  return out;
}

// The outermost region of its window's page round `window`: the page's body for an item in it; null for the
// page window itself.
const ImGuiWindow* page_region(const ImGuiWindow* window) {
  const ImGuiWindow* found = nullptr;
  for (const ImGuiWindow* w = window; w != nullptr && (w->Flags & ImGuiWindowFlags_ChildWindow) != 0;
       w = w->ParentWindow)
    found = w;
  return found;
}

}  // namespace

void place_focus_tooltip() {
  ImGuiContext& g = *GImGui;
  // Shown for the pointer, a tip follows the pointer as Dear ImGui places it. A pointer that merely rests
  // on the item while the person moves by the keys or the pad (it has not moved since they took them up)
  // does not make the tip the pointer's.
  if (!ImGui::IsItemFocused() || !g.NavCursorVisible ||
      (!g.NavHighlightItemUnderNav &&
       ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_NoNavOverride)))
    return;
  const std::vector<ImRect>& texts = drawn_texts();
  // The tip's size as its content last measured; the first time it shows it is measured unseen.
  ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
  if (tip == nullptr || !tip->WasActive) return;
  const ImVec2 size = ImGui::CalcWindowNextAutoFitSize(tip);
  const ImRect item = g.LastItemData.Rect;
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID root = window->RootWindow != nullptr ? window->RootWindow->ID : 0;
  // The item's row: it and the controls beside it. The panel: the innermost region holding the item.
  ImRect row = item, panel = window->Rect();
  std::vector<ImRect> covered;  // controls, texts and pictures, which the tip should leave in sight
  // Of those, the other controls (their captions with them) and the page's own texts and pictures: the
  // labels and notes a person reads weigh more than a neighbouring control, which a tip may cover where
  // a grid of controls leaves no clear place next to the item.
  std::vector<ImRect> controls, plain;
  // The items the person may move to next: a tip shown for the focus leaves them in sight where it can.
  std::vector<ImRect> next;
  // For an item in one of the page's regions (its body), the page's items outside that region, the
  // header's and the footer's (Play among them): a person reading the tip keeps them in sight.
  const ImGuiWindow* page = ImGui::FindWindowByName("##launcher");
  const ImGuiWindow* body = page != nullptr && root == page->ID ? page_region(window) : nullptr;
  std::vector<ImRect> frame;
  const std::vector<LauncherFrameItem>& frame_items = launcher_frame_items(&g);
  for (std::size_t i = 0; i < frame_items.size(); ++i)
    if (frame_items[i].id == g.LastItemData.ID && frame_items[i].root == root && !frame_items[i].window) {
      next = next_places(frame_items, i, root);
      break;
    }
  for (const LauncherFrameItem& other : frame_items) {
    if (other.root != root) continue;
    const ImRect r(other.rect[0], other.rect[1], other.rect[2], other.rect[3]);
    if (other.window) {
      if (r.Contains(item) && r.GetArea() < panel.GetArea()) panel = r;
      continue;
    }
    if (r.Min.x == item.Min.x && r.Min.y == item.Min.y && r.Max.x == item.Max.x && r.Max.y == item.Max.y) continue;
    covered.push_back(r);
    controls.push_back(r);
    if (body != nullptr && page_region(ImGui::FindWindowByID(other.parent)) != body) frame.push_back(r);
    if (level_with(r, item)) row.Add(r);
  }
  for (const ImRect& r : texts) {
    if (item.Contains(r)) continue;
    covered.push_back(r);
    const bool caption = std::any_of(controls.begin(), controls.end(), [&](const ImRect& c) { return c.Contains(r); });
    if (!caption) plain.push_back(r);
  }
  const float gap = g.Style.ItemSpacing.y;
  const float next_to = 2 * gap + 1;
  // What the item tells: the texts on its line (the heading a marker stands beside) and the lines written
  // just under it, each starting within a small gap of the one above, standing under its column and
  // level with no other control. The
  // tip explains them, or they explain the tip's item: it keeps them in sight above all, and just past
  // them counts as next to the item.
  std::vector<ImRect> told;
  ImRect told_block = item;
  for (const ImRect& r : plain)
    if (level_with(r, item)) {
      told.push_back(r);
      told_block.Add(r);
    }
  const float told_limit = item.Max.y + g.FontSize * 8;
  for (bool grew = true; grew;) {
    grew = false;
    for (const ImRect& r : plain) {
      const bool under = r.Min.y >= told_block.Max.y - 1 && r.Min.y <= told_block.Max.y + next_to &&
                         r.Max.y <= told_limit && r.Min.x < told_block.Max.x && r.Max.x > told_block.Min.x;
      // A line level with another control is that control's label (the next row of a grid), not a note
      // of this item's.
      if (!under || std::any_of(controls.begin(), controls.end(), [&](const ImRect& c) { return level_with(c, r); }))
        continue;
      told.push_back(r);
      told_block.Add(r);
      grew = true;
    }
  }
  const ImRect screen(ImGui::GetMainViewport()->Pos,
                      ImVec2(ImGui::GetMainViewport()->Pos.x + ImGui::GetMainViewport()->Size.x,
                             ImGui::GetMainViewport()->Pos.y + ImGui::GetMainViewport()->Size.y));
  // Below the row and above it, lined up with either side of the item, then beside it and past either end
  // of its row, on either side; and, where those cover something, just past each thing near the item on
  // any side.
  std::vector<float> xs = {item.Min.x,      item.Max.x - size.x,       item.Max.x + gap,
                           row.Max.x + gap, item.Min.x - gap - size.x, row.Min.x - gap - size.x};
  std::vector<float> ys = {row.Max.y + gap, row.Min.y - gap - size.y, item.Min.y};
  const ImRect near(item.Min.x - size.x * 2, item.Min.y - size.y * 3, item.Max.x + size.x * 2, item.Max.y + size.y * 3);
  for (const ImRect& c : covered) {
    if (!near.Overlaps(c)) continue;
    xs.push_back(c.Max.x + gap);
    xs.push_back(c.Min.x - gap - size.x);
    ys.push_back(c.Max.y + gap);
    ys.push_back(c.Min.y - gap - size.y);
  }
  // A tip sits next to its item or its row, where a person reads it as the item's: a place further off is
  // taken only where every place next to them would cover the item (by the screen's edge). In a grid of
  // controls the nearest clear place may lie rows away, beside another item, whose tip it then seems to
  // be. Level with the item, the rest of its row counts as next to it, so that a tip clears the heading
  // below a row of buttons by going to the row's end; and in the item's column, just above or below a row
  // taller than the item (a checkbox beside its two-line entry) is next to it too.
  // A place that hides none of what the item tells comes first. Of the places next to it, one clear of
  // the page's header and footer (Play) wins, then one clear of the
  // items the person may move to next (by Tab, Shift+Tab, an arrow or the d-pad), then one that hides none
  // of the page's own texts.
  float best_score = FLT_MAX;
  bool best_covers = true, best_hides_told = true, best_far = true, best_covers_frame = true, best_covers_next = true,
       best_hides = true;
  ImVec2 best(xs[0], ys[0]);
  const auto covers_any = [](const ImRect& r, const std::vector<ImRect>& list) {
    return std::any_of(list.begin(), list.end(), [&](const ImRect& n) { return overlap_area(r, n) > 0.0f; });
  };
  for (const float y0 : ys) {
    for (const float x0 : xs) {
      ImVec2 at(x0, y0);
      at.x = std::clamp(at.x, screen.Min.x + 4, std::max(screen.Min.x + 4, screen.Max.x - 4 - size.x));
      at.y = std::clamp(at.y, screen.Min.y + 4, std::max(screen.Min.y + 4, screen.Max.y - 4 - size.y));
      const ImRect r(at, ImVec2(at.x + size.x, at.y + size.y));
      const float dx = std::max({0.0f, item.Min.x - r.Max.x, r.Min.x - item.Max.x});
      const float dy = std::max({0.0f, item.Min.y - r.Max.y, r.Min.y - item.Max.y});
      const float row_dx = std::max({0.0f, row.Min.x - r.Max.x, r.Min.x - row.Max.x});
      const bool level = r.Min.y < item.Max.y && r.Max.y > item.Min.y;
      const bool covers = overlap_area(r, item) > 0.0f;
      const float row_dy = std::max({0.0f, row.Min.y - r.Max.y, r.Min.y - row.Max.y});
      const bool in_column = r.Min.x < item.Max.x && r.Max.x > item.Min.x;
      const bool by_row =
          overlap_area(r, row) == 0.0f && ((level && row_dx <= next_to) || (in_column && !level && row_dy <= next_to));
      const float told_dy = r.Min.y - told_block.Max.y;
      const bool by_told = in_column && told_dy >= 0.0f && told_dy <= next_to;
      const bool far = dx + dy > next_to && !by_row && !by_told;
      const bool hides_told = covers_any(r, told);
      // Then what is near it weighs most, then the part of the tip outside the panel, then the tip's
      // distance from the item, so that of the clear places the nearest wins.
      float score = r.GetArea() - overlap_area(r, panel);
      for (const ImRect& c : controls) score += overlap_area(r, c) * 1e2f;
      float hidden = 0.0f;
      for (const ImRect& c : plain) hidden += overlap_area(r, c);
      score += hidden * 1e4f + (dx + dy) * 4.0f;
      const bool hides = hidden > 0.0f;
      const bool covers_frame = covers_any(r, frame);
      const bool covers_next = covers_any(r, next);
      const bool better = covers != best_covers               ? !covers
                          : hides_told != best_hides_told     ? !hides_told
                          : far != best_far                   ? !far
                          : covers_frame != best_covers_frame ? !covers_frame
                          : covers_next != best_covers_next   ? !covers_next
                          : hides != best_hides               ? !hides
                                                              : score < best_score;
      if (better) {
        best_score = score;
        best_covers = covers;
        best_hides_told = hides_told;
        best_far = far;
        best_covers_frame = covers_frame;
        best_covers_next = covers_next;
        best_hides = hides;
        best = at;
      }
    }
  }
  ImGui::SetNextWindowPos(best, ImGuiCond_Always);
}
