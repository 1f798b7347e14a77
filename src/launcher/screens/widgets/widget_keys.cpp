#include "launcher/screens/widgets/widget_keys.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>

namespace {

const ImGuiID kAltOwner = ImHashStr("launcher alt keys");
// Enter went down with Ctrl held, and Dear ImGui has not taken that press in yet. The press is judged by
// the key's own event: Ctrl, let go quickly after it, may already be up when Dear ImGui takes it in.
bool s_ctrl_enter = false;

}  // namespace

void widget_keys_event(const SDL_Event& event) {
  if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat ||
      (event.key.key != SDLK_RETURN && event.key.key != SDLK_KP_ENTER))
    return;
  s_ctrl_enter = (event.key.mod & SDL_KMOD_CTRL) != 0;
}

void sliders_stay_sliders() {
  ImGuiContext& g = *GImGui;
  // Dear ImGui asks for the text box when Tab lands on an item or Enter presses it. Only sliders and drags
  // read that wish: a text field opens for any keyboard activation, and a pad's activations never ask it.
  // Ctrl+Enter asks for it on purpose, as a Ctrl+click does: the person types the value.
  const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, false, ImGuiKeyOwner_Any) ||
                     ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false, ImGuiKeyOwner_Any);
  const bool typed_value = enter && s_ctrl_enter;
  if (enter) s_ctrl_enter = false;
  if (g.NavActivateId != 0 && g.NavInputSource == ImGuiInputSource_Keyboard && !typed_value)
    g.NavActivateFlags &= ~ImGuiActivateFlags_PreferInput;
}

void alt_keeps_the_focus() {
  // Dear ImGui moves the focus to a window's title bar when Alt is let go with no other key between (as
  // a menu bar takes it on a desktop); on a page, whose regions have none, that puts the focus on an item
  // of the page window itself, away from the person's item, or on one no longer drawn. An owner of both
  // Alt keys keeps Dear ImGui from starting that move; Alt still reads as held, for Alt+Enter and the rest.
  for (const ImGuiKey alt : {ImGuiKey_LeftAlt, ImGuiKey_RightAlt}) ImGui::SetKeyOwner(alt, kAltOwner);
}

bool page_text_box_keeps_escape() {
  const ImGuiContext& g = *GImGui;
  // In a dialog Escape closes the dialog at once, its text box with it.
  return g.ActiveId != 0 && g.OpenPopupStack.Size == 0 && ImGui::GetInputTextState(g.ActiveId) != nullptr;
}

void text_boxes_keep_their_text() {
  const ImGuiContext& g = *GImGui;
  // Dear ImGui's own Escape puts back the text the box had before it was typed in (or clears a search).
  // Left here first, as the frame begins, the box never sees the press: what was typed stays, and the box
  // keeps the focus. A value typed over a slider is no text box of the page: its Escape still cancels it.
  if (!page_text_box_keeps_escape() || ImGui::TempInputIsActive(g.ActiveId)) return;
  if (!ImGui::IsKeyPressed(ImGuiKey_Escape, false, ImGuiKeyOwner_Any)) return;
  ImGui::ClearActiveID();
  ImGui::SetNavCursorVisible(true);
}
