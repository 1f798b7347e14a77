// CPU cost of the player and save screens against the 16 ms frame: the memory card manager with two full
// cards of animated icons (at most 1/8), the PS1 configuration page with its keyboard grid (at most
// 1/8), the capture routing per event (at most 5 microseconds), and how
// often the keyboard-profile row reads its folder over frames in which nothing changed (only when stale).
#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "headless_imgui.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/players/card_manager.hpp"
#include "launcher/screens/players/keyboard_profiles.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_host/memory_card_service.hpp"
#include "report.hpp"
#include "temporary_folder.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.0;

std::unique_ptr<LauncherModel> model_for(sablon::testing::LauncherTestHost& host) {
  auto model = std::make_unique<LauncherModel>();
  launcher_model_init(model.get(), &host.settings, &host.config, nullptr);
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  sablon::bench::headless_imgui();
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "psx");
  const int rounds = brief ? 5 : 1000;

  // Two full cards: fifteen one-block saves each, every one with three icon frames.
  sablon::testing::LauncherTestHost host("psx");
  sablon::testing::MemoryCardService cards;
  for (const char* path : {"/cards/a.mcd", "/cards/b.mcd"})
    for (int i = 0; i < 15; ++i)
      cards.cards[path].push_back({fmt::format("BASLUS-{:05}", i), fmt::format("Save number {}", i), 1, 3});
  const TrelkLauncherCCardService table = cards.table();
  auto m = model_for(host);
  m->card_service = &table;
  std::snprintf(m->settings.memcard_path[0], 512, "%s", "/cards/a.mcd");
  std::snprintf(m->settings.memcard_path[1], 512, "%s", "/cards/b.mcd");
  if (!card_manager_ui::start(m.get()) || card_manager_ui::state().cards[1].content.saves.size() != 15) {
    std::fprintf(stderr, "the card manager did not open both cards\n");
    return 1;
  }
  const auto manager = [&] { card_manager_ui::draw(m.get(), &theme); };
  for (int i = 0; i < 3; ++i) sablon::bench::headless_frame(manager);
  // The manager must really draw: thirty icons of 256 squares each and their rows.
  const int manager_vertices = ImGui::GetDrawData()->TotalVtxCount;
  if (manager_vertices < 30 * 256 * 4) {
    std::fprintf(stderr, "the card manager drew only %d vertices\n", manager_vertices);
    return 1;
  }
  const double empty_ms = sablon::bench::headless_measure(rounds, [] {}).first;
  const double manager_ms = std::max(0.0, sablon::bench::headless_measure(rounds, manager).first - empty_ms);
  sablon::bench::report("Card manager, two full cards with animated icons, CPU per frame",
                        fmt::format("{:.4f} ms", manager_ms), "<= 2 ms (1/8)", manager_ms / kFrameMs);
  card_manager_ui::shutdown();

  // The routing while a key capture listens: key presses and releases, mouse motion.
  sablon::testing::LauncherTestHost wii("wii");
  auto w = model_for(wii);
  SDL_Event events[3]{};
  events[0].type = SDL_EVENT_MOUSE_MOTION;
  events[1].type = SDL_EVENT_KEY_UP;
  events[1].key.scancode = SDL_SCANCODE_A;
  events[2].type = SDL_EVENT_MOUSE_MOTION;
  const int event_rounds = brief ? 100 : 2000000;
  launcher_model_begin_capture(w.get(), 0);
  const auto start = Clock::now();
  int used = 0;
  for (int i = 0; i < event_rounds; ++i) used += capture_route_event(w.get(), &events[i % 3]) ? 1 : 0;
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / event_rounds;
  sablon::bench::report("Capture routing, per event", fmt::format("{:.4f} us ({} used)", us, used), "<= 5 us",
                        us / 5.0);

  // The configuration page of a keyboard player on the PS1: 48 key slots, one key bound twice.
  // Its key file lives in a folder of its own: the page writes the keys it is given.
  const sablon::testing::TemporaryFolder keys("bench-players");
  auto page = model_for(host);
  launcher_binds_load(page.get(), keys.file("config.ini").c_str(), keys.file("keybinds.ini").c_str());
  page->config_player = 0;
  page->settings.controller_source[0] = kSourceKeyboard;
  launcher_binds_set_button_slot(page.get(), 1, 5, 1, SDL_SCANCODE_X);
  launcher_binds_set_button_slot(page.get(), 1, 6, 1, SDL_SCANCODE_X);
  kb_profile_reset();
  const auto config = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1280, 900));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    panel_controller_config_draw(page.get(), &theme);
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) sablon::bench::headless_frame(config);
  const int config_vertices = ImGui::GetDrawData()->TotalVtxCount;
  if (config_vertices < 48 * 4 * 2) {
    std::fprintf(stderr, "the configuration page drew only %d vertices\n", config_vertices);
    return 1;
  }
  const double config_ms = std::max(0.0, sablon::bench::headless_measure(rounds, config).first - empty_ms);
  sablon::bench::report("Configuration page, PS1 keyboard grid of 48 slots with duplicate marks, CPU per frame",
                        fmt::format("{:.4f} ms", config_ms), "<= 2 ms (1/8)", config_ms / kFrameMs);

  // The keyboard-profile row over frames in which nothing changes.
  auto p = model_for(host);
  launcher_binds_load(p.get(), "/nonexistent/config.ini", nullptr);
  kb_profile_reset();
  const auto row = [&] { draw_kb_profile_row(p.get(), &theme, 0); };
  sablon::bench::headless_frame(row);
  const u64 reads = kb_profile_reads();
  if (reads == 0) {
    std::fprintf(stderr, "the keyboard-profile row did not draw\n");
    return 1;
  }
  const int frames = brief ? 10 : 600;
  for (int i = 0; i < frames; ++i) sablon::bench::headless_frame(row);
  const u64 extra = kb_profile_reads() - reads;
  sablon::bench::report("Keyboard-profile row, folder reads over unchanged frames",
                        fmt::format("{} reads in {} frames", extra, frames), "0 (read only when stale)",
                        static_cast<double>(extra));
  return extra == 0 ? 0 : 1;
}
