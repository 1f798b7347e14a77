// The DISPLAY section's Shader row: the presets found below the launcher's shader folder, any file
// picked with a dialog, or none; and the Folder button that opens the shader folder.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/shader_presets.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"
#include "platform/path_text.hpp"

namespace fs = std::filesystem;

// Draws the settings row that chooses a shader, and keeps the list of presets behind it. Each draw
// rescans the shader folder into this shared list, then compares its entries with the path stored
// in the model to find the name to preview. The combo, Browse and Clear change that path through
// launcher_model calls, while Folder creates the shader directory if needed and opens it.
std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Resolved once, on the first call, and kept for the whole run. The path is never deleted, so the
// returned reference stays valid even during static destruction.
const fs::path& shader_root() {
  static std::once_flag once;
  static fs::path* root = nullptr;
  std::call_once(once, [] { root = new fs::path(sablon::platform::path_from_utf8(asset("assets/shaders"))); });
  return *root;
}

std::string resolve_below_assets(const char* relative) { return asset(relative); }

bool preset_matches(const ShaderPresetEntry& preset, const char* stored) {
  return shader_path_matches(preset.path, stored, resolve_below_assets);
}

// Presets are stored below "assets/shaders" for the consoles whose runs look there.
bool asset_base(const LauncherModel* m) {
  // The null checks must come first, since building a std::string from a null pointer is
  // undefined. Both comparisons are exact and case-sensitive.
  const bool nes = m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
                   std::string(m->system_profile->console_id) == "nes";
  return nes || (m->console_name != nullptr && std::string(m->console_name) == "SUPER NINTENDO");
}

void open_shader_folder() {
  std::error_code ec;
  // The error_code overloads report a failure through ec instead of throwing out of the UI frame.
  fs::create_directories(shader_root(), ec);
  SDL_OpenURL(launcher_directory_path_url(fs::absolute(shader_root(), ec)).c_str());
}

}  // namespace

void refresh_shader_presets() { scan_shader_presets(shader_root(), &g_shader_presets); }

void draw_shader_row(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || !m->cap_shader) return;
  const char* stored = m->settings.shader;
  const bool has_path = stored[0] != '\0';
  row_label("Shader", theme);
  refresh_shader_presets();
  std::string preview = tr(has_path ? "Custom" : "None");
  // The first match wins; with no match the preview stays "Custom" for a stored path, or "None"
  // for an empty one.
  for (const ShaderPresetEntry& preset : g_shader_presets) {
    if (!preset_matches(preset, stored)) continue;
    preview = preset.name;
    break;
  }
  const bool custom = has_path && preview == tr("Custom");
  const float small = theme != nullptr ? theme->space_sm : 8.0f;
  // Leaves room for the three buttons and the gaps between them: with 500 available and gaps of 8,
  // the combo gets 500 - 214 - 24 = 262. With 300 available the result would be 62, so the minimum
  // of 120 applies.
  ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * small));
  if (ImGui::BeginCombo("##shader", "", page_text::kVerbatimPreview)) {
    refresh_shader_presets();
    if (combo_entry(tr("None"), !has_path)) launcher_model_clear_shader_path(m);
    for (std::size_t k = 0; k < g_shader_presets.size(); ++k) {
      const ShaderPresetEntry& preset = g_shader_presets[k];
      // Presets may share a name: each entry has its own id.
      ImGui::PushID(static_cast<int>(k));
      if (page_text::verbatim_combo_entry(preset.name, "##preset", preset_matches(preset, stored))) {
        const std::string path = shader_preset_stored_path(preset.path, asset_base(m), shader_root());
        launcher_model_set_shader_path(m, path.c_str());
      }
      // Tests the last item drawn, so it has to stay directly after the entry.
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", preset.path.c_str());
      ImGui::PopID();
    }
    // A stored path that matches no preset is listed as selected but disabled: it shows the
    // current state and cannot be clicked.
    if (custom) {
      ImGui::BeginDisabled();
      combo_entry((std::string(tr("Custom")) + "##stored").c_str(), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  }
  page_text::verbatim_preview(preview);
  if (has_path && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", stored);
  ImGui::SameLine(0, small);
  if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
    ui_pick_file(m, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)", [m](const char* path) {
      // A null path leaves the stored shader unchanged. The callback holds the raw model pointer,
      // so the model must still exist when it runs.
      if (path != nullptr) launcher_model_set_shader_path(m, path);
    });
  ImGui::SameLine(0, small);
  if (ImGui::Button(tr("Folder"), ImVec2(72, 30))) open_shader_folder();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    focus_tooltip("%s", tr("Open assets/shaders to add presets."));
  ImGui::SameLine(0, small);
  // BeginDisabled needs its EndDisabled even when passed false. Since has_path was read before the
  // combo, a choice made there affects this button from the next frame.
  ImGui::BeginDisabled(!has_path);
  if (ImGui::Button(tr("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(m);
  ImGui::EndDisabled();
}
