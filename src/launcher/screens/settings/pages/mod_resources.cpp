// The files a mod feature needs from the user: one picker per resource, the chosen path checked by the
// provider in place or imported into its storage by the model's worker job, and the walk over the
// required ones still unset right after a feature is switched on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/shell/assets.hpp"

namespace {

using namespace page_text;

// What a picker must still know when it reports, frames after it was opened.
struct ResourcePick {
  // Borrowed, like the provider below: both must still exist when the picker reports.
  LauncherModel* model;
  const TrelkLauncherCModProvider* provider;
  // Owned copies, because the caller's strings and resource record may be gone by then.
  std::string package_id, feature_id, resource_id, name;
  bool import;
  // May be empty. Receives a null path when the user cancelled; accepted is true only when the
  // provider took the path in place.
  std::function<void(const char*, bool)> done;
};

// Turns the picker's answer into one of three reports: cancelled gives (null, false), an import
// gives (path, false), and a path set in place gives (path, true) or (path, false) by the
// provider's answer.
void finish(const ResourcePick& pick, const char* path) {
  const auto report = [&](const char* chosen, bool accepted) {
    if (pick.done) pick.done(chosen, accepted);
  };
  if (path == nullptr) return report(nullptr, false);
  if (pick.import) {
    // This hands the path to the model's import, and no result is looked at here, so the report
    // that follows cannot claim acceptance.
    launcher_model_import_mod_resource(pick.model, pick.package_id.c_str(), pick.feature_id.c_str(),
                                       pick.resource_id.c_str(), path);
    return report(path, false);
  }
  const TrelkLauncherCModProvider* p = pick.provider;
  if (p->resource_set_path(p->context, pick.package_id.c_str(), pick.feature_id.c_str(), pick.resource_id.c_str(),
                           path) != 0) {
    // The note is written before the report, since the callback may open the next picker or write
    // a note of its own.
    std::snprintf(pick.model->mod_note, sizeof pick.model->mod_note,
                  launcher_i18n_text("%s verified. Changes apply on PLAY."), pick.name.c_str());
    return report(path, true);
  }
  mod_note_error(pick.model);
  report(path, false);
}

}  // namespace

// Returns without calling done when no picker can be opened, for instance for a managed resource,
// so a caller must not count on a report.
void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const TrelkLauncherCModResource& resource,
                               std::function<void(const char* path, bool accepted)> done) {
  if (m == nullptr || m->mod_provider == nullptr || field(resource.mode) == "managed") return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // Import wins when the resource allows it and the provider offers it. Otherwise
  // resource_set_path must exist, which the next check ensures and finish relies on without
  // testing again.
  const bool import = resource.importable != 0 && p->resource_import != nullptr;
  if (!import && p->resource_set_path == nullptr) return;
  // Shared so that copies of the callback below use one record, which lives as long as the last of
  // them.
  auto pick = std::make_shared<ResourcePick>(ResourcePick{m, p, package_id != nullptr ? package_id : "",
                                                          feature_id != nullptr ? feature_id : "", field(resource.id),
                                                          field(resource.name), import, std::move(done)});
  const auto on_pick = [pick](const char* path) { finish(*pick, path); };
  if (mod_resource_is_directory(resource)) {
    ui_pick_folder(m, pick->name.c_str(), on_pick);
  } else {
    const std::string type_label = field(resource.type_label);
    ui_pick_file(m, pick->name.c_str(), mod_extension_patterns(field(resource.extensions).c_str()),
                 type_label.empty() ? nullptr : type_label.c_str(), on_pick);
  }
}

// Opens at most one picker per call and continues from its callback. With resources 1 and 3
// missing, it asks for 1; once that is accepted it starts again at 2, skips it and asks for 3.
void prompt_missing_mod_resources(LauncherModel* m, const char* package_id, const char* feature_id, int first) {
  if (m == nullptr || m->mod_provider == nullptr || package_id == nullptr || feature_id == nullptr) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p->resource_count == nullptr || p->resource_get == nullptr ||
      (p->resource_set_path == nullptr && p->resource_import == nullptr))
    return;
  const int n = p->resource_count(p->context, package_id, feature_id);
  for (int i = std::max(first, 0); i < n; ++i) {
    TrelkLauncherCModResource resource{};
    if (p->resource_get(p->context, package_id, feature_id, i, &resource) == 0) continue;
    // Only required files with no path yet are asked for; managed ones are passed over because the
    // picker function would refuse them.
    if (resource.required == 0 || resource.current_path[0] != '\0' || field(resource.mode) == "managed") continue;
    const std::string package = package_id, feature = feature_id, name = field(resource.name);
    pick_mod_feature_resource(
        m, package_id, feature_id, resource, [m, package, feature, name, i](const char* path, bool accepted) {
          // A path that was refused or sent to import arrives here with accepted false and a path
          // set: the walk then ends and leaves the note alone.
          if (accepted) {
            prompt_missing_mod_resources(m, package.c_str(), feature.c_str(), i + 1);
          } else if (path == nullptr) {
            std::snprintf(m->mod_note, sizeof m->mod_note,
                          launcher_i18n_text("%s not selected. Select it under Files before PLAY."), name.c_str());
          }
        });
    // Leaves the loop after the first picker; the callback carries the walk on from i + 1.
    return;
  }
}
