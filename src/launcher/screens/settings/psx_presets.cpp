/*
 * Two tables drive this code: option rows with one value per preset, and feature switches that
 * both presets set alike. The availability test, the apply step and the naming step walk the rows
 * through preset_each, which passes over a row the mod provider can't take, so they agree on which
 * rows count. The provider is a table of callbacks that may be null, and each entry point tests
 * those it needs before calling. Applying writes options, then switches, then the launcher's own
 * settings; naming reads the same places back and compares, so a change to one side needs the same
 * change on the other.
 */
#include "launcher/screens/settings/psx_presets.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_actions.hpp"

namespace {

// The length is bounded by the array, so a record text that fills its buffer with no terminator is
// still read without running past the end.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
  return {text, strnlen(text, N)};
}

// A switch has one value for both presets, so it can rule a preset out but can't tell "Faithful"
// from "Best".
struct PsxPresetSwitch {
  const char* package;
  const char* feature;
  s32 enabled;
};

// Image filtering is on even for "Faithful", which differs from "Best" through that feature's
// option values ("sharp" and "nearest") and not by turning it off.
constexpr PsxPresetSwitch kPsxPresetSwitches[] = {
    {"psx.enhancement.image-filtering", "image-filtering", 1},
    {"psx.enhancement.pgxp", "pgxp", 0},
    {"psx.enhancement.crt-filter", "crt-filter", 0},
};
// Used only when the launcher model offers no internal resolution list of its own.
constexpr PsxPresetSwitch kPsxPresetModResolutionSwitch = {"psx.enhancement.internal-resolution", "internal-resolution",
                                                           1};

// Rows are applied in this order. One with equal values in both columns, such as bloom at "0",
// pins that setting: any other value makes the current state "Custom".
constexpr PsxPresetValue kPsxPreset[] = {
    {"psx.enhancement.image-filtering", "image-filtering", "smoothing", "sharp", "smooth"},
    {"psx.enhancement.image-filtering", "image-filtering", "texture_filtering", "nearest", "bilinear"},
    {"psx.enhancement.image-filtering", "image-filtering", "fmv_filtering", "nearest", "bicubic"},
    {kPsxSettingsPackage, nullptr, "video.geometry_correction", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.perspective_texturing", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.antialiasing_mode", "off", "fxaa_hq"},
    {kPsxSettingsPackage, nullptr, "video.dithering", "on", "fine"},
    {kPsxSettingsPackage, nullptr, "video.texture_lod", "off", "mipmap"},
    {kPsxSettingsPackage, nullptr, "video.anisotropic_filtering", "1", "16"},
    {kPsxSettingsPackage, nullptr, "video.fmv_chroma_smoothing", "false", "true"},
    {kPsxSettingsPackage, nullptr, "video.accurate_blending", "true", "true"},
    {kPsxSettingsPackage, nullptr, "video.bloom", "0", "0"},
    {kPsxSettingsPackage, nullptr, "video.post_shader", "", ""},
    {kPsxSettingsPackage, nullptr, "video.supersample", "1", "1"},
};
// psx_current_preset compares against its own "1x" and "4x" literals, so those must change
// together with this row.
constexpr PsxPresetValue kPsxPresetModResolution = {"psx.enhancement.internal-resolution", "internal-resolution",
                                                    "resolution", "1x", "4x"};

// The list indexes of the host's internal resolutions 1 and 1080, when it offers both.
bool resolution_pair(const LauncherModel* m, int* native, int* high) {
  // The outputs stay unwritten on this return, so callers may read them only after a true answer.
  if (!launcher_model_internal_resolution_offered(m) || m->internal_resolution_values == nullptr) return false;
  *native = *high = -1;
  for (int k = 0; k < m->internal_resolution_count; ++k) {
    // Testing for a negative index keeps the first match when a value repeats. The values 0, 1,
    // 720, 1080 give native 1 and high 3.
    if (m->internal_resolution_values[k] == 1 && *native < 0) *native = k;
    if (m->internal_resolution_values[k] == 1080 && *high < 0) *high = k;
  }
  return *native >= 0 && *high >= 0;
}

// Hands each applying row to `visit` (row, feature, option); stops when it answers false.
template <typename Visit>
bool preset_each(const LauncherModel* m, Visit visit) {
  // Both records are reused for each row, so a visitor must copy what it wants to keep beyond its
  // call.
  TrelkLauncherCModFeature feature;
  TrelkLauncherCModOption option;
  for (const PsxPresetValue& row : kPsxPreset)
    if (psx_preset_entry(m, row, &feature, &option) && !visit(row, feature, option, false)) return false;
  // The last argument tells the visitor that this is the resolution row, which takes part only
  // when the launcher has no list of its own.
  if (!launcher_model_internal_resolution_offered(m) &&
      psx_preset_entry(m, kPsxPresetModResolution, &feature, &option) &&
      !visit(kPsxPresetModResolution, feature, option, true))
    return false;
  // True also when no row applied, which is why psx_preset_available counts the visits itself.
  return true;
}

// Needs a non-null feature_choice_get; psx_preset_entry checks that before calling.
bool choice_offered(const TrelkLauncherCModProvider* p, const TrelkLauncherCModFeature& f,
                    const TrelkLauncherCModOption& o, const char* value) {
  const std::string package(field(f.package_id)), id(field(f.id)), option(field(o.id));
  for (int k = 0; k < o.choice_count; ++k) {
    TrelkLauncherCModChoice choice{};
    if (p->feature_choice_get(p->context, package.c_str(), id.c_str(), option.c_str(), k, &choice) != 0 &&
        field(choice.value) == value)
      return true;
  }
  return false;
}

}  // namespace

// Each probe overwrites `out`, so after a false answer it may hold the last feature tried and must
// not be used.
bool psx_feature(const LauncherModel* m, const char* package_id, const char* feature_id,
                 TrelkLauncherCModFeature* out) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr) return false;
  const int n = p->feature_count(p->context);
  for (int i = 0; i < n; ++i) {
    *out = {};
    if (p->feature_get(p->context, i, out) != 0 && field(out->package_id) == package_id && field(out->id) == feature_id)
      return true;
  }
  return false;
}

bool psx_has_pgxp_page(const LauncherModel* m) {
  TrelkLauncherCModFeature feature;
  return psx_feature(m, kPsxSettingsPackage, "pgxp", &feature);
}

bool psx_preset_entry(const LauncherModel* m, const PsxPresetValue& row, TrelkLauncherCModFeature* feature,
                      TrelkLauncherCModOption* option) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || p->feature_option_get == nullptr)
    return false;
  const int n = p->feature_count(p->context);
  // A row with a null feature goes on through the package's features until one holds the option; a
  // named feature narrows the search to that id.
  for (int i = 0; i < n; ++i) {
    *feature = {};
    if (p->feature_get(p->context, i, feature) == 0 || field(feature->package_id) != row.package) continue;
    if (row.feature != nullptr && field(feature->id) != row.feature) continue;
    if (feature->option_count <= 0) continue;
    const std::string package(field(feature->package_id)), id(field(feature->id));
    for (int k = 0; k < feature->option_count; ++k) {
      *option = {};
      if (p->feature_option_get(p->context, package.c_str(), id.c_str(), k, option) == 0 ||
          field(option->id) != row.option)
        continue;
      // The first option with the right id decides. A disabled one ends the search, even if a
      // later feature has an option of the same id.
      if (option->disabled != 0) return false;
      // Options that aren't choices have no list to check against, so they're accepted on id
      // alone.
      if (option->kind != kModOptionChoice) return true;
      if (p->feature_choice_get == nullptr || option->choice_count <= 0) return false;
      // Both values are required whichever preset is wanted: an option offering "nearest" but not
      // "bicubic" is left out of both presets.
      return choice_offered(p, *feature, *option, row.faithful) && choice_offered(p, *feature, *option, row.best);
    }
  }
  return false;
}

bool psx_preset_available(const LauncherModel* m) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  if (p == nullptr || p->feature_option_get == nullptr || p->feature_set_option == nullptr ||
      p->feature_set_enabled == nullptr || !launcher_model_can_open_mods(m) || !m->cap_renderer || !m->cap_interp_fps)
    return false;
  int native, high;
  // The resolution pair alone is enough for the presets to be offered, even if no option row
  // applies.
  if (resolution_pair(m, &native, &high)) return true;
  int count = 0;
  preset_each(m, [&](const PsxPresetValue&, const TrelkLauncherCModFeature&, const TrelkLauncherCModOption&, bool) {
    ++count;
    return true;
  });
  return count > 0;
}

void psx_apply_preset(LauncherModel* m, bool best) {
  // Also the null check for the provider and the two setters called below.
  if (!psx_preset_available(m)) return;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // The first refused option ends the walk, before a switch or launcher setting has been touched.
  const bool applied = preset_each(
      m, [&](const PsxPresetValue& row, const TrelkLauncherCModFeature& f, const TrelkLauncherCModOption& o, bool) {
        const std::string package(field(f.package_id)), id(field(f.id)), option(field(o.id));
        return p->feature_set_option(p->context, package.c_str(), id.c_str(), option.c_str(),
                                     best ? row.best : row.faithful) != 0;
      });
  if (!applied) return mod_note_error(m);
  const auto set_switch = [&](const PsxPresetSwitch& row) {
    TrelkLauncherCModFeature feature;
    // A feature the provider doesn't list counts as done, so a missing enhancement doesn't stop
    // the preset.
    if (!psx_feature(m, row.package, row.feature, &feature)) return true;
    return p->feature_set_enabled(p->context, row.package, row.feature, row.enabled) != 0;
  };
  for (const PsxPresetSwitch& row : kPsxPresetSwitches)
    if (!set_switch(row)) return mod_note_error(m);
  int native, high;
  // Resolution is set in one place only: the provider's feature or the launcher's list. A list
  // lacking 1 or 1080 is left as it is.
  if (!launcher_model_internal_resolution_offered(m)) {
    if (!set_switch(kPsxPresetModResolutionSwitch)) return mod_note_error(m);
  } else if (resolution_pair(m, &native, &high)) {
    launcher_model_set_internal_resolution(m, best ? high : native);
  }
  // These launcher settings are the same for both presets and change only after the provider steps
  // have succeeded. psx_current_preset tests for the same values.
  launcher_model_set_renderer(m, 1);
  m->settings.display_aspect = 0;
  m->settings.widescreen = 0;
  m->settings.frame_interpolation = 0;
  m->settings.smooth_motion = 0;
  mod_bios_recheck(m);
}

const char* psx_current_preset(const LauncherModel* m) {
  if (!psx_preset_available(m)) return "Custom";
  // Both start true and can only be cleared, so each setting looked at below can veto a preset but
  // not restore it.
  bool faithful = true, best = true;
  preset_each(m, [&](const PsxPresetValue& row, const TrelkLauncherCModFeature&, const TrelkLauncherCModOption& o,
                     bool resolution) {
    const std::string_view value = field(o.value);
    faithful = faithful && value == (resolution ? "1x" : row.faithful);
    best = best && value == (resolution ? "4x" : row.best);
    return true;
  });
  int native, high;
  if (resolution_pair(m, &native, &high)) {
    const int index = launcher_model_internal_resolution_index(m);
    faithful = faithful && index == native;
    best = best && index == high;
  }
  const auto check_switch = [&](const PsxPresetSwitch& row) {
    TrelkLauncherCModFeature feature;
    // An absent feature counts against neither preset, matching how psx_apply_preset passes over
    // it.
    if (!psx_feature(m, row.package, row.feature, &feature)) return;
    const bool same = feature.enabled == row.enabled;
    faithful = faithful && same;
    best = best && same;
  };
  for (const PsxPresetSwitch& row : kPsxPresetSwitches) check_switch(row);
  if (!launcher_model_internal_resolution_offered(m)) check_switch(kPsxPresetModResolutionSwitch);
  const LauncherSettings& s = m->settings;
  if (s.renderer_index != 1 || s.display_aspect != 0 || s.widescreen != 0 || s.frame_interpolation != 0 ||
      s.smooth_motion != 0)
    return "Custom";
  // "Faithful" is tested first, so it wins if nothing compared tells the two apart.
  return faithful ? "Faithful" : best ? "Best" : "Custom";
}

// The order of the tests matters: the page id outranks the option id, and an id starting
// "video.pgxp_" becomes "PGXP tuning" when that page exists but falls through to "Display" when it
// doesn't.
const char* psx_option_class(const char* page_feature_id, const char* option_id, bool has_pgxp_page) {
  // A string_view can't be built from a null pointer, hence the substitutes.
  const std::string_view page = page_feature_id != nullptr ? page_feature_id : "";
  const std::string_view id = option_id != nullptr ? option_id : "";
  if (page == "pgxp") return "PGXP";
  if (id.starts_with("video.pgxp_") && has_pgxp_page) return "PGXP tuning";
  if (id.starts_with("audio.")) return "Audio";
  if (id.starts_with("controller.")) return "Input";
  if (id == "video.geometry_correction" || id == "video.perspective_texturing") return "Picture";
  if (id.starts_with("video.pgxp_")) return "Display";
  if (id == "video.fast_boot" || id == "video.bios_hle" || id == "video.low_latency_input" ||
      id.starts_with("runtime.") || id.starts_with("memcard."))
    return "System";
  if (id == "video.fov_scale" || id == "video.texture_lod" || id == "video.anisotropic_filtering" ||
      id == "video.fmv_chroma_smoothing" || id == "video.accurate_blending" || id == "video.dithering")
    return "Image";
  // Whatever matched nothing above lands here, for example "video.bloom".
  return "Effects";
}
