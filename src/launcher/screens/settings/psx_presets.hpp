// The PlayStation target's "Picture preset": a fixed list of runtime options, enhancement switches and
// launcher display settings that "Faithful" and "Best" set, and the test that names the preset the
// current settings match. Free of drawing; the PlayStation settings page calls these.
#pragma once

#include "launcher/api/mod_provider.hpp"

struct LauncherModel;

inline constexpr const char* kPsxSettingsPackage = "psx.runtime.settings";

// One option value of the presets; a null feature matches any feature of the package.
struct PsxPresetValue {
  const char* package;
  const char* feature;
  const char* option;
  const char* faithful;
  const char* best;
};

// The provider feature of `package_id` with id `feature_id`, first in provider order.
bool psx_feature(const LauncherModel* m, const char* package_id, const char* feature_id, TrelkLauncherCModFeature* out);
// Whether the runtime settings package has a "pgxp" page.
bool psx_has_pgxp_page(const LauncherModel* m);
// Whether a preset row applies: its option exists, is not read-only and, for a choice, offers both
// preset values. The records are left filled.
bool psx_preset_entry(const LauncherModel* m, const PsxPresetValue& row, TrelkLauncherCModFeature* feature,
                      TrelkLauncherCModOption* option);
bool psx_preset_available(const LauncherModel* m);
// The card of a page that shows a runtime option not under a heading of its own: "PGXP", "PGXP tuning",
// "Audio", "Input", "Picture", "Display", "System", "Image" or "Effects".
const char* psx_option_class(const char* page_feature_id, const char* option_id, bool has_pgxp_page);
// Applies "Best" when `best` is set, else "Faithful"; a failed step stops with the provider's text.
void psx_apply_preset(LauncherModel* m, bool best);
// "Faithful", "Best" or "Custom".
const char* psx_current_preset(const LauncherModel* m);
