// Quick Mods: switches for the features the provider marks for it, inside the dashboard's save panel.
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"

namespace {

using namespace page_text;

// Collects the rows in provider order, filters them and then sorts. It calls feature_count and
// feature_get unchecked, so the caller must have tested both pointers, as draw_quick_mods does.
std::vector<ModFeatureListItem> quick_rows(const TrelkLauncherCModProvider* p) {
  std::vector<ModFeatureListItem> rows;
  const int n = p->feature_count(p->context);
  for (int i = 0; i < n; ++i) {
    ModFeatureListItem row{};
    // Keeps the feature's provider index with the row, since filtering and sorting change its
    // place in the list.
    row.index = i;
    if (p->feature_get(p->context, i, &row.feature) == 0 || row.feature.show_in_quick_mods == 0) continue;
    // Features whose package has a launcher settings group are left out of this list.
    if (launcher_settings_group(field(row.feature.package_id).c_str()) != nullptr) continue;
    if (!launcher_mod_feature_listed(p, &row.feature)) continue;
    rows.push_back(row);
  }
  mod_sort_feature_rows(&rows);
  return rows;
}

// The feature's own warning wins over the model's general note; with neither there is no tooltip.
void row_tooltip(const LauncherModel* m, const TrelkLauncherCModFeature& f) {
  if (f.status_warning != 0)
    focus_tooltip("%s", field(f.status_text).c_str());
  else if (m->mod_note[0] != 0)
    focus_tooltip("%s", field(m->mod_note).c_str());
}

}  // namespace

void draw_quick_mods(LauncherModel* m) {
  eyebrow_tracked(launcher_i18n_text("Quick Mods"));
  if (m == nullptr) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || p->feature_set_enabled == nullptr)
    return;
  // The rows are copies taken before drawing, so a switch flipped inside the loop doesn't alter
  // the list being walked.
  const std::vector<ModFeatureListItem> rows = quick_rows(p);
  ImGui::BeginDisabled(!launcher_model_can_open_mods(m));
  if (ImGui::BeginChild("##quick_mod_list", ImVec2(0, 0), ImGuiChildFlags_NavFlattened)) {
    for (const ModFeatureListItem& row : rows) {
      const TrelkLauncherCModFeature& f = row.feature;
      ImGui::PushID(field(f.package_id).c_str());
      ImGui::PushID(field(f.id).c_str());
      bool on = f.enabled != 0;
      bool flip = ImGui::Checkbox("##enabled", &on);
      bool hovered = ImGui::IsItemHovered();
      ImGui::SameLine();
      ImGui::PushTextWrapPos(0);
      const std::string name = field(f.name);
      // The name is a plain selectable, so that a click on it switches the feature like the box.
      flip |= verbatim_selectable(name, "##name", false);
      ImGui::PopTextWrapPos();
      hovered |= ImGui::IsItemHovered();
      if (hovered) row_tooltip(m, f);
      // The new state is the opposite of the stored one and not `on`, because a click on the name
      // leaves `on` unchanged.
      if (flip) change_mod_feature(m, f, f.enabled == 0);
      ImGui::PopID();
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  ImGui::EndDisabled();
}
