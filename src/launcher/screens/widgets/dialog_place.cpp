// Where a dialog stands: on the middle of the launcher's window.
#include "launcher/screens/widgets/dialog_place.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace {

// Kept in the dialog's own window storage, so that they go with the window and its context.
const ImGuiID kCentredOnWidth = ImHashStr("##dialog centred on width");
const ImGuiID kCentredOnHeight = ImHashStr("##dialog centred on height");
const ImGuiID kLastWidth = ImHashStr("##dialog last width");
const ImGuiID kLastHeight = ImHashStr("##dialog last height");
const ImGuiID kSteadyFrames = ImHashStr("##dialog steady frames");  // below kSettled: centring after a resize

// Frames a dialog's size must hold before it stands where it was centred: a dialog sized by its content
// takes its new size a frame or two after the window's size changes what its content measures.
constexpr int kSettled = 3;

}  // namespace

void centre_next_dialog(const char* name) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGuiWindow* dialog = ImGui::FindWindowByName(name);
  ImGuiCond when = ImGuiCond_Appearing;
  if (dialog != nullptr) {
    ImGuiStorage& kept = dialog->StateStorage;
    if (!dialog->WasActive) {
      // Opening: Dear ImGui centres it once it has measured itself.
      kept.SetInt(kSteadyFrames, kSettled);
    } else if (kept.GetFloat(kCentredOnWidth, -1.0f) != viewport->Size.x ||
               kept.GetFloat(kCentredOnHeight, -1.0f) != viewport->Size.y) {
      kept.SetInt(kSteadyFrames, 0);
    }
    kept.SetFloat(kCentredOnWidth, viewport->Size.x);
    kept.SetFloat(kCentredOnHeight, viewport->Size.y);
    const bool same_size =
        kept.GetFloat(kLastWidth, -1.0f) == dialog->Size.x && kept.GetFloat(kLastHeight, -1.0f) == dialog->Size.y;
    kept.SetFloat(kLastWidth, dialog->Size.x);
    kept.SetFloat(kLastHeight, dialog->Size.y);
    const ImGuiWindow* moving = GImGui->MovingWindow;
    const bool dragged = moving != nullptr && moving->RootWindow == dialog;
    int steady = kept.GetInt(kSteadyFrames, kSettled);
    if (dragged) steady = kSettled;  // put where the person wants it
    const bool settling = steady < kSettled;
    if (settling) steady = same_size ? steady + 1 : 0;
    kept.SetInt(kSteadyFrames, steady);
    // Centred again where the window has shrunk under it so that part of it is cut.
    const bool cut =
        !ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y))
             .Contains(dialog->Rect());
    if (dialog->WasActive && (settling || (cut && !dragged))) when = ImGuiCond_Always;
  }
  ImGui::SetNextWindowPos(viewport->GetCenter(), when, ImVec2(0.5f, 0.5f));
}
