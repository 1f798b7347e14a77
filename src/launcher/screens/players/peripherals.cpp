// The host's attachable peripherals under the controller panel: what each row has attached, and for an
// image-backed choice its storage image, the read-only switch and the eject button. Every change goes to
// the host at once; a refusal stays on the row as its error.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/path_text.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Draws one row per host peripheral inside a bordered child window and sends changes to the host
// through launcher_model_set_peripheral. A row never edits its own configuration: it copies it,
// changes the copy and hands that over. A choice that needs an image but has no path yet goes
// through request_peripheral_image, whose callback sends the configuration once a file is picked.
// Errors, whether from the host or from a path too long to store, are shown from the row's error
// field.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The host's choice may lie outside the list, so the range is tested before indexing; such a
// choice needs no image.
bool needs_image(const TrelkLauncherCPeripheralRow& row, int choice) {
  return choice >= 0 && choice < row.choice_count && row.choices[choice].needs_image != 0;
}

void draw_row(LauncherModel* m, const LauncherTheme& theme, int index) {
  TrelkLauncherCPeripheralRow& row = m->peripherals[index];
  // With a media label the name shares the combo's line at a fixed offset; otherwise it stands on
  // a line of its own.
  const bool one_line = m->media_label != nullptr;
  // Every row uses the same widget names, such as "##kind", so the index keeps their ids apart.
  ImGui::PushID(index);
  ImGui::Separator();
  const char* name = row.name != nullptr ? row.name : "Device";
  if (one_line) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(name));
    ImGui::SameLine(64);
  } else {
    ImGui::TextUnformatted(tr(name));
  }
  // An out-of-range choice shows entry 0: with three choices, a stored 5 displays the first. This
  // relies on draw_peripherals skipping rows without choices.
  const int current = row.config.choice >= 0 && row.config.choice < row.choice_count ? row.config.choice : 0;
  const char* shown = row.choices[current].label != nullptr ? row.choices[current].label : "";
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (begin_combo("##kind", tr(shown))) {
    for (int j = 0; j < row.choice_count; ++j) {
      const char* label = row.choices[j].label != nullptr ? row.choices[j].label : "";
      ImGui::PushID(j);
      if (combo_entry(tr(label), j == row.config.choice)) {
        TrelkLauncherCPeripheralConfig next = row.config;
        next.choice = j;
        // A choice without an image drops the path. Moving from one image-backed choice to another
        // keeps the path and is sent at once; only a missing path asks for a file.
        if (!needs_image(row, j)) {
          next.path[0] = '\0';
          launcher_model_set_peripheral(m, index, &next);
        } else if (next.path[0] != '\0') {
          launcher_model_set_peripheral(m, index, &next);
        } else {
          // A newly mounted image starts read-only. Nothing is sent until a file is picked, so
          // cancelling leaves the row as it was.
          next.read_only = 1;
          request_peripheral_image(m, index, next);
        }
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (needs_image(row, row.config.choice)) {
    ImGui::TextWrapped("%s", path_file_part(row.config.path));
    bool read_only = row.config.read_only != 0;
    if (ImGui::Checkbox(tr("Read only"), &read_only)) {
      TrelkLauncherCPeripheralConfig next = row.config;
      next.read_only = read_only ? 1 : 0;
      launcher_model_set_peripheral(m, index, &next);
    }
    // Passing the whole configuration keeps the choice and the read-only switch, and the dialog
    // starts from the current image's path.
    if (ImGui::Button(tr("Change image..."))) request_peripheral_image(m, index, row.config);
    ImGui::SameLine();
    if (ImGui::Button(tr("Eject"))) {
      TrelkLauncherCPeripheralConfig next = row.config;
      // Ejecting selects entry 0 and clears the path, so choosing an image-backed entry later asks
      // for a file again.
      next.choice = 0;
      next.path[0] = '\0';
      launcher_model_set_peripheral(m, index, &next);
    }
  }
  // Host texts are bounded by their fields, whatever the host wrote into them.
  const std::string note(row.note, strnlen(row.note, sizeof row.note));
  const std::string error(row.error, strnlen(row.error, sizeof row.error));
  // In the one-line layout the note shows only for a choice other than 0, and not when it merely
  // says that the device connects at launch.
  if (!note.empty() &&
      (!one_line || (row.config.choice != 0 && note.find("connects at launch") == std::string::npos))) {
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.text_muted));
    ImGui::TextWrapped("%s", note.c_str());
    ImGui::PopStyleColor();
  }
  if (!error.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, vec(theme.warn));
    ImGui::TextWrapped("%s", error.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::PopID();
}

}  // namespace

void request_peripheral_image(LauncherModel* m, int row, TrelkLauncherCPeripheralConfig config) {
  if (m == nullptr || row < 0 || row >= m->peripheral_count) return;
  PickRequest request;
  request.mode = kPickOpenFile;
  request.title = "Mount storage image";
  request.filters = {"*.img", "*.raw", "*.bin", "*.sd"};
  request.filter_label = "Raw storage image (.img, .raw, .bin, .sd)";
  request.start_path.assign(config.path, strnlen(config.path, sizeof config.path));
  // The configuration is captured by value because the callback may run after this function has
  // returned; it is mutable since the path is written into the copy. The row is looked up again by
  // index when the file arrives.
  request.on_pick = [m, row, config](const char* path) mutable {
    if (path == nullptr) return;
    TrelkLauncherCPeripheralRow& target = m->peripherals[row];
    // The comparison counts the terminator, so a path must be shorter than the field. A longer one
    // is refused rather than cut, since a cut path would name another file.
    if (std::strlen(path) >= sizeof config.path) {
      std::snprintf(target.error, sizeof target.error, "%s", "The image path is too long.");
      return;
    }
    std::snprintf(config.path, sizeof config.path, "%s", path);
    launcher_model_set_peripheral(m, row, &config);
  };
  ui_pick(m, request);
}

void draw_peripherals(LauncherModel* m, const LauncherTheme* theme) {
  // Without rows or the host's attach callback, not even the heading is drawn.
  if (m == nullptr || theme == nullptr || m->peripherals == nullptr || m->peripheral_attach == nullptr ||
      m->peripheral_count < 1)
    return;
  ImGui::Dummy(ImVec2(0, theme->space_md));
  if (ImGui::BeginChild("peripherals", ImVec2(0, 0),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    ImGui::TextColored(vec(theme->accent), "%s",
                       tr(m->peripheral_heading != nullptr ? m->peripheral_heading : "Peripherals"));
    for (int i = 0; i < m->peripheral_count; ++i) {
      const TrelkLauncherCPeripheralRow& row = m->peripherals[i];
      // draw_row indexes the choices without testing for an empty list, so such rows must be
      // skipped here.
      if (row.choices != nullptr && row.choice_count > 0) draw_row(m, *theme, i);
    }
  }
  // ImGui requires EndChild even when BeginChild returned false, so it stands outside the block.
  ImGui::EndChild();
}
