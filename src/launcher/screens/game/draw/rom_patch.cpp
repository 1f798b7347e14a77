// The ROM patch block of the mods page: a switch, the patch file's choice and its clearing, the host's note
// and the status of the last patch.
#include <imgui.h>

#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"

using namespace launcher_game_draw;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

void body(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(tr("ROM PATCH"));
  const float row_width = ImGui::GetContentRegionAvail().x;
  // The checkbox edits this local copy, and the model changes only through the toggle call. The
  // next frame reads the setting again, so the box shows what the model really holds.
  bool on = m->settings.rom_patch_enabled != 0;
  if (ImGui::Checkbox(tr("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
  // The two buttons end the row, whatever the caption's length.
  const float after_box = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x;
  // The 95 and 70 wide buttons and the 8 between them take 173, so a row 400 wide starts them at
  // 227. If a long translated caption ends beyond that, its end is used instead and the buttons do
  // not cover it.
  ImGui::SameLine(std::max(after_box, row_width - 95.0f - 70.0f - 8.0f));
  if (ImGui::Button(tr("Browse..."), ImVec2(95, 28))) {
    // The callback uses the model when the choice arrives, so the model must still exist then. A
    // null path keeps the present patch.
    ui_pick_file(m, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches", [m](const char* path) {
      if (path != nullptr) launcher_model_set_rom_patch(m, path);
    });
  }
  ImGui::SameLine(0, 8);
  const char* path = m->settings.rom_patch_path;
  const bool chosen = path[0] != '\0';
  ImGui::BeginDisabled(!chosen);
  if (ImGui::Button(tr("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
  ImGui::EndDisabled();
  char shown[384];
  // The path is shortened to the width left in the row, so the tooltip below carries the whole of
  // it.
  elide_left(chosen ? path : tr("No patch selected"), ImGui::GetContentRegionAvail().x, shown, sizeof shown);
  coloured(th.text_muted, shown);
  if (chosen) tooltip(path);
  if (m->rom_patch_note != nullptr && m->rom_patch_note[0] != '\0') wrapped(th.text, m->rom_patch_note);
  if (m->rom_patch_status[0] != '\0') coloured(th.accent, m->rom_patch_status);
}

}  // namespace

void draw_rom_patch(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr || !m->cap_rom_patch) return;
  if (ImGui::BeginChild("##rom_patch", ImVec2(0, 170), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened))
    body(m, *theme);
  // EndChild is due even when BeginChild returns false, unlike EndPopup, so it stays outside the
  // condition.
  ImGui::EndChild();
}
