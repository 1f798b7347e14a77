// What a person would call cut or overlapping on a launcher frame: a control that leaves the window, two
// controls of a page that cover each other, a dialog larger than the window or one that must scroll. Each
// fault is answered as a line that names the items.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "launcher_screen/item_registry.hpp"

namespace sablon::testing {

// A window's own item (its title bar or a panel), rather than a control.
inline bool is_window_item(const ScreenItem& item) {
  return item.label.empty() || item.label.find('/') != std::string::npos ||
         ImGui::FindWindowByName(item.label.c_str()) != nullptr;
}

inline std::vector<std::string> page_faults(const ItemRegistry& items) {
  std::vector<std::string> faults;
  const ImVec2 size = ImGui::GetMainViewport()->Size;
  std::vector<const ScreenItem*> controls;
  for (const auto& item : items.items()) {
    if (item.id == 0 || is_window_item(item) || item.label.starts_with("Debug##")) continue;
    // Controls of a scrolled region may lie beyond it, above or below; they are reached by scrolling, so
    // only the window's own width counts for them.
    if (item.x0 < 0.0f || item.x1 > size.x)
      faults.push_back(item.label + " leaves the window: x " + std::to_string(item.x0) + " to " +
                       std::to_string(item.x1) + " of " + std::to_string(size.x));
    controls.push_back(&item);
  }
  // Under a dialog the page's controls are covered by it, as they should be: only a page is checked for
  // controls over each other, each by the part of it its window shows (a control scrolled out of its
  // region lies under what follows the region, unseen).
  const bool dialog = GImGui->OpenPopupStack.Size > 0;
  const auto seen = [](const ScreenItem& item) {
    ImRect rect(item.x0, item.y0, item.x1, item.y1);
    if (const ImGuiWindow* window = ImGui::FindWindowByID(item.window)) rect.ClipWithFull(window->InnerClipRect);
    return rect;
  };
  for (std::size_t i = 0; i < controls.size() && !dialog; ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const ImRect a = seen(*controls[i]);
      const ImRect b = seen(*controls[j]);
      if (a.Min.x < b.Max.x - 1 && b.Min.x < a.Max.x - 1 && a.Min.y < b.Max.y - 1 && b.Min.y < a.Max.y - 1)
        faults.push_back(controls[i]->label + " and " + controls[j]->label + " overlap");
    }
  for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
    if (popup.Window == nullptr) continue;
    const ImRect r = popup.Window->Rect();
    if (!(r.Min.x >= 0 && r.Min.y >= 0 && r.Max.x <= size.x && r.Max.y <= size.y))
      faults.push_back(std::string(popup.Window->Name) + " leaves the window: " + std::to_string(r.Min.x) + "," +
                       std::to_string(r.Min.y) + " " + std::to_string(r.Max.x) + "," + std::to_string(r.Max.y));
    // All of it shows at once: a dialog that must scroll, or whose text runs past its right edge, has been
    // cut to the window.
    if (popup.Window->ScrollMax.y != 0.0f) faults.push_back(std::string(popup.Window->Name) + " must scroll");
    const float inner = popup.Window->Size.x - 2.0f * popup.Window->WindowPadding.x;
    if (popup.Window->ContentSize.x > inner + 1.0f)
      faults.push_back(std::string(popup.Window->Name) + " is cut at its right: its content is " +
                       std::to_string(popup.Window->ContentSize.x) + " wide, its room " + std::to_string(inner));
  }
  return faults;
}

}  // namespace sablon::testing
