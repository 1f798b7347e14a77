// The parts of the Mods view that the other mod screens share.
#pragma once

#include <functional>

#include "launcher/api/mod_provider.hpp"

struct LauncherModel;
struct LauncherTheme;

// "Install .ext": asks for a package file and installs it through the provider.
void draw_mod_install_button(LauncherModel* m, const TrelkLauncherCModProvider* provider);
// Switches one feature through the provider; a refusal becomes the page's status text.
void change_mod_feature(LauncherModel* m, const TrelkLauncherCModFeature& feature, bool enable);
void draw_mod_presets(LauncherModel* m, const LauncherTheme* theme);
void draw_mod_catalog_diagnostics(LauncherModel* m, const LauncherTheme* theme);
void draw_mod_features(LauncherModel* m, const LauncherTheme* theme);
// The pane of the selected feature (provider index `index`).
void draw_mod_feature_detail(LauncherModel* m, const LauncherTheme* theme, int index,
                             const TrelkLauncherCModFeature& feature);

// Opens the picker a feature's resource asks for and hands the chosen path to the provider, checked in
// place or queued for import. `done` (path or null when cancelled, whether the provider accepted it) is
// called once the picker ends; it may be empty.
void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const TrelkLauncherCModResource& resource,
                               std::function<void(const char* path, bool accepted)> done);
// Asks, one picker after another, for the required resources of a feature that are still unset,
// starting at resource `first`.
void prompt_missing_mod_resources(LauncherModel* m, const char* package_id, const char* feature_id, int first);
// An author text with the names of its links drawn as links.
void draw_linkified_mod_author(const char* author, const TrelkLauncherCModAuthorLink* links, int count,
                               const LauncherTheme* theme);
// A link that opens `url` through the system; only web links open, any other is drawn as plain text.
void draw_mod_url_link(const char* label, const char* url, const char* id);
// The "Installed packages" half: the package list, its search and the selected package's pane.
void draw_mod_packages(LauncherModel* m, const LauncherTheme* theme);
