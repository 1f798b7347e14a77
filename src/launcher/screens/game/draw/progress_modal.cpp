// The "Setup progress" modal that covers the page while a preparation job runs.
#include <imgui.h>

#include <string>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/progress_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/shell/assets.hpp"

using namespace launcher_game_draw;

namespace {

constexpr const char* kPopup = "Setup progress";

// The view need not end in a zero byte, so its end is passed explicitly. The result is the height
// after wrapping at the given width.
float wrapped_height(std::string_view text, float wrap) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap).y;
}

}  // namespace

// Runs once per frame and takes its state from the model: a busy job opens the popup, and the same
// flag closes it once cleared. With no job and no open popup, BeginPopupModal returns false and
// nothing is drawn.
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  if (m->job_busy && !ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The width is fixed and the zero height lets the window fit its contents.
  ImGui::SetNextWindowSize(ImVec2(480, 0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (!ImGui::BeginPopupModal(kPopup, nullptr, flags)) return;

  coloured(theme->accent, launcher_i18n_text(launcher_progress::title(*m)));
  // The window's close was taken: it waits for the job, as the job must finish.
  const bool closing = window_close_waiting();
  wrapped(theme->text_muted, launcher_i18n_text(launcher_progress::wait_line(*m, closing).c_str()));
  if (closing) wrapped(theme->warn, launcher_i18n_text("The window closes when this finishes."));
  spacer(14.0f);

  // The message keeps two lines' room whatever its length, so the window does not jump as it changes.
  const char* message = launcher_progress::message(*m);
  const float wrap = ImGui::GetContentRegionAvail().x;
  // Two lines and one spare pixel: a 16-pixel line gives 33 pixels of room.
  const float room = ImGui::GetTextLineHeight() * 2.0f + 1.0f;
  // The text is broken to the width first and cut afterwards, because the cut measures the height
  // of the lines as they will be drawn.
  const std::string lines = launcher_progress::break_at_spaces(
      launcher_i18n_text(message), wrap,
      [](std::string_view line) { return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x; });
  const std::string shown = launcher_progress::cut_to_height(lines, wrap, room, wrapped_height);
  const ImVec2 top = ImGui::GetCursorPos();
  // The colour is decided from the message before translation, so it does not depend on the chosen
  // language.
  ImGui::PushStyleColor(ImGuiCol_Text, colour(launcher_progress::message_warns(message) ? theme->warn : theme->accent));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(shown.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // The cursor goes to the end of the reserved room however little text was drawn. Moving the
  // cursor does not itself extend the window's contents, so an empty item follows.
  ImGui::SetCursorPos(ImVec2(top.x, top.y + room));
  ImGui::Dummy(ImVec2(0, 0));

  spacer(8.0f);
  ImGui::ProgressBar(launcher_progress::bar_value(*m), ImVec2(-1.0f, 14.0f), "");
  if (m->error_text[0] != '\0') {
    spacer(8.0f);
    wrapped(theme->warn, launcher_i18n_text(m->error_text));
  }
  // Closing acts on the popup being drawn, so it has to come before EndPopup.
  if (!m->job_busy) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
