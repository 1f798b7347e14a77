// Ten launcher and game round trips in one process: a game package whose title goes back to the System
// Menu, which reopens the launcher, whose script presses Play again. The program plays both parts: run
// plainly it makes the package with a copy of itself as the package's program, which, started there,
// hosts the launcher modes and notes its resident memory each time a launcher window opens. Figures: the
// growth of that resident memory from the second opening to the last, the run's peak resident memory
// against a direct run's of the same installed title, and the boot to the first guest instruction of the
// two.
#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher_modes.hpp"
#include "launch/game_run.hpp"
#include "launch/installation.hpp"
#include "launch/package.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/shell/platform.hpp"
#include "platform/clock.hpp"
#include "platform/process.hpp"
#include "report.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHostRole = "SABLON_ROUND_TRIP_HOST";

// The heap's blocks in use, which grow with a leak where resident memory may also grow by the heap's
// fragments and the libraries' own pages.
double heap_in_use_mib() { return static_cast<double>(mallinfo2().uordblks) / (1024 * 1024); }

double resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  return -1;
}

struct Watch {
  SDL_WindowID window = 0;
  bool played = false;
};

// The package's program: one line of resident memory, with the clock, on each launcher window's first
// frame, and the clock on the frame that Play ended.
void note_window(void* context, LauncherModel* model, LauncherPlatform* platform, s32 stage) {
  auto* watch = static_cast<Watch*>(context);
  if (!platform || !platform->window) return;
  if (stage == 0 && SDL_GetWindowID(platform->window) != watch->window) {
    watch->window = SDL_GetWindowID(platform->window);
    watch->played = false;
    std::fprintf(stderr, "{\"launcher_resident_mib\":%.1f,\"launcher_heap_mib\":%.2f,\"opened_ns\":%llu}\n",
                 resident_mib(), heap_in_use_mib(), static_cast<unsigned long long>(sablon::platform::monotonic_ns()));
  }
  if (stage == 1 && model && model->exit_request == kExitLaunch && !watch->played) {
    watch->played = true;
    std::fprintf(stderr, "{\"played_ns\":%llu}\n", static_cast<unsigned long long>(sablon::platform::monotonic_ns()));
  }
}

int host(int argc, char** argv) {
  static Watch watch;
  sablon::app::set_launcher_frame_observer(note_window, &watch);
  const int status = sablon::app::run_launcher_mode({argv + 1, argv + argc}).value_or(2);
  sablon::app::set_launcher_frame_observer(nullptr, nullptr);
  return status;
}

std::vector<double> numbers(const std::string& text, const std::string& name) {
  std::vector<double> found;
  const std::string key = "\"" + name + "\":";
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    found.push_back(std::stod(text.substr(at + key.size())));
  return found;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int fail(const std::string& why) {
  fmt::print(stderr, "bench_launcher_round_trips: {}\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kHostRole)) return host(argc, argv);
  using namespace sablon;
  const int trips = bench::brief_run(argc, argv) ? 2 : 10;
  const fs::path root = fs::temp_directory_path() / fmt::format("bench-round-trips-{:08x}", std::random_device{}());
  const fs::path package = root / "package", user = root / "user";
  fs::create_directories(package);
  fs::create_directories(user);
  fs::copy_file("/proc/self/exe", package / "bench_launcher_round_trips");
  std::ofstream(package / "game.ini") << "[Game]\nBoot=0001000153424c4e\nGraphics=" << RENDERER_LIBRARY
                                      << "\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\nIos=37\nImport=wad\n"
                                         "Name=Round trips\n";
  std::string key;
  std::mt19937_64 random{std::random_device{}()};
  for (int i = 0; i < 2; ++i) key += fmt::format("{:016x}", random());
  std::ofstream(root / "key.txt") << key << "\n";
  const fs::path wad = root / "game.wad";
  std::error_code error;
  const auto made = platform::run_process(
      MAKE_WAD, {"0001000153424c4e", "3031", (root / "key.txt").string(), wad.string(), MENU_RETURN}, {}, error);
  if (!made || made->status != 0) return fail("cannot make the WAD");

  std::string script = "media-key:" + (root / "key.txt").string() + ";media:" + wad.string() + ";wait-ready;play";
  for (int i = 1; i < trips; ++i) script += ";wait:5;play";
  platform::ProcessOptions options;
  options.environment = {{"SABLON_USER_DIR", user.string()},
                         {"ZAV_SCRIPT", script},
                         {"SABLON_SYNC_CYCLES", "20000000"},
                         {"SDL_AUDIO_DRIVER", "dummy"},
                         {"MORVIK_RENDER_HIDDEN", "1"},
                         {"LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}};
  platform::ProcessOptions as_host = options;
  as_host.environment.emplace_back(kHostRole, "1");
  const auto run = platform::run_process((package / "bench_launcher_round_trips").string(),
                                         {"--launcher", "--cycles", "729000000", "-"}, as_host, error);
  const std::string log = read_text(user / "game.log");
  if (!run || run->status != 0) return fail("the launcher run failed:\n" + log);
  const auto resident = numbers(log, "launcher_resident_mib");
  const auto heap = numbers(log, "launcher_heap_mib");
  const auto peaks = numbers(log, "peak_memory_mib");
  const auto boots = numbers(log, "boot_us");
  const auto opened = numbers(log, "opened_ns");
  const auto played = numbers(log, "played_ns");
  const auto walls = numbers(log, "wall_ms");
  if (static_cast<int>(resident.size()) != trips + 1 || static_cast<int>(boots.size()) != trips ||
      static_cast<int>(played.size()) != trips || static_cast<int>(walls.size()) != trips)
    return fail(fmt::format("{} launcher windows and {} runs for {} trips", resident.size(), boots.size(), trips));

  // The same installed title run directly.
  std::string sentence;
  const auto ini = launch::open_title_package(package, sentence);
  const auto game = ini ? launch::verify_installation(*ini, user, sentence) : std::nullopt;
  if (!game) return fail(sentence);
  const auto direct = platform::run_process(
      SABLON_PROGRAM, launch::game_run_arguments(*ini, user, *game, {.cycles = 729000000, .hidden = true}), options,
      error);
  if (!direct) return fail(error.message());
  const auto direct_peak = numbers(direct->out, "peak_memory_mib");
  const auto direct_boot = numbers(direct->out, "boot_us");
  fs::remove_all(root, error);
  if (direct_peak.empty() || direct_boot.empty()) return fail("the direct run gave no end line:\n" + direct->err);

  const double growth = resident.back() - resident[1];
  std::string each;
  for (const double mib : resident) each += fmt::format(" {:.1f}", mib);
  fmt::print(stderr, "resident at each launcher window, MiB:{}\n", each);
  each.clear();
  for (const double mib : heap) each += fmt::format(" {:.2f}", mib);
  fmt::print(stderr, "heap in use at each launcher window, MiB:{}\n", each);
  bench::report(fmt::format("resident at the launcher's reopening, {} round trips", trips),
                fmt::format("{:.1f} MiB after the first, {:.1f} MiB after the last", resident[1], resident.back()),
                "flat", growth <= 1 ? 1.0 : 1.0 / growth);
  bench::report("peak resident, launcher start against a direct run",
                fmt::format("{:.0f} MiB against {:.0f} MiB", peaks.back(), direct_peak[0]), "within 40 MiB",
                40.0 / std::max(1.0, peaks.back() - direct_peak[0]));
  // Play's frame to the first guest instruction: the launcher's close, Play's checks and the run's boot.
  // The run ended when the next launcher window opened, so it began its wall time before that.
  const double play_us = (opened[1] - walls[0] * 1e6 - played[0]) / 1e3 + boots[0];
  bench::report("Play to the first guest instruction, against a direct run's boot",
                fmt::format("{:.0f} ms against {:.0f} ms (the run's own boot {:.0f} ms)", play_us / 1e3,
                            direct_boot[0] / 1e3, boots[0] / 1e3),
                "within 1 s more", 1e6 / std::max(1.0, play_us - direct_boot[0]));
  return 0;
}
