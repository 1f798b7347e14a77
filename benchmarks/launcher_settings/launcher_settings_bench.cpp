// Speed of the mods and settings pages' own rules within one UI frame: reading and sorting 400
// features with a search, the way the feature list does every frame, and the shader preset scan over
// 300 presets, which the Shader row repeats every frame it is shown.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "allocations.hpp"
#include "best_time.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/shader_presets.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace sablon;

std::vector<TrelkLauncherCModFeature> g_features;

int feature_count(void*) { return static_cast<int>(g_features.size()); }
// Copies the whole record, so that copy is part of each timed frame. The index is not checked:
// callers must stay below feature_count.
int feature_get(void*, int index, TrelkLauncherCModFeature* out) {
  *out = g_features[static_cast<std::size_t>(index)];
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 1 : 20;
  constexpr double kFrameNs = 16.7e6;

  for (int i = 0; i < 400; ++i) {
    TrelkLauncherCModFeature f{};
    // 37 shares no factor with 400, so the ids are all different but out of order (0, 37, 74, ...
    // and 7 at i = 11), which leaves the sort real work. 53 does the same for the names.
    std::snprintf(f.id, sizeof f.id, "feature-%03d", (i * 37) % 400);
    std::snprintf(f.package_id, sizeof f.package_id, "package.%d", i % 9);
    std::snprintf(f.name, sizeof f.name, "Feature %d of the camera and display", (i * 53) % 400);
    // The test for 7 comes first: 21 is Advanced although 3 divides it, 3 is Camera and 1 is
    // Display.
    std::snprintf(f.group, sizeof f.group, "%s", i % 7 == 0 ? "Advanced" : i % 3 == 0 ? "Camera" : "Display");
    std::snprintf(f.description, sizeof f.description, "A description long enough to search through, %d.", i);
    std::snprintf(f.status_text, sizeof f.status_text, "%s", i % 2 ? "Enabled" : "Disabled");
    f.stability = i % 3;
    f.option_count = 6;
    g_features.push_back(f);
  }
  std::vector<ModFeatureListItem> rows;
  rows.reserve(400);
  const auto list_frame = [&] {
    rows.clear();
    for (int i = 0; i < feature_count(nullptr); ++i) {
      ModFeatureListItem row{};
      // Keeps the feature's place in the source list, which filtering and sorting would otherwise
      // lose.
      row.index = i;
      if (feature_get(nullptr, i, &row.feature) == 0) continue;
      if (mod_feature_text_matches("camera", row.feature)) rows.push_back(row);
    }
    mod_sort_feature_rows(&rows);
  };
  // An untimed first run, so that one-time allocations stay out of the count taken next.
  list_frame();
  const u64 allocations = bench::allocations_total();
  const double list_ns = bench::best_ns(rounds, list_frame);
  // The allocation figure covers all rounds together, not one frame. The last value is frames'
  // worth of speed: 1.67 ms gives 10.
  bench::report("feature list rules, 400 features searched and sorted",
                fmt::format("{:.3f} ms, {} allocations", list_ns / 1e6, bench::allocations_total() - allocations),
                "< 3 ms for the whole Mods frame", kFrameNs / list_ns);

  testing::TemporaryFolder root("shader-bench");
  for (int i = 0; i < 300; ++i) {
    // Twelve folders of 25 files. Since 12 is even, a folder's files share one extension: family-1
    // holds only .glslp.
    const auto folder = root.path() / ("family-" + std::to_string(i % 12));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so each file is written out before
    // the scan.
    std::ofstream(folder / ("preset_" + std::to_string(i) + (i % 2 ? ".glslp" : ".glsl"))) << "//\n";
  }
  std::vector<ShaderPresetEntry> presets;
  const double scan_ns = bench::best_ns(rounds, [&] { scan_shader_presets(root.path(), &presets); });
  bench::report("shader preset scan, 300 presets", fmt::format("{:.3f} ms, {} found", scan_ns / 1e6, presets.size()),
                "< 2 ms for the Shader row", kFrameNs / scan_ns);
  return 0;
}
