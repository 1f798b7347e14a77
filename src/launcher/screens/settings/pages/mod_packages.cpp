// The "Installed packages" half of the Mods view: the list of the provider's packages with the search
// it shares with the feature list, and the selected package's pane with its author, source, licence,
// switch, version rollback, removal and options. Read again from the provider every frame.
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/theme/theme.hpp"

namespace {

using namespace page_text;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Needs the setter as well as the two readers. When true, switching is done per feature, so the
// package list leaves out its enabled mark and the detail pane its Enabled box and options.
bool features_mode(const TrelkLauncherCModProvider* p) {
  return p->feature_count != nullptr && p->feature_get != nullptr && p->feature_set_enabled != nullptr;
}

// A package the list may show: read, listed and not one of the settings page's packages.
bool read_package(const TrelkLauncherCModProvider* p, int index, TrelkLauncherCModPackage* out) {
  *out = {};
  // The detail pane passes the stored selection here too, so an answer of 0 also covers an index
  // that no longer names a package.
  if (p->package_get(p->context, index, out) == 0) return false;
  const std::string id = field(out->id);
  return launcher_mod_package_listed(p, id.c_str()) && launcher_settings_group(id.c_str()) == nullptr;
}

// Draws the rows and repairs the selection in one pass. Indices are the provider's, not row
// positions. With package 0 hidden, 1 and 2 listed and 0 selected, the loop leaves fallback at 1
// and selected_listed false, so the selection becomes 1.
void package_list(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCModProvider* p, bool features) {
  const int n = p->package_count(p->context);
  int fallback = -1;
  bool selected_listed = false, shown = false;
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCModPackage package;
    if (!read_package(p, i, &package)) continue;
    // Both this and the selection test come before the search filter, so typing a search that
    // hides the selected package does not move the selection.
    if (fallback < 0) fallback = i;
    if (i == m->mod_selected_package) selected_listed = true;
    if (!mod_text_matches(m->mod_search, package)) continue;
    shown = true;
    std::string text = field(package.name) + "\n" + field(package.version);
    if (!features) text += std::string("  ") + tr(package.enabled != 0 ? "[enabled]" : "[disabled]");
    // The rows share the label "##package"; the index pushed here is what tells them apart for
    // ImGui.
    ImGui::PushID(i);
    if (verbatim_selectable(text, "##package", i == m->mod_selected_package, 0, ImVec2(0, 52)))
      m->mod_selected_package = i;
    if (package.has_warning != 0) coloured(theme, &LauncherTheme::warn, field(package.warning), true);
    ImGui::PopID();
  }
  if (!shown) coloured(theme, &LauncherTheme::text_muted, tr("No matching packages."));
  // Runs after the loop, because only then is it known that no listed package held the selection.
  // With nothing listed, fallback is still -1 and the selection stays as it was.
  if (!selected_listed && fallback >= 0) m->mod_selected_package = fallback;
}

// The context handed through the choice combo's void pointer. It borrows its pointers, so the
// strings behind them must outlive the editor call that uses it.
struct PackageChoices {
  const TrelkLauncherCModProvider* provider;
  const char* package_id;
  const char* option_id;
};

bool package_choice(const void* context, int index, TrelkLauncherCModChoice* out) {
  const auto* c = static_cast<const PackageChoices*>(context);
  *out = {};
  // A provider without choice support gives false for each index, the same answer as a failed
  // read, and the record stays zeroed.
  return c->provider->package_choice_get != nullptr &&
         c->provider->package_choice_get(c->provider->context, c->package_id, c->option_id, index, out) != 0;
}

// Draws the package's options in provider order, filtered by the same search text as the list, and
// stores a value in the frame in which its editor reports a change.
void package_options(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCModProvider* p,
                     const TrelkLauncherCModPackage& package) {
  if (p->package_option_get == nullptr) return;
  const std::string package_id = field(package.id);
  bool any_shown = false;
  std::string last_section;
  for (int k = 0; k < package.option_count; ++k) {
    TrelkLauncherCModOption o{};
    if (p->package_option_get(p->context, package_id.c_str(), k, &o) == 0) continue;
    if (m->mod_search[0] != 0) {
      // The matcher takes a package, so a copy carries the option's label as name and its
      // description and section as description. Whatever else the matcher reads still comes from
      // the package itself.
      TrelkLauncherCModPackage probe = package;
      put(probe.name, field(o.label));
      put(probe.description, field(o.description) + " " + field(o.section));
      if (!mod_text_matches(m->mod_search, probe)) continue;
    }
    const std::string section = field(o.section);
    // A heading appears when the section differs from that of the last option drawn: sections "",
    // "Video", "Video", "" give General, Video, General. any_shown is needed because last_section
    // starts empty and would otherwise swallow the heading of a first option without a section.
    if (!any_shown || section != last_section) {
      small_space(theme);
      coloured(theme, &LauncherTheme::accent, section.empty() ? tr("General") : section);
      ImGui::Separator();
    }
    any_shown = true;
    last_section = section;
    const std::string option_id = field(o.id);
    // Index and id are both pushed, so two options with the same id still get separate widget
    // state. Each needs its own PopID below.
    ImGui::PushID(k);
    ImGui::PushID(option_id.c_str());
    // Points into package_id and option_id, which live until the end of this pass, long enough for
    // the editor call below.
    const PackageChoices choices{p, package_id.c_str(), option_id.c_str()};
    char value[128];
    const bool changed = draw_mod_option_editor(m, package_id.c_str(), "", o, value, {package_choice, &choices}, false);
    if (changed) mod_package_option_store(m, package_id.c_str(), o, value);
    ImGui::PopID();
    ImGui::PopID();
  }
}

// Shown only when there is something to switch to: with one version or none it returns before
// SameLine, so the row's layout is not disturbed.
void version_combo(LauncherModel* m, const TrelkLauncherCModProvider* p, const TrelkLauncherCModPackage& package) {
  if (p->package_version_count == nullptr || p->package_version_get == nullptr || p->package_select_version == nullptr)
    return;
  const std::string id = field(package.id);
  const int count = p->package_version_count(p->context, id.c_str());
  if (count <= 1) return;
  ImGui::SameLine();
  ImGui::SetNextItemWidth(170);
  if (ImGui::BeginCombo("##version", "", kVerbatimPreview)) {
    for (int k = 0; k < count; ++k) {
      TrelkLauncherCModVersion version{};
      if (p->package_version_get(p->context, id.c_str(), k, &version) == 0) continue;
      ImGui::PushID(k);
      // The provider is called only in the frame an entry is picked, thanks to the short circuit,
      // and a return of 0 there puts the error in the note.
      if (verbatim_combo_entry(field(version.text), "##version", version.current != 0) &&
          p->package_select_version(p->context, id.c_str(), &version) == 0)
        mod_note_error(m);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // The combo was begun with an empty preview, so the current version is drawn here. It stands
  // outside the if because the preview is needed while the combo is closed too.
  verbatim_preview(field(package.version));
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    focus_tooltip("%s", tr("Select an installed version (rollback)"));
}

void remove_button(LauncherModel* m, const TrelkLauncherCModProvider* p, const TrelkLauncherCModPackage& package) {
  if (package.removable == 0) return;
  ImGui::SameLine();
  // The popup's name is its ID and must be the same string here and in BeginPopupModal, under the
  // same ID stack. That is why it does not go through tr.
  if (ImGui::Button(tr("Remove"))) ImGui::OpenPopup("Remove mod package?");
  centre_next_dialog("Remove mod package?");
  // False while the dialog is closed, and EndPopup may then not be called, hence the return.
  if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  const std::string name = field(package.name), version = field(package.version);
  char question[320];
  // The translated text serves as the format, so a translation must keep two %s, name first and
  // version second. Text beyond 319 characters is cut.
  std::snprintf(question, sizeof question, tr("Remove %s %s from this installation?"), name.c_str(), version.c_str());
  ImGui::TextUnformatted(question);
  if (ImGui::Button(tr("Cancel"), ImVec2(110, 0)) || page_cancel_pressed()) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button((std::string(tr("Remove")) + "##confirm").c_str(), ImVec2(110, 0))) {
    // A provider without package_remove takes the same error path as one that refuses. The version
    // is passed along, so the call names one version of the package.
    if (p->package_remove != nullptr &&
        p->package_remove(p->context, field(package.id).c_str(), version.c_str()) != 0) {
      // Steps back one place, from 3 to 2 for instance, while 0 stays 0. If that index is not a
      // listed package, package_list picks another in the next pass.
      if (m->mod_selected_package > 0) --m->mod_selected_package;
    } else {
      mod_note_error(m);
    }
    // Closes after a failure as well; the error is then read from the note beside the search box.
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Reads the selected package afresh instead of taking it from the list. The order of the calls
// sets the layout: version_combo and remove_button each continue the current row with SameLine
// when they draw.
void package_detail(LauncherModel* m, const LauncherTheme* theme, const TrelkLauncherCModProvider* p, bool features) {
  TrelkLauncherCModPackage package;
  if (!read_package(p, m->mod_selected_package, &package)) {
    coloured(theme, &LauncherTheme::text_muted, tr("Install or select a package to configure it."));
    return;
  }
  // Ties widget state to the selected index, so a version combo or remove dialog opened for one
  // package does not appear as open for another.
  ImGui::PushID(m->mod_selected_package);
  coloured(theme, &LauncherTheme::accent2, field(package.name));
  ImGui::SameLine();
  coloured(theme, &LauncherTheme::text_muted, field(package.version));
  const std::string author = field(package.author);
  if (!author.empty())
    draw_linkified_mod_author(author.c_str(), package.author_links, package.author_link_count, theme);
  const std::string description = field(package.description);
  if (!description.empty()) coloured(theme, &LauncherTheme::text, description, true);
  const std::string url = field(package.source_url);
  if (!url.empty()) {
    std::string label = field(package.source_label);
    if (label.empty()) label = tr("Project page");
    coloured(theme, &LauncherTheme::text_muted, tr("Source: "));
    ImGui::SameLine(0, 0);
    draw_mod_url_link(label.c_str(), url.c_str(), "source");
  }
  const std::string license = field(package.license);
  if (!license.empty()) {
    char text[96];
    std::snprintf(text, sizeof text, tr("License: %s"), license.c_str());
    coloured(theme, &LauncherTheme::text_muted, text);
  }
  small_space(theme);
  if (!features) {
    bool on = package.enabled != 0;
    // The box starts from the provider's record each frame, so after a refused change it shows the
    // provider's state again.
    if (ImGui::Checkbox(tr("Enabled"), &on)) {
      if (p->package_set_enabled == nullptr ||
          p->package_set_enabled(p->context, field(package.id).c_str(), on ? 1 : 0) == 0)
        mod_note_error(m);
      // Runs after a refused change as well as an accepted one.
      mod_bios_recheck(m);
    }
  }
  version_combo(m, p, package);
  remove_button(m, p, package);
  ImGui::Separator();
  if (!features) package_options(m, theme, p, package);
  ImGui::PopID();
}

}  // namespace

// Draws nothing while a job is busy or when the provider cannot count and read packages, which
// both panes rely on. The provider's other functions are optional and tested where they are used.
void draw_mod_packages(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || m->job_busy) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->package_count == nullptr || p->package_get == nullptr) return;
  const bool features = features_mode(p);
  if (!is_ps2_host(m) && p->package_install != nullptr) {
    draw_mod_install_button(m, p);
    ImGui::SameLine();
  }
  ImGui::SetNextItemWidth(300);
  // Edits the model's search text directly, so the list and the option filter below already use
  // what was typed in this frame.
  ImGui::InputTextWithHint("##mod_search", tr("Search mods and options..."), m->mod_search, sizeof m->mod_search);
  if (m->mod_note[0] != 0) {
    ImGui::SameLine();
    coloured(theme, &LauncherTheme::warn, field(m->mod_note), true);
  }
  small_space(theme);
  if (ImGui::BeginChild("##mod_package_list", ImVec2(300, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened))
    package_list(m, theme, p, features);
  // ImGui wants EndChild even when BeginChild returned false, unlike the combo and popup calls
  // above, so it stands outside the if.
  ImGui::EndChild();
  ImGui::SameLine();
  // Comes after the list so that a click or a repaired selection shows in this pane in the same
  // frame.
  if (ImGui::BeginChild("##mod_package_detail", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened))
    package_detail(m, theme, p, features);
  ImGui::EndChild();
}
