#include "launcher/screens/widgets/widget_keys.hpp"

#include <imgui.h>
#include <imgui_internal.h>

void sliders_stay_sliders() {
  ImGuiContext& g = *GImGui;
  // Dear ImGui asks for the text box when Tab lands on an item or Enter presses it. Only sliders and drags
  // read that wish: a text field opens for any keyboard activation, and a pad's activations never ask it.
  if (g.NavActivateId != 0 && g.NavInputSource == ImGuiInputSource_Keyboard)
    g.NavActivateFlags &= ~ImGuiActivateFlags_PreferInput;
}

bool page_text_box_keeps_escape() {
  const ImGuiContext& g = *GImGui;
  // In a dialog Escape closes the dialog at once, its text box with it.
  return g.ActiveId != 0 && g.OpenPopupStack.Size == 0 && ImGui::GetInputTextState(g.ActiveId) != nullptr;
}
