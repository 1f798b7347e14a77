// CPU cost of one textured GUI quad through the GUI table slot: record validation, the plan builder,
// texture resolution, uniform de-duplication and recording (merged into the previous draw when it can be),
// and the heap allocations it makes once warm. Needs a display (scripts/with-display) for the device.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "allocations.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "report.hpp"
#include "support/native_scene_stand_in.hpp"

namespace {

constexpr int kQuads = 2000;
constexpr std::uint32_t kMem1 = 0x1800000;
// An offset into the 24 MiB of kMem1. The draw's texture names it with the top bit set, as
// 0x80010000, and its 1,024 bytes end at offset 0x10400, well within the block.
constexpr std::uint32_t kTextureAddress = 0x10000;

void fail(const char* sentence) {
  std::fprintf(stderr, "native_gui: %s\n", sentence);
  std::abort();
}

// Ends a frame by submitting its commands and nothing more; no surface is presented here.
void submit_only(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
}

// One frame of quads; returns the nanoseconds of the draw loop and counts its allocations.
double draw_frame(const GcWiiNativeGuiDraw& draw, std::uint64_t& allocations, std::uint64_t& merged) {
  // This stays outside the clock and both counts: the counters are first read after it, so only
  // differences made by the loop below are added to the caller's totals.
  if (!orlith::gfx::begin_frame(false)) std::abort();
  const std::uint32_t merged_before = orlith::gfx::g_mergedDrawCallCount;
  const std::uint64_t before = sablon::bench::allocations_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kQuads; ++i) {
    // The same record goes in every time, so each quad after the first can join the draw before
    // it. A refused quad aborts, since skipping its work would make the average look cheaper.
    if (morvik::draw_native_gui(&draw) != 1) std::abort();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Read before finish and end_frame, whose allocations are not a quad's. Only this thread's
  // allocations count.
  allocations += sablon::bench::allocations_on_this_thread() - before;
  merged += orlith::gfx::g_mergedDrawCallCount - merged_before;
  orlith::gfx::finish();
  orlith::gfx::end_frame(submit_only);
  return std::chrono::duration<double, std::nano>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  orlith::gfx::Neighbours neighbours;
  // Both calls add to one table, which must be filled before install_neighbours receives it.
  orlith::gx::install_frame_entries(neighbours);
  orlith::gfx::gxcore::install_frame_entries(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  SDL_SetHint("MORVIK_RENDER_HIDDEN", "1");
  OrlithStartConfig config{};
  config.appName = "NativeGuiBench";
  config.backend = kOrlithBackendVulkan;
  // Setting the variable is enough: even an empty value or 0 allows a CPU adapter.
  config.allowCpuAdapter = std::getenv("MORVIK_ALLOW_CPU_ADAPTER") != nullptr ? 1 : 0;
  config.logLevel = kOrlithLogError;
  // A named string, because config keeps only pointers into it and they must stay valid through
  // orlith_initialize.
  const std::string folder = std::filesystem::temp_directory_path().string();
  config.cacheDir = folder.c_str();
  config.configDir = folder.c_str();
  orlith_initialize(0, nullptr, &config);
  native_test::RecordingPassSink sink;
  orlith::gx::set_frame_sink(&sink);

  // The record below borrows this storage, so the vector must not be resized or destroyed while
  // the scene host is installed.
  std::vector<std::uint8_t> mem1(kMem1, 0x5A);
  MorvikNativeGxConfig record{};
  record.mem1 = mem1.data();
  record.mem1_size = kMem1;
  morvik::install_scene_host(native_test::standing_session(&record, fail));

  // Four vertices of nine floats: a position, four ones and a texture coordinate pair. The first
  // reads (-1, -1, 0), the ones, then (0, 1).
  const float v[] = {-1, -1, 0, 1, 1, 1, 1, 0, 1, 1,  -1, 0, 1, 1, 1, 1, 1, 1,
                     1,  1,  0, 1, 1, 1, 1, 1, 0, -1, 1,  0, 1, 1, 1, 1, 0, 0};
  // Two triangles that share the diagonal from vertex 0 to vertex 2.
  const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  const GcWiiNativeMesh mesh{v, indices, 4, 6};
  GcWiiNativeGuiDraw draw{};
  draw.draw.mesh_id = morvik::create_native_mesh(&mesh);
  // Identity matrices leave the corners at -1 and 1.
  for (int r = 0; r < 3; ++r) draw.draw.model_view[r][r] = 1;
  for (int r = 0; r < 4; ++r) draw.draw.projection[r][r] = 1;
  draw.draw.viewport_width = 640;
  draw.draw.viewport_height = 528;
  draw.draw.depth_far = 1;
  draw.draw.scissor_width = 640;
  draw.draw.scissor_height = 528;
  draw.draw.texture = {0x80000000u | kTextureAddress, 64 * 16, 6, 16, 16, 0, 0, 0, 1, 1, 1};
  draw.color1 = {10, 20, 30, 255};
  draw.color2 = {250, 240, 230, 255};

  std::uint64_t warm_up = 0;
  std::uint64_t merges = 0;
  // Two untimed frames let caches and buffers grow first. Their allocations go to warm_up, which
  // is not reported, and their merges are cleared.
  draw_frame(draw, warm_up, merges);
  draw_frame(draw, warm_up, merges);
  merges = 0;
  orlith::gfx::gpu_synchronize();
  const int frames = brief ? 5 : 100;
  std::uint64_t allocations = 0;
  double ns = 0;
  for (int f = 0; f < frames; ++f) ns += draw_frame(draw, allocations, merges);
  orlith::gfx::gpu_synchronize();
  const double per_quad = ns / (static_cast<double>(frames) * kQuads);
  // The last argument is target over result: 1500 ns gives 2.0 and 6000 ns gives 0.5.
  sablon::bench::report("submit one textured GUI quad through its table slot", fmt::format("{:.0f} ns", per_quad),
                        "3000 ns", 3000.0 / per_quad);
  // The printed average is an integer division, so 99 allocations over 100 frames show as 0; the
  // score tests the undivided total and would still be 0.0.
  sablon::bench::report("heap allocations per warm frame of 2000 GUI quads", fmt::format("{}", allocations / frames),
                        "0", allocations == 0 ? 1.0 : 0.0);
  const double merged = static_cast<double>(merges) / frames;
  // The target is 1999 because a frame's first quad has no earlier draw to merge into.
  sablon::bench::report("GUI quads merged into the previous draw per frame of 2000", fmt::format("{:.0f}", merged),
                        "1999", merged / 1999.0);
  // The host and the sink point at locals of main, so both are detached before shutdown and before
  // those locals go.
  morvik::uninstall_scene_host();
  orlith::gx::set_frame_sink(nullptr);
  orlith_shutdown();
  return 0;
}
