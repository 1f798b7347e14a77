// The system panel's key-first body, the system media key block, the help marker and the system media
// picker, which the game panel shares.
#include <imgui.h>

#include <functional>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "launcher/screens/widgets/pickers.hpp"

namespace {

using namespace launcher_game_draw;
namespace sm = launcher_system_media;

const LauncherTheme& theme_or_default(const LauncherTheme* theme) {
  static const LauncherTheme fallback{};
  return theme != nullptr ? *theme : fallback;
}

// A pick request for one of the system section's pickers, answered with a non-null path only.
void pick(LauncherModel* m, const sm::PickText& text, std::function<void(LauncherModel*, const char*)> chosen) {
  PickRequest request;
  request.mode = text.mode;
  request.title = text.title;
  request.filters = text.filters;
  request.filter_label = text.filter_label;
  request.on_pick = [m, chosen = std::move(chosen)](const char* path) {
    if (path != nullptr) chosen(m, path);
  };
  ui_pick(m, request);
}

}  // namespace

void media_help(const char* help) {
  ImGui::SameLine();
  // A text-like item rather than plain text, so that the pointer and the keyboard can both reach it; the
  // help text tells the markers of one window apart.
  const std::string label = std::string("(?)##") + (help != nullptr ? help : "");
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImVec4(0, 0, 0, 0));
  ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_None, ImGui::CalcTextSize("(?)"));
  ImGui::PopStyleColor(4);
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled) ||
                       ImGui::IsItemFocused();
  if (hovered && help != nullptr && help[0] != '\0') {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
    ImGui::TextUnformatted(help);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void draw_system_media_keys(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || !sm::key_block_shown(*m)) return;
  const LauncherTheme& th = theme_or_default(theme);
  const bool required = m->media_key_required;
  if (!required && !ImGui::TreeNode(sm::key_heading(*m))) return;
  ImGui::PushID("system_media_keys");
  coloured(th.accent, sm::key_heading(*m));
  media_help(sm::key_help(*m));

  const std::string name = sm::key_file_text(*m);
  const bool has_path = m->media_key_path[0] != '\0';
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(name.c_str());
  ImGui::PopTextWrapPos();
  if (has_path && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    ImGui::SetTooltip("%.*s", static_cast<int>(m->media_key_path_size), m->media_key_path);
  }

  if (ImGui::Button(sm::key_button(*m))) {
    pick(m, sm::key_picker(*m),
         [](LauncherModel* model, const char* path) { launcher_model_set_system_media_key_path(model, path); });
  }
  if (has_path) {
    ImGui::SameLine();
    if (ImGui::Button("Clear")) launcher_model_set_system_media_key_path(m, "");
  }
  if (required) {
    ImGui::SameLine();
    if (m->media_key_present) {
      coloured(th.good, "Ready");
    } else {
      coloured(th.warn, "Required");
    }
  }
  if (m->media_key_error[0] != '\0') {
    coloured(th.warn, "File rejected");
    media_help(m->media_key_error);
  }
  ImGui::PopID();
  if (!required) ImGui::TreePop();
}

void request_system_media(LauncherModel* m, bool folder, bool system_backup) {
  if (m == nullptr) return;
  pick(m, sm::media_picker(*m, folder, system_backup),
       [](LauncherModel* model, const char* path) { launcher_model_start_prepare_disc(model, path); });
}

void draw_system_controls(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || !m->media_key_required) return;
  const LauncherTheme& th = theme_or_default(theme);
  const bool locked = m->job_busy || m->in_game;
  if (locked) ImGui::BeginDisabled();
  draw_system_media_keys(m, theme);
  if (m->advanced_flag != nullptr) {
    spacer(12.0f);
    bool on = *m->advanced_flag != 0;
    if (ImGui::Checkbox("Show original system options", &on)) sm::set_system_options(m, on);
    media_help(
        "Show the original system-data import controls and file details. This is optional; a standalone game "
        "needs only its WAD and common key.");
    if (m->advanced_save_failed) coloured(th.warn, "This setting could not be saved.");
  }
  if (locked) ImGui::EndDisabled();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (ImGui::BeginChild("system", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY)) {
    draw_system_controls(m, theme);
  }
  ImGui::EndChild();
}
