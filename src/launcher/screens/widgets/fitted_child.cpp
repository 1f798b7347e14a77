// A child region whose height is that of what is drawn in it on the same frame.
#include "launcher/screens/widgets/fitted_child.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace {

struct Fitted {
  bool bordered = false;  // its background and border are drawn once its height is known
  bool clipped = false;   // a clip rectangle was pushed for its content
};
std::vector<Fitted> s_open;

// The bottom of the clipping of the nearest region above `window` whose height does not follow its content.
float settled_clip_bottom(const ImGuiWindow* window) {
  const ImGuiWindow* above = window->ParentWindow;
  while (above != nullptr && (above->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
         (above->Flags & ImGuiWindowFlags_AlwaysAutoResize) != 0 && above->ParentWindow != nullptr)
    above = above->ParentWindow;
  return above != nullptr ? above->ClipRect.Max.y : window->ClipRect.Max.y;
}

}  // namespace

bool begin_fitted_child(const char* id, float width, int child_flags, int window_flags) {
  Fitted fitted;
  fitted.bordered = (child_flags & ImGuiChildFlags_Borders) != 0;
  if (fitted.bordered) child_flags = (child_flags & ~ImGuiChildFlags_Borders) | ImGuiChildFlags_AlwaysUseWindowPadding;
  // Its own background, drawn by Dear ImGui at the height it begins with, is left out for the one drawn at
  // the end.
  if (fitted.bordered) ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  const bool shown = ImGui::BeginChild(id, ImVec2(width, 0), child_flags, window_flags);
  if (fitted.bordered) ImGui::PopStyleColor();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (shown && !window->SkipItems) {
    const ImRect& clip = window->InnerClipRect;
    const float bottom = settled_clip_bottom(window);
    if (bottom > clip.Min.y && clip.Max.x > clip.Min.x) {
      ImGui::PushClipRect(clip.Min, ImVec2(clip.Max.x, bottom), false);
      fitted.clipped = true;
    }
  }
  s_open.push_back(fitted);
  return shown;
}

void end_fitted_child() {
  const Fitted fitted = s_open.empty() ? Fitted{} : s_open.back();
  if (!s_open.empty()) s_open.pop_back();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (fitted.clipped) ImGui::PopClipRect();
  // A child whose items were skipped measured nothing: it keeps the height it began with.
  if (!window->SkipItems) {
    const float content =
        ImTrunc(ImMax(window->DC.CursorMaxPos.y, window->DC.IdealMaxPos.y) - window->DC.CursorStartPos.y);
    const float height = content + window->WindowPadding.y * 2.0f + window->DecoOuterSizeY1 + window->DecoOuterSizeY2 -
                         window->ScrollbarSizes.y;
    window->Size.y = window->SizeFull.y = height;
  }
  const float rounding = window->WindowRounding;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::EndChild();
  if (!fitted.bordered) return;
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Behind the child's content: the parent's drawing comes before the child's.
  draw->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_ChildBg), rounding);
  if (style.ChildBorderSize > 0.0f)
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), rounding, 0, style.ChildBorderSize);
}
