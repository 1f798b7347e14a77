// The game panel's downloadable-content block and its picker.
#include <imgui.h>

#include <string>
#include <vector>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/dlc_selection.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/widgets/item_hooks.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/shell/assets.hpp"
#include "platform/path_text.hpp"

using namespace launcher_game_draw;

namespace {
// Null passes through, so a button without a tooltip can hand its text on: tooltip() draws nothing
// for null.
const char* tr(const char* text) { return text != nullptr ? launcher_i18n_text(text) : nullptr; }
}  // namespace

void request_dlc_picker(LauncherModel* m) {
  if (!launcher_dlc::picker_allowed(m)) return;
  launcher_dlc::PickText pick = launcher_dlc::picker(*m);
  PickRequest request;
  request.mode = kPickManyFiles;
  request.title = pick.title;
  // Copied here because the patterns are moved out of pick further down; taking them after that
  // move would leave the request without filters.
  request.filters = pick.filters;
  request.filter_label = pick.filter_label;
  request.start_path = pick.start_path;
  request.allow_folder = true;
  // The completion keeps its own copy of the patterns: the request is gone by the time it runs.
  std::vector<std::string> filters = std::move(pick.filters);
  // Runs after this function has returned. It holds m as a plain pointer, so the model has to
  // outlive the open picker.
  request.on_pick_many = [m, filters = std::move(filters)](std::vector<std::string> chosen) {
    // The inner function refers to the patterns kept in the closure, so it is good for the length
    // of this call and must not be stored.
    launcher_dlc::complete(m, chosen, [&filters](const char* name) {
      // Names are UTF-8 text and become a platform path before they are matched.
      return picker_matches(sablon::platform::path_from_utf8(name), filters);
    });
  };
  ui_pick(m, request);
}

void draw_dlc_import(LauncherModel* m, const LauncherTheme* theme, float button_width) {
  if (m == nullptr || theme == nullptr) return;
  // Keeps the block's widget ids apart from the rest of the panel; the early return above comes
  // first so that push and pop stay paired.
  ImGui::PushID("dlc_import");
  spacer(12.0f);
  // The heading and the packs chosen label the block's button.
  launcher_frame_items_label_from(ImGui::GetCursorScreenPos().y);
  coloured(theme->accent, tr("DLC"));
  media_help(
      tr("Optional downloadable content. Features included in these packs will be missing without them. Select one "
         "or more DLC files, or a folder containing them."));

  const std::string summary = launcher_dlc::summary(*m);
  if (!summary.empty()) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(summary.c_str());
    ImGui::PopTextWrapPos();
    tooltip(launcher_dlc::summary_tooltip(*m));
  }

  const launcher_dlc::AddButton add = launcher_dlc::add_button(*m);
  ImGui::BeginDisabled(!add.enabled);
  if (ImGui::Button(tr("Add DLC packs..."), ImVec2(button_width, 34))) request_dlc_picker(m);
  ImGui::EndDisabled();
  // Follows EndDisabled but still belongs to the button, the last item, and shows on a disabled
  // one too, which is where the reason is needed.
  tooltip(tr(add.tooltip));
  launcher_frame_items_label_end();

  if (m->dlc_failed) {
    coloured(theme->warn, tr("Some files could not be added"));
    tooltip(launcher_dlc::failure_tooltip(*m));
  }
  ImGui::PopID();
}
