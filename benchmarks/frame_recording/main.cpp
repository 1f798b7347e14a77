// CPU cost of recording one GX draw with its uniform push into the frame core, the heap allocations that
// recording makes once warm, and the resident memory of many whole frames recorded, encoded and submitted.
// Needs a display (scripts/with-display) for the device.
#include <SDL3/SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "allocations.hpp"
#include "hidden_platform.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/platform.hpp"
#include "report.hpp"

namespace {

// Counted per thread: the render worker and the driver allocate on their own threads meanwhile.

void submit_only(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
}

std::uint64_t resident_kib() {
  std::ifstream status{"/proc/self/status"};
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      std::uint64_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

constexpr int kDraws = 2000;

// One frame of draws; returns the nanoseconds spent in the draw loop and counts its allocations.
double record_frame(std::uint64_t& allocations) {
  namespace gfx = orlith::gfx;
  if (!gfx::begin_frame(false)) std::abort();
  std::array<std::uint8_t, 64> uniform{};
  const std::uint64_t before = sablon::bench::allocations_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDraws; ++i) {
    uniform[0] = static_cast<std::uint8_t>(i);
    orlith::gx::DrawData draw{};
    draw.uniformRange = gfx::push_uniform(uniform.data(), uniform.size());
    draw.vertexCount = 3;
    draw.instanceCount = 1;
    gfx::push_draw_command(draw);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  allocations += sablon::bench::allocations_on_this_thread() - before;
  gfx::finish();
  gfx::end_frame(submit_only);
  return std::chrono::duration<double, std::nano>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  sablon::bench::start_hidden_platform("OrlithBench");

  std::uint64_t warm_up = 0;
  record_frame(warm_up);
  orlith::gfx::gpu_synchronize();
  const int frames = brief ? 5 : 100;
  std::uint64_t allocations = 0;
  double ns = 0;
  for (int f = 0; f < frames; ++f) ns += record_frame(allocations);
  orlith::gfx::gpu_synchronize();
  const double per_draw = ns / (static_cast<double>(frames) * kDraws);
  sablon::bench::report("record one GX draw with a 64-byte uniform push", fmt::format("{:.0f} ns", per_draw), "300 ns",
                        300.0 / per_draw);
  sablon::bench::report("heap allocations per warm frame of 2000 recorded draws",
                        fmt::format("{}", allocations / frames), "0", allocations == 0 ? 1.0 : 0.0);

  const int long_run = brief ? 50 : 10000;
  const std::uint64_t rss_start = resident_kib();
  std::uint64_t ignored = 0;
  for (int f = 0; f < long_run; ++f) record_frame(ignored);
  orlith::gfx::gpu_synchronize();
  const std::uint64_t rss_end = resident_kib();
  const double growth = rss_end > rss_start ? static_cast<double>(rss_end - rss_start) : 0.0;
  sablon::bench::report(fmt::format("resident memory growth over {} frames", long_run),
                        fmt::format("{:.0f} KiB", growth), "flat (< 1024 KiB)", 1024.0 / std::max(growth, 1.0));
  orlith_shutdown();
  return 0;
}
