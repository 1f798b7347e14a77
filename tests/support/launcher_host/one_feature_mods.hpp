// The mod provider the page tests pose as: one feature of one package, switched by the launcher. A test's
// provider derives from it, names the feature, and adds its own callbacks to `table()`; it may describe
// the feature further with a `describe` of its own.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "launcher/api/mod_provider.hpp"

namespace sablon::testing {

template <class Self>
struct OneFeatureMods {
  std::string package = "wii.gameplay";
  std::string id;
  std::string name;
  int enabled = 0;
  int option_count = 0;
  // What the provider's commit, where it has one, was last given, and the file it writes its values to.
  int commits = 0;
  std::string committed_game;
  std::string commit_path;

  static Self* of(void* context) { return static_cast<Self*>(context); }
  static int count(void*) { return 1; }
  static int get(void* context, int index, TrelkLauncherCModFeature* out) {
    if (index != 0) return 0;
    const Self* self = of(context);
    std::snprintf(out->id, sizeof out->id, "%s", self->id.c_str());
    std::snprintf(out->package_id, sizeof out->package_id, "%s", self->package.c_str());
    std::snprintf(out->name, sizeof out->name, "%s", self->name.c_str());
    out->enabled = self->enabled;
    out->option_count = self->option_count;
    Self::describe(*self, out);
    return 1;
  }
  static void describe(const Self&, TrelkLauncherCModFeature*) {}
  static int set_enabled(void* context, const char* package, const char* feature, int enabled) {
    Self* self = of(context);
    if (self->package != package || self->id != feature) return 0;
    self->enabled = enabled;
    return 1;
  }
  // Counts a commit of `game_path` and opens the commit file for the values it applies.
  std::ofstream record_commit(const char* game_path) {
    ++commits;
    committed_game = game_path != nullptr ? game_path : "";
    return std::ofstream(commit_path);
  }
  // The table with the feature's three callbacks.
  TrelkLauncherCModProvider feature_table() {
    TrelkLauncherCModProvider p{};
    p.context = static_cast<Self*>(this);
    p.feature_count = count;
    p.feature_get = get;
    p.feature_set_enabled = set_enabled;
    return p;
  }
};

}  // namespace sablon::testing
