// Which mod features and packages the launcher lists, and the path options it forwards.
#pragma once

#include "launcher/api/mod_provider.hpp"

struct TrelkLauncherCModTextPath {
  char filter_description[128];
  s32 filter_count;  // 0..8
  char filter_patterns[8][64];
};

bool launcher_mod_feature_listed(const TrelkLauncherCModProvider* provider, const TrelkLauncherCModFeature* feature);
bool launcher_mod_feature_concealed(const TrelkLauncherCModProvider* provider, const TrelkLauncherCModFeature* feature);
bool launcher_mod_package_listed(const TrelkLauncherCModProvider* provider, const char* package_id);
int launcher_mod_listed_feature_count(const TrelkLauncherCModProvider* provider);
bool trelk_launcher_get_mod_text_path_v1(const TrelkLauncherCModProvider* provider, const char* package_id,
                                         const char* feature_id, const char* option_id, TrelkLauncherCModTextPath* out);
bool launcher_mod_text_path_set(const TrelkLauncherCModProvider* provider, const char* package_id,
                                const char* feature_id, const char* option_id, const char* path);
// Registers (or with a null description removes) the file choices of a mod's text-path option.
bool trelk_launcher_register_mod_text_path_v1(const TrelkLauncherCModProvider* provider, const char* package_id,
                                              const char* feature_id, const char* option_id,
                                              const TrelkLauncherCModTextPath* description);
void trelk_launcher_unregister_mod_text_paths(const TrelkLauncherCModProvider* provider);
