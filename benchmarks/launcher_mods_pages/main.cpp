// CPU cost of the mods and settings pages, drawn into a headless Dear ImGui context: a Mods frame over
// 400 features of 6 options each (every feature read again and the rows sorted, the selected feature's
// options drawn), the Shader row over 300 presets, and the Settings page of the Wii descriptor. Then the
// heap in use after 10,000 more Mods frames, against the frame budget's allowance of none.
#include <fmt/format.h>
#include <imgui.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "headless_imgui.hpp"
#include "headless_theme.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

constexpr int kFeatures = 400;
constexpr int kOptions = 6;

// A provider with many features in a few groups, each with one option of every kind and a second number.
struct ManyMods {
  static int count(void*) { return kFeatures; }
  static int get(void*, int index, TrelkLauncherCModFeature* out) {
    if (index < 0 || index >= kFeatures) return 0;
    std::snprintf(out->id, sizeof out->id, "feature-%03d", (index * 37) % kFeatures);
    std::snprintf(out->package_id, sizeof out->package_id, "wii.package-%d", index % 7);
    std::snprintf(out->name, sizeof out->name, "Feature %d", (index * 11) % kFeatures);
    std::snprintf(out->group, sizeof out->group, "%s", index % 9 == 0 ? "Advanced" : index % 2 ? "Camera" : "");
    std::snprintf(out->description, sizeof out->description, "What feature %d changes in the game.", index);
    std::snprintf(out->status_text, sizeof out->status_text, "%s", index % 3 ? "Disabled" : "Enabled");
    out->enabled = index % 3 == 0;
    out->option_count = kOptions;
    return 1;
  }
  static int set_enabled(void*, const char*, const char*, int) { return 1; }
  static int option_get(void*, const char*, const char*, int index, TrelkLauncherCModOption* out) {
    static constexpr s32 kKinds[kOptions] = {kModOptionSwitch, kModOptionChoice, kModOptionNumber,
                                             kModOptionText,   kModOptionKey,    kModOptionNumber};
    if (index < 0 || index >= kOptions) return 0;
    std::snprintf(out->id, sizeof out->id, "option-%d", index);
    std::snprintf(out->label, sizeof out->label, "Option %d", index);
    std::snprintf(out->section, sizeof out->section, "%s", index < 3 ? "" : "More");
    static constexpr const char* kValues[kOptions] = {"true", "b", "42", "text", "key:4,mouse:3", "7"};
    std::snprintf(out->value, sizeof out->value, "%s", kValues[index]);
    out->kind = kKinds[index];
    out->min = 0;
    out->max = 100;
    out->step = 1;
    out->slider = index == 5;
    out->choice_count = 3;
    return 1;
  }
  static int choice_get(void*, const char*, const char*, const char*, int index, TrelkLauncherCModChoice* out) {
    if (index < 0 || index > 2) return 0;
    std::snprintf(out->value, sizeof out->value, "%c", 'a' + index);
    std::snprintf(out->label, sizeof out->label, "Choice %d", index);
    return 1;
  }
  static int set_option(void*, const char*, const char*, const char*, const char*) { return 1; }
};

std::size_t heap_in_use() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  ImGuiContext* context = sablon::bench::headless_imgui();
  LauncherTheme theme = sablon::bench::headless_theme();
  theme.space_sm = 8;
  g_th = &theme;

  TrelkLauncherCModProvider provider{};
  provider.feature_count = ManyMods::count;
  provider.feature_get = ManyMods::get;
  provider.feature_set_enabled = ManyMods::set_enabled;
  provider.feature_option_get = ManyMods::option_get;
  provider.feature_choice_get = ManyMods::choice_get;
  provider.feature_set_option = ManyMods::set_option;

  // 300 presets in a few folders below the assets folder.
  sablon::testing::TemporaryFolder folder{"mods-pages-bench"};
  const std::filesystem::path shaders = std::filesystem::path(folder.file("assets")) / "shaders";
  for (int k = 0; k < 300; ++k) {
    const std::filesystem::path file = shaders / fmt::format("set-{}", k % 10) / fmt::format("preset_{:03}.glslp", k);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "shaders = 0\n";
  }
  asset_set_directory((shaders.parent_path()).c_str());

  sablon::testing::LauncherTestHost host("wii");
  host.config.mod_provider = &provider;
  host.config.cap_shader = 1;
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, &host.settings, &host.config, nullptr);
  m->mod_selected_feature = 5;

  const auto mods = [&] { draw_mods(m, &theme); };
  const auto shader = [&] { draw_shader_row(m, &theme); };
  const auto settings = [&] { draw_settings(m, &theme); };
  const int rounds = brief ? 5 : 500;
  const auto measure = [&](const std::function<void()>& body) {
    return sablon::bench::headless_measure(rounds, body).first;
  };
  const double empty_ms = measure([] {});
  const double mods_ms = std::max(0.0, measure(mods) - empty_ms);
  const double shader_ms = std::max(0.0, measure(shader) - empty_ms);
  // The Wii descriptor offers no shaders: its page has no Shader row.
  m->cap_shader = false;
  const double settings_ms = std::max(0.0, measure(settings) - empty_ms);
  m->cap_shader = true;
  sablon::bench::report("Mods frame, 400 features x 6 options, CPU", fmt::format("{:.3f} ms", mods_ms), "< 3 ms",
                        mods_ms / 3.0);
  sablon::bench::report("Shader row over 300 presets, CPU", fmt::format("{:.3f} ms", shader_ms), "< 2 ms",
                        shader_ms / 2.0);
  sablon::bench::report("Settings page frame (Wii), CPU", fmt::format("{:.3f} ms", settings_ms), "< 1 ms",
                        settings_ms / 1.0);

  // Heap in use after many frames, once the first frames have made the number editor's entries.
  for (int k = 0; k < 10; ++k) sablon::bench::headless_frame(mods);
  const std::size_t before = heap_in_use();
  const int frames = brief ? 50 : 10000;
  for (int k = 0; k < frames; ++k) sablon::bench::headless_frame(mods);
  const long long grown = static_cast<long long>(heap_in_use()) - static_cast<long long>(before);
  sablon::bench::report(fmt::format("Heap growth over {} Mods frames", frames), fmt::format("{} bytes", grown),
                        "0 bytes", static_cast<double>(std::max(0LL, grown)));

  asset_set_directory(nullptr);
  g_th = nullptr;
  launcher_model_release(m);
  ImGui::DestroyContext(context);
  return 0;
}
