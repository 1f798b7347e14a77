// CPU cost of one launcher page frame against the 16 ms frame: everything from `draw_ui` to
// `ImGui::Render`, in a headless Dear ImGui context with the launcher's fonts; first the Wii host's
// dashboard, then every page of every console profile, of which the busiest counts. The pages linked in
// are drawn; a page not yet part of the program draws nothing.
#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "headless_imgui.hpp"
#include "launcher/api/view.hpp"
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

// The best mean of a page's frame over a few runs of `rounds` frames, after warm frames.
double page_ms(LauncherModel* m, const LauncherTheme* theme, int rounds, int runs) {
  for (int i = 0; i < 3; ++i) frame(m, theme);
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) frame(m, theme);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds);
  }
  return best;
}

constexpr const char* kViewNames[kViewLast + 1] = {"dashboard",    "settings",     "controller",    "netplay",
                                                   "mods",         "assist tools", "credits",       "lobby",
                                                   "netplay mode", "sign in",      "custom content"};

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

  // Warm frames first: glyphs are baked on first use.
  const double best = page_ms(&model, &theme, brief ? 5 : 500, brief ? 1 : 5);
  sablon::bench::report("Wii dashboard page frame, draw_ui to Render, CPU", fmt::format("{:.3f} ms", best),
                        "<= 1 ms (1/16)", best / kFrameMs);
  launcher_model_release(&model);

  // Every page of every console, each with its own host and look.
  double busiest = 0;
  std::string where;
  for (const auto& console : sablon::testing::launcher_consoles()) {
    sablon::testing::LauncherTestHost console_host(console.id);
    LauncherModel m{};
    launcher_model_init(&m, &console_host.settings, &console_host.config, nullptr);
    LauncherTheme look{};
    launcher_theme_for_game(&look, console.id);
    g_th = &look;
    for (int view = 0; view <= kViewLast; ++view) {
      m.view = view;
      const double ms = page_ms(&m, &look, brief ? 2 : 100, brief ? 1 : 3);
      if (ms > busiest) {
        busiest = ms;
        where = fmt::format("{} {}", console.id, kViewNames[view]);
      }
    }
    g_th = &theme;
    launcher_model_release(&m);
  }
  sablon::bench::report(fmt::format("busiest page of any console ({}), draw_ui to Render, CPU", where),
                        fmt::format("{:.3f} ms", busiest), "<= 4 ms (1/4)", busiest / kFrameMs);
  ImGui::DestroyContext();
  g_th = nullptr;
  return 0;
}
