// CPU cost of the Wii game panel and system panel against the 16 ms frame, each at most 1/32 of it: the
// panels as a first run shows them with a WAD waiting for its key, a rejected key file and a DLC import
// with failures, drawn into a headless Dear ImGui context.
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "headless_imgui.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "report.hpp"

LauncherTexture g_boxart{}, g_source_boxart{};
std::string g_source_boxart_path;
float g_game_visible_h = 720;
bool g_game_fill_h = false;
LauncherTexture g_verdict_ok{}, g_verdict_warn{}, g_verdict_bad{}, g_verdict_none{};
bool g_disc_note_reveal = false;
float g_disc_note_top = 0, g_disc_note_bottom = 0;
// No hosting target here registers its own system items.
const TrelkLauncherCHostControls* launcher_host_controls() { return nullptr; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.0;

// A frame in a column the width of a dashboard panel.
void frame(const std::function<void()>& body) { sablon::bench::headless_frame(body, ImVec2(480, 720)); }

double measure(int rounds, const std::function<void()>& body) {
  return sablon::bench::headless_measure(rounds, body, ImVec2(480, 720)).first;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  ImGuiContext* context = sablon::bench::headless_imgui();

  LauncherTheme theme{};
  theme.accent = theme.text = theme.text_muted = theme.good = theme.warn = ZavColor{0.5f, 0.5f, 0.6f, 1};
  theme.font_size = 16;

  sablon::testing::LauncherTestHost host("wii");
  host.config.media_name = "Game WAD";
  host.config.media_label = "Game files";
  host.config.dlc_installed_count = nullptr;
  host.advanced_flag = 1;
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, &host.settings, &host.config, nullptr);
  std::snprintf(m->pending_disc_path, sizeof m->pending_disc_path, "/home/user/games/My Game (USA).wad");
  std::snprintf(m->media_key_error, sizeof m->media_key_error, "This is not a Wii common key.");
  std::snprintf(host.media_key_path, sizeof host.media_key_path, "/home/user/keys/wrong.bin");
  std::snprintf(m->dlc_source, sizeof m->dlc_source, "/home/user/dlc/b.wad");
  std::snprintf(m->dlc_status, sizeof m->dlc_status, "1 installed, 1 failed");
  m->dlc_installed = 2;
  m->dlc_failed = true;

  // The panels must really draw: their texts and buttons fill the draw lists.
  for (int i = 0; i < 3; ++i) frame([&] { panel_game_draw(m, &theme); });
  const int game_vertices = ImGui::GetDrawData()->TotalVtxCount;
  frame([] {});
  const int empty_vertices = ImGui::GetDrawData()->TotalVtxCount;
  if (game_vertices < empty_vertices + 300) {
    std::fprintf(stderr, "the game panel drew %d vertices over an empty frame's %d\n", game_vertices, empty_vertices);
    return 1;
  }

  const int rounds = brief ? 5 : 2000;
  const double empty_ms = measure(rounds, [] {});
  const double game_ms = std::max(0.0, measure(rounds, [&] { panel_game_draw(m, &theme); }) - empty_ms);
  const double system_ms = std::max(0.0, measure(rounds, [&] { panel_system_draw(m, &theme); }) - empty_ms);
  sablon::bench::report("Wii game panel, CPU per frame", fmt::format("{:.4f} ms", game_ms), "<= 0.5 ms (1/32)",
                        game_ms / kFrameMs);
  sablon::bench::report("Wii system panel, CPU per frame", fmt::format("{:.4f} ms", system_ms), "<= 0.5 ms (1/32)",
                        system_ms / kFrameMs);

  launcher_model_release(m);
  ImGui::DestroyContext(context);
  return 0;
}
