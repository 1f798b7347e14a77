/*
 * Draws the centred settings window while play is paused and an ImGui context exists. A slider
 * change goes into the settings at once and, if a sensitivity file is named, to disk. The outcome
 * stays in play.saveFailed, so the message remains in later frames. Resume and the close button
 * both end the pause.
 */
#include <imgui.h>

#include <algorithm>

#include "renderer/orlith/input/play_mode.hpp"

namespace morvik::keyboard_mouse {
namespace {

constexpr float kWidthShare = 0.9f;
constexpr float kMaxWidth = 380.0f;

}  // namespace

void draw_mouse_settings(MouseControls& controls) {
  PlayState& play = controls.play;
  if (!play.paused || ImGui::GetCurrentContext() == nullptr) return;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(std::min(io.DisplaySize.x * kWidthShare, kMaxWidth), 0.0f), ImGuiCond_Always);
  bool open = true;
  // A height of 0 fits the window to its content.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Mouse + Keyboard", &open, kFlags)) {
    int sensitivity = controls.settings.sensitivity;
    if (ImGui::SliderInt("Aim sensitivity", &sensitivity, kSensitivityMin, kSensitivityMax, "%d%%")) {
      // ImGui sliders also accept typed values, which can lie outside the slider's range.
      controls.settings.sensitivity = std::clamp(sensitivity, kSensitivityMin, kSensitivityMax);
      play.saveFailed = !controls.sensitivityFile.empty() &&
                        !save_sensitivity(controls.sensitivityFile, controls.settings.sensitivity);
    }
    if (play.saveFailed) ImGui::TextUnformatted("Sensitivity could not be saved.");
    if (ImGui::Button("Resume")) open = false;
  }
  // ImGui requires End even when Begin returned false.
  ImGui::End();
  if (!open) play.paused = false;
}

}  // namespace morvik::keyboard_mouse
