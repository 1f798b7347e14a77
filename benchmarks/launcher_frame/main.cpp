// CPU cost of one launcher page frame for the Wii host against the 16 ms frame: everything from
// `draw_ui` to `ImGui::Render` on the dashboard, in a headless Dear ImGui context with the launcher's
// fonts. The pages linked in are drawn; a page not yet part of the program draws nothing.
#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "headless_imgui.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "report.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.0;

void frame(LauncherModel* m, const LauncherTheme* theme) {
  ImGui::NewFrame();
  draw_ui(m, theme, 1280);
  ImGui::Render();
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  sablon::testing::LauncherTestHost host("wii");
  LauncherModel model{};
  launcher_model_init(&model, &host.settings, &host.config, nullptr);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "wii");
  g_th = &theme;

  sablon::bench::headless_imgui();
  const std::string fonts = std::string(SDL_GetBasePath() != nullptr ? SDL_GetBasePath() : "") + "assets/fonts/";
  apply_scale(&theme, 1.0f, (fonts + "LatoLatin-Regular.ttf").c_str(), (fonts + "NotoSansJP-Subset.ttf").c_str(),
              (fonts + "NotoSansSymbols2-Regular.ttf").c_str(), (fonts + "OpenMoji-black-glyf.ttf").c_str());

  // Warm: glyphs are baked on first use.
  for (int i = 0; i < 3; ++i) frame(&model, &theme);
  const int rounds = brief ? 5 : 500;
  double best = 1e9;
  for (int r = 0; r < (brief ? 1 : 5); ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) frame(&model, &theme);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds);
  }
  sablon::bench::report("Wii dashboard page frame, draw_ui to Render, CPU", fmt::format("{:.3f} ms", best),
                        "<= 1 ms (1/16)", best / kFrameMs);
  ImGui::DestroyContext();
  g_th = nullptr;
  launcher_model_release(&model);
  return 0;
}
