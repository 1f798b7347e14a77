// A PlayStation target's mod provider for tests: the runtime settings' display page and the
// enhancement packages of the picture presets, every store logged in call order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"

namespace sablon::testing {

// Keeps a small fixed set of features in memory and serves them through static callbacks that get
// the object back as their context. The launcher side walks it by index: `count` and `get` for
// features, `option_get` for a feature's options, `choice_get` for an option's choices. The two
// setters write into the same `features` the getters read, so a change shows at the next read, and
// they log to `calls`.
struct PsxMods {
  struct Option {
    std::string id, value;
    s32 kind;
    // Filled only for choice options; switches and numbers leave it empty and so report a choice
    // count of 0.
    std::vector<std::string> choices;
  };
  struct Feature {
    std::string package, id;
    int enabled;
    std::vector<Option> options;
  };
  // The order here is the index order the getters use. `pgxp` has no options, so it can only be
  // switched on or off.
  std::vector<Feature> features = {
      {"psx.runtime.settings",
       "display",
       0,
       {{"video.geometry_correction", "false", kModOptionSwitch, {}},
        {"video.dithering", "on", kModOptionChoice, {"on", "fine", "off"}},
        {"video.anisotropic_filtering", "1", kModOptionNumber, {}},
        {"video.bloom", "0", kModOptionNumber, {}}}},
      {"psx.enhancement.image-filtering",
       "image-filtering",
       1,
       {{"smoothing", "sharp", kModOptionChoice, {"sharp", "smooth"}},
        {"texture_filtering", "nearest", kModOptionChoice, {"nearest"}}}},
      {"psx.enhancement.pgxp", "pgxp", 0, {}},
      {"psx.enhancement.internal-resolution",
       "internal-resolution",
       1,
       {{"resolution", "1x", kModOptionChoice, {"1x", "2x", "4x"}}}},
  };
  std::vector<std::string> calls;

  static PsxMods* of(void* c) { return static_cast<PsxMods*>(c); }
  // Package and id must both match; the pointer aims into `features`, so adding or removing
  // features would invalidate it.
  Feature* find(const char* package, const char* id) {
    for (Feature& f : features)
      if (f.package == package && f.id == id) return &f;
    return nullptr;
  }
  static int count(void* c) { return static_cast<int>(of(c)->features.size()); }
  static int get(void* c, int index, TrelkLauncherCModFeature* out) {
    if (index < 0 || index >= count(c)) return 0;
    const Feature& f = of(c)->features[index];
    // Each text is cut to the size of its output field and stays terminated.
    std::snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
    std::snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
    out->enabled = f.enabled;
    out->option_count = static_cast<s32>(f.options.size());
    return 1;
  }
  static int option_get(void* c, const char* package, const char* id, int index, TrelkLauncherCModOption* out) {
    const Feature* f = of(c)->find(package, id);
    // An unknown feature and an index past the end both answer 0 and leave the record untouched.
    if (f == nullptr || index < 0 || index >= static_cast<int>(f->options.size())) return 0;
    const Option& o = f->options[index];
    std::snprintf(out->id, sizeof out->id, "%s", o.id.c_str());
    std::snprintf(out->value, sizeof out->value, "%s", o.value.c_str());
    out->kind = o.kind;
    out->choice_count = static_cast<s32>(o.choices.size());
    return 1;
  }
  static int choice_get(void* c, const char* package, const char* id, const char* option, int index,
                        TrelkLauncherCModChoice* out) {
    const Feature* f = of(c)->find(package, id);
    // An unknown feature becomes an empty list, so the loop is skipped and the answer is 0. For
    // `resolution`, index 2 gives "4x" and index 3 gives 0.
    for (const Option& o : f != nullptr ? f->options : std::vector<Option>{}) {
      if (o.id != option || index < 0 || index >= static_cast<int>(o.choices.size())) continue;
      std::snprintf(out->value, sizeof out->value, "%s", o.choices[index].c_str());
      return 1;
    }
    return 0;
  }
  static int set_option(void* c, const char* package, const char* id, const char* option, const char* value) {
    // Setting `video.bloom` to "2" logs "option display video.bloom=2"; the package is not part of
    // the entry.
    of(c)->calls.push_back(std::string("option ") + id + " " + option + "=" + value);
    for (Option& o : of(c)->find(package, id)->options)
      if (o.id == option) o.value = value;
    return 1;
  }
  static int set_enabled(void* c, const char* package, const char* id, int enabled) {
    // Switching `pgxp` on logs "switch pgxp=1", and a repeat of the same state is logged again.
    of(c)->calls.push_back(std::string("switch ") + id + "=" + std::to_string(enabled));
    of(c)->find(package, id)->enabled = enabled;
    return 1;
  }
  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p{};
    // The table holds a bare pointer to this object, which must stay alive and in place while the
    // table is used.
    p.context = this;
    p.feature_count = count;
    p.feature_get = get;
    p.feature_option_get = option_get;
    p.feature_choice_get = choice_get;
    p.feature_set_option = set_option;
    p.feature_set_enabled = set_enabled;
    return p;
  }
};

}  // namespace sablon::testing
