// The window shown in place of the page while one of the window's mod jobs runs.
#include <imgui.h>

#include <cstring>
#include <mutex>

#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

// Draws one frame from a snapshot of the job and starts nothing itself. A click on Cancel just
// raises cancel_requested, so the window stays for as long as the caller keeps drawing it.
void draw_provider_job_progress(const LauncherTheme* theme, const char* title, const char* caption,
                                LauncherModCommitJob* job, bool closing) {
  if (job == nullptr) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  draw_crt_background(viewport->Pos, viewport->Size);
  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(420, 0));
  if (theme != nullptr)
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          ImVec4(theme->background.r, theme->background.g, theme->background.b, theme->background.a));
  ImGui::Begin(title, nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(launcher_i18n_text(caption));
  float progress;
  char status[sizeof job->status];
  {
    // The lock covers just the copy of the two shared fields, so the job's thread is not held up
    // while ImGui lays out the window.
    std::lock_guard lock(job->mutex);
    progress = job->progress;
    std::memcpy(status, job->status, sizeof status);
  }
  // The copy takes the raw bytes, so it gets its terminator here.
  status[sizeof status - 1] = '\0';
  // A negative progress means unknown: ImGui animates the bar for a negative fraction, which has
  // to change with time to move.
  ImGui::ProgressBar(progress < 0 ? -static_cast<float>(ImGui::GetTime()) : progress, ImVec2(-1, 12), "");
  ImGui::PushTextWrapPos(0);
  if (status[0] != '\0') ImGui::TextUnformatted(status);
  ImGui::TextUnformatted(
      launcher_i18n_text(closing ? "Closing when preparation finishes." : "Please wait for this operation to finish."));
  ImGui::PopTextWrapPos();
  // Read once, so the button and the canceling line cannot both show in one frame. The button
  // needs run_with_progress.
  const bool canceling = job->cancel_requested.load();
  if (job->run_with_progress != nullptr && !canceling && ImGui::Button(launcher_i18n_text("Cancel")))
    job->cancel_requested.store(true);
  if (canceling) ImGui::TextUnformatted(launcher_i18n_text("Canceling preparation..."));
  ImGui::End();
  if (theme != nullptr) ImGui::PopStyleColor();
}
