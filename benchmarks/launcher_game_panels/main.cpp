// CPU cost of the Wii game panel and system panel against the 16 ms frame, each at most 1/32 of it: the
// panels as a first run shows them with a WAD waiting for its key, a rejected key file and a DLC import
// with failures, drawn into a headless Dear ImGui context.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless_imgui.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/image_sources.hpp"
#include "launcher_host/launcher_host.hpp"
#include "report.hpp"
#include "support/loaded_libraries.hpp"
#include "support/temporary_folder.hpp"

LauncherTexture g_boxart{}, g_source_boxart{};
std::string g_source_boxart_path;
float g_game_visible_h = 720;
bool g_game_fill_h = false;
LauncherTexture g_verdict_ok{}, g_verdict_warn{}, g_verdict_bad{}, g_verdict_none{};
bool g_disc_note_reveal = false, g_disc_note_whole = false;
float g_disc_note_top = 0, g_disc_note_bottom = 0, g_disc_note_label = 0;
int g_page_visit = 0;
LauncherTexture g_memcard{};
bool g_save_fill_h = false;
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

// The layouts of the consoles that choose game images: several images with a save import, and one image
// with its verdict, facts, DLC, BIOS note and MSU-1 prompt.
void other_layouts(const LauncherTheme& theme, double empty_ms, int rounds) {
  const auto report = [&](sablon::testing::LauncherTestHost& host, const char* name, const char* expected) {
    auto model = std::make_unique<LauncherModel>();
    LauncherModel* m = model.get();
    launcher_model_init(m, &host.settings, &host.config, nullptr);
    std::snprintf(m->error_text, sizeof m->error_text, "The game image was not accepted.");
    m->msu1_patch_offer = true;
    // The layout must be the one named: its own text is drawn.
    bool drawn = false;
    frame([&] {
      ImGui::LogToBuffer(0);
      panel_game_draw(m, &theme);
      drawn = std::strstr(ImGui::GetCurrentContext()->LogBuffer.c_str(), expected) != nullptr;
      ImGui::LogFinish();
    });
    if (!drawn) {
      std::fprintf(stderr, "%s: \"%s\" not drawn\n", name, expected);
      std::exit(1);
    }
    const double ms = std::max(0.0, measure(rounds, [&] { panel_game_draw(m, &theme); }) - empty_ms);
    sablon::bench::report(name, fmt::format("{:.4f} ms", ms), "<= 0.5 ms (1/32)", ms / kFrameMs);
    launcher_model_release(m);
  };
  {
    sablon::testing::LauncherTestHost several("gba");
    several.config.media_label = nullptr;
    sablon::testing::add_base_and_expansion(several, "/home/user/games/game.gba");
    several.add_record("save_import.get", sablon::testing::save_offer("/home/user/saves/game.sav", 2));
    report(several, "game panel, several images with a save import, CPU per frame", "game.sav");
  }
  sablon::testing::LauncherTestHost single("snes");
  single.config.media_label = nullptr;
  single.config.rom_sources = nullptr;
  report(single, "game panel, one image with its verdict and extras, CPU per frame", "MSU-1 patch available");
}

// An uncompressed 24-bit picture of one colour.
void write_tga(const std::filesystem::path& path, int side, unsigned char shade) {
  std::vector<unsigned char> bytes(18 + static_cast<std::size_t>(side) * side * 3, shade);
  std::fill(bytes.begin(), bytes.begin() + 18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<unsigned char>(side & 0xFF);
  bytes[13] = static_cast<unsigned char>(side >> 8);
  bytes[14] = bytes[12];
  bytes[15] = bytes[13];
  bytes[16] = 24;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The artwork gallery of a disc: scanning and loading its 20 pictures on a change of serial, against the
// 300 ms it may take, and the files it opens in the frames after (none).
void gallery(bool brief) {
  LauncherPlatform platform{};
  if (!launcher_platform_open(&platform, "artwork gallery", 320, 240)) {
    sablon::bench::report("artwork gallery, 20 pictures scanned and loaded", "no OpenGL window", "< 300 ms", 0.0);
    return;
  }
  // The GL driver stays loaded after the window closes, as the launcher's own runs keep it, so that what it
  // keeps for its lifetime is not counted as a leak.
  sablon::testing::keep_loaded_libraries();
  sablon::testing::TemporaryFolder folder("gallery-bench");
  const char* kinds[] = {"front", "back", "disc", "inlay"};
  for (const char* serial : {"SLUS-00001", "SLUS-00002"}) {
    std::filesystem::create_directories(folder.path() / serial);
    for (int i = 0; i < 20; ++i) {
      write_tga(folder.path() / serial / (std::string(kinds[i % 4]) + std::to_string(i) + ".tga"), 256,
                static_cast<unsigned char>(10 * i));
    }
  }
  const std::string art = folder.path().string();
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  m->artwork_gallery = art.c_str();
  const auto show = [&](const std::string& serial) {
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", serial.c_str());
    frame([&] { draw_artwork_gallery(m, 300, 400); });
  };
  const int rounds = brief ? 2 : 10;
  double best_ms = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    show(r % 2 == 0 ? "SLUS-00001" : "SLUS-00002");
    best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (!artwork_gallery_has_pictures()) {
    std::fprintf(stderr, "the gallery loaded no picture\n");
    std::exit(1);
  }
  sablon::bench::report("artwork gallery, 20 pictures scanned and loaded", fmt::format("{:.2f} ms", best_ms),
                        "< 300 ms", best_ms / 16.0);

  // Every open of a file in the pictures' folders, as the kernel reports it.
  const int watch = inotify_init1(IN_NONBLOCK);
  for (const char* serial : {"SLUS-00001", "SLUS-00002"}) {
    inotify_add_watch(watch, (folder.path() / serial).c_str(), IN_OPEN);
  }
  const auto opens = [watch] {
    int n = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
      for (char* p = events; p < events + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
        ++n;
      }
    }
    return n;
  };
  const std::string serial = m->disc_serial;
  for (int i = 0; i < (brief ? 10 : 200); ++i) show(serial);
  const int after_scan = opens();
  // The count itself is seen to work: a change of serial opens the folder and each of its pictures.
  show(serial == "SLUS-00001" ? "SLUS-00002" : "SLUS-00001");
  const int on_change = opens();
  close(watch);
  if (on_change < 20) {
    std::fprintf(stderr, "a change of serial showed only %d opens\n", on_change);
    std::exit(1);
  }
  sablon::bench::report("artwork gallery, files opened in the frames after its scan", fmt::format("{}", after_scan),
                        "0", static_cast<double>(after_scan));
  artwork_gallery_reset();
  launcher_platform_close(&platform);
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
  other_layouts(theme, measure(rounds, [] {}), rounds);
  gallery(brief);
  ImGui::DestroyContext(context);
  return 0;
}
