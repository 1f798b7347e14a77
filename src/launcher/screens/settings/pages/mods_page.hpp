// The parts of the Mods view that the other mod screens share.
#pragma once

#include "launcher/api/mod_provider.hpp"

struct LauncherModel;
struct LauncherTheme;

// Switches one feature through the provider; a refusal becomes the page's status text.
void change_mod_feature(LauncherModel* m, const TrelkLauncherCModFeature& feature, bool enable);
void draw_mod_presets(LauncherModel* m, const LauncherTheme* theme);
void draw_mod_catalog_diagnostics(LauncherModel* m, const LauncherTheme* theme);
void draw_mod_features(LauncherModel* m, const LauncherTheme* theme);
// The pane of the selected feature (provider index `index`).
void draw_mod_feature_detail(LauncherModel* m, const LauncherTheme* theme, int index,
                             const TrelkLauncherCModFeature& feature);
