// The lobby room's cartridge section: the host's cartridge library, each entry with its file, the
// player's own game and battery save, and the library's notes.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/netplay/netplay_draw.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"

namespace {

// More entries than any library holds; a wild count stops here.
constexpr int kMostEntries = 256;

void wrapped(const char* text) {
  // TextUnformatted prints the text as it is, so a percent sign in a path or note isn't read as a
  // format. Wrap position 0 wraps at the right edge of the window.
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
}

// The player's game from the library and its battery save, or the library's own summary of them.
void own_game(LauncherModel* m, const TrelkLauncherCCartridgeLibrary* lib,
              const std::vector<std::pair<int, std::string>>& entries) {
  // A library that supplies summary replaces the whole picker: the early return skips both the
  // game combo and the save button, and a null summary draws as an empty line.
  if (lib->summary != nullptr) {
    ImGui::Spacing();
    ImGui::TextUnformatted(launcher_i18n_text("My game and save"));
    const char* summary = lib->summary(lib->context);
    wrapped(summary != nullptr ? summary : "");
    return;
  }
  // The selection is one-based, with 0 for no cartridge: the entry with index 2 is selected when
  // this is 3, and picking it calls select with 3.
  const int selected = lib->selected != nullptr ? lib->selected(lib->context) : 0;
  const char* preview = launcher_i18n_text("No cartridge");
  for (const auto& [index, name] : entries)
    if (index + 1 == selected) preview = name.c_str();
  if (ImGui::BeginCombo(launcher_i18n_text("My game"), preview)) {
    if (combo_entry(launcher_i18n_text("No cartridge"), selected == 0) && lib->select != nullptr)
      lib->select(lib->context, 0);
    for (const auto& [index, name] : entries) {
      // Two entries may carry the same name, so the index keeps their combo rows apart.
      ImGui::PushID(index);
      if (combo_entry(name.c_str(), selected == index + 1) && lib->select != nullptr)
        lib->select(lib->context, index + 1);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // A save belongs to a chosen cartridge, so without one the save path and button are left out.
  if (selected <= 0) return;
  const bool transfer_pak = lib->transfer_pak != 0;
  const char* save = lib->save_path != nullptr ? lib->save_path(lib->context) : nullptr;
  const bool has_save = save != nullptr && save[0] != '\0';
  if (transfer_pak) {
    ImGui::TextUnformatted(launcher_i18n_text("My Transfer Pak cartridge save"));
    wrapped(has_save ? save : launcher_i18n_text("Select your Game Boy cartridge's battery save"));
  } else {
    const std::string line =
        std::string(launcher_i18n_text("My save: ")) + (has_save ? save : launcher_i18n_text("Select a battery save"));
    wrapped(line.c_str());
  }
  if (ImGui::Button(launcher_i18n_text(transfer_pak ? "Select Transfer Pak save" : "Select my save"))) {
    ui_pick_file(
        m, launcher_i18n_text(transfer_pak ? "Select your Transfer Pak cartridge save" : "Select your battery save"),
        {"*.sav", "*.srm"}, launcher_i18n_text("Game Boy battery save"), [lib](const char* chosen) {
          if (chosen != nullptr && lib->set_save_path != nullptr) lib->set_save_path(lib->context, chosen);
        });
  }
}

}  // namespace

void draw_cartridge_library(LauncherModel* m, bool open) {
  const TrelkLauncherCCartridgeLibrary* lib = m != nullptr ? m->cartridges : nullptr;
  if (lib == nullptr) return;
  ImGui::PushID("room_cartridges");
  // With open set, the short circuit skips the header and the section always shows. A collapsed
  // header must still pop the ID pushed above.
  if (!open && !ImGui::CollapsingHeader(launcher_i18n_text("Cartridges"), ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::PopID();
    return;
  }
  // Covers the entries, the player's own game and the notes while the library is busy. The status
  // text comes after EndDisabled, so it isn't greyed out.
  ImGui::BeginDisabled(lib->busy != nullptr && lib->busy(lib->context) != 0);
  std::vector<std::pair<int, std::string>> entries;
  const int count = std::clamp(lib->entry_count, 0, kMostEntries);
  for (int i = 0; i < count && lib->entry != nullptr; ++i) {
    char name[96] = {};
    char path[4096] = {};
    int verified = 0;
    // An entry that answers 0 is skipped but the others keep their own index: if 1 is skipped, the
    // list holds 0 and 2, and own_game still selects the last one as 3.
    if (lib->entry(lib->context, i, name, sizeof name, path, sizeof path, &verified) == 0) continue;
    name[sizeof name - 1] = '\0';
    entries.emplace_back(i, name);
    // Each row has a button labelled "Browse", so the row index is what tells them apart.
    ImGui::PushID(i);
    const std::string line =
        std::string(name) + ": " + launcher_i18n_text(verified != 0 ? "Verified" : "Select cartridge");
    ImGui::TextUnformatted(line.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton(launcher_i18n_text("Browse"))) {
      // The callback copies i and the lib pointer, since the loop variable is gone once the row is
      // drawn. A null choice leaves the cartridge unchanged.
      ui_pick_file(m, name, {"*.gb", "*.gbc"}, launcher_i18n_text("Game Boy cartridge"), [lib, i](const char* chosen) {
        if (chosen != nullptr && lib->set_cartridge != nullptr) lib->set_cartridge(lib->context, i, chosen);
      });
    }
    ImGui::PopID();
  }
  own_game(m, lib, entries);
  wrapped(launcher_i18n_text("Cartridge saves are updated only when you disconnect."));
  if (lib->note != nullptr && lib->note[0] != '\0') wrapped(lib->note);
  ImGui::EndDisabled();
  if (lib->status_text != nullptr) {
    const char* status = lib->status_text(lib->context);
    if (status != nullptr && status[0] != '\0') wrapped(status);
  }
  ImGui::PopID();
}
