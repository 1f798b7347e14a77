// CPU cost of two launcher drawing paths against the 16 ms frame: the column-city backdrop, which must
// allocate nothing once warm, and the built-in browser over a folder of 10,000 entries, which reads,
// filters and sorts the folder again every frame. Both draw into a headless Dear ImGui context.
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "allocations.hpp"
#include "headless_imgui.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "report.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.0;

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  sablon::bench::headless_imgui();

  LauncherTheme theme{};
  theme.background = theme.background2 = theme.accent = theme.text = theme.text_muted = theme.warn =
      ZavColor{0.5f, 0.5f, 0.6f, 1};
  theme.background_kind = kBackgroundStartupScene;
  g_th = &theme;

  // The city's own cost: the frame's fixed work is measured alone and taken away.
  const int rounds = brief ? 5 : 200;
  const auto [empty_ms, empty_allocs] = sablon::bench::headless_measure(rounds, [] {});
  const auto [city_ms, city_allocs] =
      sablon::bench::headless_measure(rounds, [] { draw_crt_background(ImVec2(0, 0), ImVec2(1280, 720)); });
  const double city = std::max(0.0, city_ms - empty_ms);
  sablon::bench::report("column-city backdrop, CPU per frame", fmt::format("{:.3f} ms", city), "<= 0.5 ms (1/32)",
                        city / kFrameMs);
  if (sablon::bench::allocations_counted()) {
    sablon::bench::report("column-city backdrop, allocations per frame once warm",
                          fmt::format("{}", (city_allocs - empty_allocs) / rounds), "0", 0);
  }

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       fmt::format("sablon-bench-browser-{}", Clock::now().time_since_epoch().count());
  std::filesystem::create_directories(folder);
  const int entries = brief ? 500 : 10000;
  for (int i = 0; i < entries; ++i) std::ofstream(folder / fmt::format("game-{:05}.wad", (i * 7919) % entries));
  PickRequest request;
  request.mode = kPickOpenFile;
  request.filters = {"*.wad"};
  request.start_path = folder.string();
  open_builtin_picker(nullptr, std::move(request));
  const int browser_rounds = brief ? 2 : 20;
  const auto [browser_ms, browser_allocs] =
      sablon::bench::headless_measure(browser_rounds, [&] { draw_builtin_rom_picker_contents(nullptr, theme, false); });
  (void)browser_allocs;
  sablon::bench::report(fmt::format("built-in browser over {} entries, CPU per frame", entries),
                        fmt::format("{:.2f} ms", browser_ms), "<= 16 ms", browser_ms / kFrameMs);
  builtin_picker_reset();
  std::filesystem::remove_all(folder);
  g_th = nullptr;
  ImGui::DestroyContext();
  return 0;
}
