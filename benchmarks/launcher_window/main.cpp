// The launcher window idling on the Wii host's dashboard, on a real window: the frames it draws in ten
// seconds, the UI thread's share of a core outside the buffer swap (everything the thread does, waiting
// for and routing events and polling input included, less what the swap itself takes; the swap is timed
// by wrapping the platform's present at link time), the part of it spent building and drawing the frames
// (from the host frame hook's stage 0, before a frame is built, to its stage 1, before the swap), the
// part of it the GL driver takes in the calls that draw (the software rasteriser does its vertex work
// there, on this thread), the swap's own time, and how long after the window run begins the first frame is swapped to
// the screen (its boot marks).
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <imgui.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "loaded_libraries.hpp"
#include "report.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Time spent in one wrapped call, summed over the measured frames.
struct Timed {
  double cpu_ms = 0;
  double wall_ms = 0;
  int calls = 0;
};

struct Idle {
  Clock::time_point start;
  double seconds = 10;
  int frames = 0;
  double stage0_cpu = 0;
  double building_cpu = 0;  // summed from stage 0 to stage 1
  Clock::time_point measured_from;
  double cpu_from = 0;
  double cpu_to = 0;
  bool measuring = false;
  bool done = false;
  Timed swap;  // the platform's present
  Timed draw;  // the GL calls that draw the frame: the clear and the back end's draw of Dear ImGui's lists
};

Idle* g_idle = nullptr;

// Runs `call`, adding its time to `field` while the measured stretch runs: from the first measured frame's
// stage 1 to the last one's, which holds the draws of the frames after the first and the swaps of the
// frames before the last.
template <typename Call>
void timed(Timed Idle::* field, Call&& call) {
  Idle* idle = g_idle != nullptr && g_idle->measuring && !g_idle->done ? g_idle : nullptr;
  const double cpu = thread_cpu_ms();
  const auto wall = Clock::now();
  call();
  if (idle == nullptr) return;
  Timed& into = idle->*field;
  into.cpu_ms += thread_cpu_ms() - cpu;
  into.wall_ms += std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
  ++into.calls;
}

}  // namespace

// The benchmark links with these calls of the window run wrapped, so that the GL driver's share of the
// UI thread is known: the swap is left out of the launcher's share, and the drawing calls are shown.
void __real__Z25launcher_platform_presentP16LauncherPlatform(LauncherPlatform* platform) __asm__(
    "__real__Z25launcher_platform_presentP16LauncherPlatform");
extern "C" void __wrap__Z25launcher_platform_presentP16LauncherPlatform(LauncherPlatform* platform) {
  timed(&Idle::swap, [&] { __real__Z25launcher_platform_presentP16LauncherPlatform(platform); });
}
void __real__Z32ImGui_ImplOpenGL3_RenderDrawDataP10ImDrawData(ImDrawData* data) __asm__(
    "__real__Z32ImGui_ImplOpenGL3_RenderDrawDataP10ImDrawData");
extern "C" void __wrap__Z32ImGui_ImplOpenGL3_RenderDrawDataP10ImDrawData(ImDrawData* data) {
  timed(&Idle::draw, [&] { __real__Z32ImGui_ImplOpenGL3_RenderDrawDataP10ImDrawData(data); });
}
extern "C" void __real_glClear(GLbitfield mask);
extern "C" void __wrap_glClear(GLbitfield mask) {
  timed(&Idle::draw, [&] { __real_glClear(mask); });
}

namespace {

void hook(void* context, LauncherModel*, LauncherPlatform* platform, s32 stage) {
  auto* idle = static_cast<Idle*>(context);
  if (stage == 0) {
    idle->stage0_cpu = thread_cpu_ms();
    return;
  }
  const double now_cpu = thread_cpu_ms();
  const auto now = Clock::now();
  // The first second settles the fonts and the first frames; the count starts after it.
  if (!idle->measuring && now - idle->start >= std::chrono::seconds(1)) {
    idle->measuring = true;
    idle->measured_from = now;
    idle->cpu_from = now_cpu;
    return;
  }
  if (!idle->measuring || idle->done) return;
  ++idle->frames;
  idle->building_cpu += now_cpu - idle->stage0_cpu;
  if (now - idle->measured_from >= std::chrono::duration<double>(idle->seconds)) {
    // The measured stretch ends before this frame's swap: its CPU time and its swaps cover the same frames.
    idle->done = true;
    idle->cpu_to = now_cpu;
    platform->quit_requested = true;
  }
}

// The "total" milliseconds of each boot mark in the log.
std::map<std::string, double> boot_marks(const std::string& log) {
  std::map<std::string, double> marks;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("total");
    const std::size_t label = line.find("tkui:");
    if (line.rfind("[boot-timing]", 0) != 0 || at == std::string::npos || label == std::string::npos) continue;
    marks.emplace(line.substr(label), std::strtod(line.c_str() + at + 5, nullptr));
  }
  return marks;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  setenv("ZAV_BOOT_TIMING", "1", 1);
  sablon::testing::LauncherTestHost host("wii");
  LauncherModel model{};
  launcher_model_init(&model, &host.settings, &host.config, nullptr);
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "wii");
  LauncherPlatform platform{};
  if (!launcher_platform_open(&platform, "launcher idle benchmark", 1280, 720)) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  // The GL driver stays loaded after the window closes, as the launcher's own runs keep it, so that what it
  // keeps for its lifetime is not counted as a leak.
  sablon::testing::keep_loaded_libraries();

  // The boot marks go to standard error, kept in a file for the run.
  const std::filesystem::path log_path =
      std::filesystem::temp_directory_path() / fmt::format("sablon-bench-window-{}", getpid());
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);

  Idle idle;
  idle.seconds = brief ? 1 : 10;
  idle.start = Clock::now();
  g_idle = &idle;
  trelk_launcher_set_host_frame_hook(hook, &idle);
  const int code = launcher_backend_run(&platform, &model, &theme);
  trelk_launcher_set_host_frame_hook(nullptr, nullptr);
  g_idle = nullptr;

  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(log_path);
  const std::string log{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(log_path);
  launcher_platform_close(&platform);
  launcher_model_release(&model);
  if (code != 2) {
    std::fprintf(stderr, "the window run ended with %d, not as a quit\n", code);
    return 1;
  }

  const double wall_ms = idle.seconds * 1e3;
  const double fps = idle.frames / idle.seconds;
  sablon::bench::report(fmt::format("launcher idle on the dashboard, frames a second over {:.0f} s", idle.seconds),
                        fmt::format("{:.1f}", fps), "about 60", fps / 60);
  const double outside = (idle.cpu_to - idle.cpu_from - idle.swap.cpu_ms) / wall_ms;
  sablon::bench::report("launcher idle, UI thread outside the buffer swap, share of a core",
                        fmt::format("{:.1f} %", 100 * outside), "< 10 %", outside / 0.10);
  const double building = idle.building_cpu / wall_ms;
  sablon::bench::report("launcher idle, UI thread building and drawing the frames, share of a core",
                        fmt::format("{:.1f} %", 100 * building), "< 10 %", building / 0.10);
  const double driver = idle.draw.cpu_ms / wall_ms;
  sablon::bench::report("launcher idle, of the UI thread outside the swap: the GL driver's drawing calls",
                        fmt::format("{:.1f} %", 100 * driver), "(the driver's)", driver / 0.10);
  const double launcher = outside - driver;
  sablon::bench::report("launcher idle, of the UI thread outside the swap: all but the GL driver's drawing calls",
                        fmt::format("{:.1f} %", 100 * launcher), "< 10 %", launcher / 0.10);
  const double swap_each = idle.swap.calls > 0 ? idle.swap.wall_ms / idle.swap.calls : 0;
  sablon::bench::report("launcher idle, buffer swap (the GL driver's drawing and the copy to the display), a frame",
                        fmt::format("{:.2f} ms", swap_each), "(the driver's)", swap_each / 16);
  const auto marks = boot_marks(log);
  const auto begin = marks.find("tkui:backend_run:begin");
  const auto swap = marks.find("tkui:first_swap");
  if (begin == marks.end() || swap == marks.end()) {
    std::fprintf(stderr, "the boot marks are missing:\n%s", log.c_str());
    return 1;
  }
  const double first = swap->second - begin->second;
  sablon::bench::report("launcher window, first swap after the window run begins", fmt::format("{:.1f} ms", first),
                        "<= 500 ms", first / 500);
  return 0;
}
