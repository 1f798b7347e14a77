// The Mods view: the presets row, the packages that could not be loaded, and the Features half with
// its toolbar, the grouped feature list and the selected feature's pane. Everything is read from the
// host's mod provider every frame; the page keeps its state in the model.
#include "launcher/screens/settings/pages/mods_page.hpp"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/theme/theme.hpp"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A fixed record field as text: it may fill its buffer with no terminator.
template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// A null colour keeps the current text colour. Text is drawn unformatted, so a percent sign in a
// provider's text shows as it is.
void coloured(const ZavColor* colour, const std::string& text, bool wrapped = false) {
  if (colour != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(*colour));
  // A wrap position of 0 wraps at the right edge of the window or child. Push and pop depend on
  // the same flag and must stay paired.
  if (wrapped) ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  if (wrapped) ImGui::PopTextWrapPos();
  if (colour != nullptr) ImGui::PopStyleColor();
}

// Passes a missing theme on as a null colour, which coloured accepts, so the page can also be
// drawn without a theme.
const ZavColor* colour(const LauncherTheme* theme, ZavColor LauncherTheme::* member) {
  return theme != nullptr ? &(theme->*member) : nullptr;
}

void small_space(const LauncherTheme* theme) { ImGui::Dummy(ImVec2(0, theme != nullptr ? theme->space_sm : 8.0f)); }

// Decides whether the Features half exists at all: a provider that can list features but not
// switch them gets the package view alone.
bool features_offered(const TrelkLauncherCModProvider* p) {
  return p != nullptr && p->feature_count != nullptr && p->feature_get != nullptr && p->feature_set_enabled != nullptr;
}

// Draws the switch, the warning and stability marks, and the selectable name on one line. Ticking
// the box and selecting the row are separate: the switch does not change which feature the detail
// pane shows.
void feature_row(LauncherModel* m, const LauncherTheme* theme, const ModFeatureListItem& row) {
  const TrelkLauncherCModFeature& f = row.feature;
  const std::string name = field(f.name), status = field(f.status_text), package_name = field(f.package_name);
  // Package id and feature id are both pushed, so features of the same id in two packages do not
  // share widget state. The two PopID calls at the end match them.
  ImGui::PushID(field(f.package_id).c_str());
  ImGui::PushID(field(f.id).c_str());
  bool on = f.enabled != 0;
  // The row holds a copy read for this frame, so the box shows the provider's answer, including a
  // refusal, once the list is read again.
  if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(m, f, on);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    // Names what a click would do, not the present state, followed by the description and, when
    // there is one, the status on a line of its own.
    const std::string tip = std::string(tr(f.enabled != 0 ? "Disable" : "Enable")) + " " + name + "\n" +
                            field(f.description) + (status.empty() ? "" : "\n") + status;
    focus_tooltip("%s", tip.c_str());
  }
  if (f.status_warning != 0) {
    ImGui::SameLine();
    coloured(colour(theme, &LauncherTheme::warn), "!");
    if (!status.empty() && ImGui::IsItemHovered()) focus_tooltip("%s", status.c_str());
  }
  // 1 is marked EXP and 2 DEV; other values get no mark.
  if (f.stability == 1 || f.stability == 2) {
    ImGui::SameLine();
    const bool experimental = f.stability == 1;
    coloured(colour(theme, experimental ? &LauncherTheme::warn : &LauncherTheme::accent2),
             experimental ? "EXP" : "DEV");
    if (ImGui::IsItemHovered())
      focus_tooltip("%s\n%s", experimental ? "EXPERIMENTAL" : "DEVELOPER",
                    experimental ? "Works, but has not been validated on this game. Expect rough edges, and "
                                   "turn it off if something looks wrong."
                                 : "A work-in-progress instrument rather than a player feature. Released builds "
                                   "do not include it -- you are seeing it because this is a local build.");
  }
  ImGui::SameLine();
  // row.index is the feature's index at the provider, not its place in the filtered list, so the
  // selection keeps its meaning while a search hides rows.
  const bool selected = row.index == m->mod_selected_feature;
  // The package's name under the feature's, as a note on it.
  const bool noted = !package_name.empty() && package_name != name;
  if (noted ? page_text::noted_selectable(name, package_name, "##row", selected, ImVec2(0, 44), theme)
            : page_text::verbatim_selectable(name, "##row", selected, 0, ImVec2(0, 44)))
    m->mod_selected_feature = row.index;
  ImGui::PopID();
  ImGui::PopID();
}

// Walks the rows in runs of equal group text. Groups A, A, B give the ranges 0 to 2 and 2 to 3,
// end excluded. Rows of one group must therefore be neighbours in the list, or its heading would
// appear twice.
void feature_list(LauncherModel* m, const LauncherTheme* theme, const ModFeatureList& list) {
  const bool searching = m->mod_search[0] != 0;
  std::size_t i = 0;
  while (i < list.rows.size()) {
    const std::string group = field(list.rows[i].feature.group);
    std::size_t end = i;
    while (end < list.rows.size() && field(list.rows[end].feature.group) == group) ++end;
    // The ID comes from the raw group text and not from the translated heading, so it does not
    // change with the language. Rows without a group use a fixed ID.
    ImGui::PushID(group.empty() ? "##general" : group.c_str());
    // Set for each header while a search is active, so that a match cannot stay hidden inside a
    // group the user has collapsed.
    if (searching) ImGui::SetNextItemOpen(true);
    const std::string heading = group.empty() ? std::string(tr("General")) : group;
    if (page_text::verbatim_header(heading, "##group", ImGuiTreeNodeFlags_DefaultOpen))
      for (std::size_t k = i; k < end; ++k) feature_row(m, theme, list.rows[k]);
    ImGui::PopID();
    i = end;
  }
  // list.listed tells a search without hits from a provider with nothing to show.
  if (list.rows.empty())
    coloured(colour(theme, &LauncherTheme::text_muted),
             tr(list.listed > 0 ? "No matching features." : "No mod features installed."));
}

}  // namespace

// The provider may name its own extension and type label; a null or empty one falls back to the
// built-in text. With ".vorsk" the button reads "Install .vorsk" and the picker's pattern becomes
// "*.vorsk".
void draw_mod_install_button(LauncherModel* m, const TrelkLauncherCModProvider* p) {
  const char* extension =
      p->package_extension != nullptr && p->package_extension[0] != 0 ? p->package_extension : ".vorsk";
  const char* type_label = p->package_type_label != nullptr && p->package_type_label[0] != 0
                               ? p->package_type_label
                               : "Ostrand mod package (.vorsk)";
  char label[96];
  std::snprintf(label, sizeof label, "%s %s", tr("Install"), extension);
  if (!ImGui::Button(label)) return;
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "*%s", extension);
  // The callback takes the provider from the model again and repeats the checks, because it may
  // run well after this frame, when the provider may have changed.
  ui_pick_file(m, tr("Install Mod Package"), {pattern}, type_label, [m](const char* path) {
    // A cancelled picker changes nothing.
    const TrelkLauncherCModProvider* provider = m->mod_provider;
    if (path == nullptr || provider == nullptr || provider->package_install == nullptr) return;
    if (provider->package_install(provider->context, path) != 0)
      std::snprintf(m->mod_note, sizeof m->mod_note, "%s", tr("Package installed. Changes apply when you press PLAY."));
    else
      mod_note_error(m);
  });
}

// Switches one feature through the provider. The conditions run left to right and the provider
// call comes last, so it is reached only with a provider, a model that allows mods to be opened
// and a listed feature.
void change_mod_feature(LauncherModel* m, const TrelkLauncherCModFeature& feature, bool enable) {
  if (m == nullptr) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const bool ok = p != nullptr && p->feature_set_enabled != nullptr && launcher_model_can_open_mods(m) &&
                  launcher_mod_feature_listed(p, &feature) &&
                  p->feature_set_enabled(p->context, field(feature.package_id).c_str(), field(feature.id).c_str(),
                                         enable ? 1 : 0) != 0;
  // The failed checks and a refusal by the provider share this one error path.
  if (!ok) mod_note_error(m);
  // Only after a successful switch on: asks for required files still unset, starting at resource
  // 0. Switching off asks for nothing.
  if (ok && enable) prompt_missing_mod_resources(m, field(feature.package_id).c_str(), field(feature.id).c_str(), 0);
  mod_bios_recheck(m);
}

// Reads the provider without a null check; draw_mods returns before this call when there is none.
void draw_mod_presets(LauncherModel* m, const LauncherTheme* theme) {
  const int n = launcher_model_preset_count(m);
  if (n == 0) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // The provider works the current preset out from the settings. The result may be null, and the
  // comparisons below test for that.
  const char* current = p->preset_current(p->context, &m->settings);
  // "Custom" stays as the preview when there is no current preset or its id matches none of those
  // read.
  TrelkLauncherCModPreset shown{};
  std::snprintf(shown.label, sizeof shown.label, "%s", "Custom");
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCModPreset preset{};
    if (launcher_model_preset_get(m, i, &preset) && current != nullptr && field(preset.id) == current) shown = preset;
  }
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(tr("Preset"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(280);
  if (ImGui::BeginCombo("##mod_preset", "", page_text::kVerbatimPreview)) {
    for (int i = 0; i < n; ++i) {
      TrelkLauncherCModPreset preset{};
      if (!launcher_model_preset_get(m, i, &preset)) continue;
      const std::string id = field(preset.id), description = field(preset.description);
      ImGui::PushID(i);
      if (page_text::verbatim_combo_entry(field(preset.label), "##preset", current != nullptr && id == current))
        launcher_model_apply_preset(m, id.c_str());
      if (!description.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        focus_tooltip("%s", description.c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // Fills the empty preview the combo was begun with, whether the combo is open or not, so it must
  // directly follow it.
  page_text::verbatim_preview(field(shown.label));
  coloured(colour(theme, &LauncherTheme::text_muted), tr("Individual options remain editable."));
  small_space(theme);
}

void draw_mod_catalog_diagnostics(LauncherModel* m, const LauncherTheme* theme) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->catalog_diagnostic_count == nullptr || p->catalog_diagnostic_get == nullptr) return;
  const int n = p->catalog_diagnostic_count(p->context);
  if (n < 1) return;
  char heading[128];
  std::snprintf(heading, sizeof heading,
                n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded", n);
  // The count is part of the header's ID, as ImGui hashes the text before ## too. When the number
  // changes, the header counts as a new one and starts open.
  if (ImGui::CollapsingHeader((std::string(heading) + "##catalog").c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
    coloured(colour(theme, &LauncherTheme::text_muted),
             tr("These are not installed. Fix the manifest and restart, or run: vorsk validate <path>"), true);
    for (int i = 0; i < n; ++i) {
      TrelkLauncherCModDiagnostic entry{};
      // An entry that cannot be read is skipped, so fewer lines than the heading's count may
      // appear.
      if (p->catalog_diagnostic_get(p->context, i, &entry) == 0) continue;
      coloured(colour(theme, &LauncherTheme::warn), field(entry.message), true);
      const std::string resource = field(entry.resource);
      if (!resource.empty()) coloured(nullptr, resource, true);
    }
    small_space(theme);
  }
  ImGui::Separator();
  small_space(theme);
}

// Order matters here: the search box is drawn first, then the list is built from its text, then
// the rows may change the selection, and the detail pane reads the result, all within one frame.
void draw_mod_features(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || m->job_busy) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (!features_offered(p)) return;
  const bool ps2 = is_ps2_host(m);
  // The install button brings no SameLine of its own, so both are skipped together and Disable all
  // then starts the row.
  if (!ps2 && p->package_install != nullptr) {
    draw_mod_install_button(m, p);
    ImGui::SameLine();
  }
  if (ImGui::Button(tr("Disable all"))) mod_disable_all(m);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    focus_tooltip("%s", tr(ps2 ? "Disable every mod feature" : "Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", tr(ps2 ? "Search mods..." : "Search features, groups, packages..."),
                           m->mod_search, sizeof m->mod_search);
  if (m->mod_note[0] != 0) coloured(colour(theme, &LauncherTheme::warn), field(m->mod_note), true);
  small_space(theme);

  // Kept between frames only for its storage: the rows are read again every frame.
  static ModFeatureList list;
  // The selected index goes in by address, so the call can change it; code that needs the
  // selection has to come after this.
  mod_feature_list(p, m->mod_search, launcher_mod_feature_listed, &m->mod_selected_feature, &list);
  if (ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened))
    feature_list(m, theme, list);
  // Called whatever BeginChild returned, as ImGui requires for child windows.
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened)) {
    TrelkLauncherCModFeature selected{};
    // The feature is read again by index instead of being taken from the rows, so the pane keeps
    // showing the selected one when the search filters it out. With nothing listed the provider is
    // not asked.
    if (list.listed > 0 && p->feature_get(p->context, m->mod_selected_feature, &selected) != 0)
      draw_mod_feature_detail(m, theme, m->mod_selected_feature, selected);
    else
      coloured(colour(theme, &LauncherTheme::text_muted), tr("Install or select a feature to configure it."));
  }
  ImGui::EndChild();
}

// Chooses the halves to draw. The ROM patch part depends on its own flag and appears even without
// a mod provider; presets and load failures come above either half.
void draw_mods(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr) {
    if (m->cap_rom_patch) draw_rom_patch(m, theme);
    return;
  }
  if (m->cap_rom_patch) {
    draw_rom_patch(m, theme);
    ImGui::Dummy(ImVec2(0, 8));
  }
  draw_mod_presets(m, theme);
  draw_mod_catalog_diagnostics(m, theme);
  if (!features_offered(p)) {
    // The tab is set even though no tab buttons are drawn, so the model's state agrees with the
    // half on screen.
    m->mod_tab = 1;
    draw_mod_packages(m, theme);
    return;
  }
  if (is_ps2_host(m)) {
    // This host gets the Features half alone, so a tab value of 1 left in the model is
    // overwritten.
    m->mod_tab = 0;
    draw_mod_features(m, theme);
    return;
  }
  // 0 means Features and any other value means packages, so exactly one of the two buttons is
  // marked.
  if (ImGui::RadioButton(tr("Features"), m->mod_tab == 0)) m->mod_tab = 0;
  ImGui::SameLine();
  if (ImGui::RadioButton(tr("Installed packages"), m->mod_tab != 0)) m->mod_tab = 1;
  ImGui::Dummy(ImVec2(0, 4));
  if (m->mod_tab == 0)
    draw_mod_features(m, theme);
  else
    draw_mod_packages(m, theme);
}
