// A guest frame of 2,000 small draws, each after a state change, fed in 32-byte chunks the way the FIFO
// slot hands them over, decoded and recorded into the frame core through the GX path's frame sink: the
// time on the recording thread per frame and the heap allocations it makes once warm. Needs a display
// (scripts/with-display) for the device.
#include <SDL3/SDL.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <vector>

#include "allocations.hpp"
#include "gx_chunk_feeder.hpp"
#include "hidden_platform.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/frame_core_sink.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "report.hpp"

namespace {

void put8(std::vector<u8>& out, u8 v) { out.push_back(v); }
void put32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) put8(out, static_cast<u8>(v >> shift));
}

std::vector<u8> frame_stream(u32 draws) {
  std::vector<u8> s;
  auto cp = [&](u8 reg, u32 value) {
    put8(s, 0x08);
    put8(s, reg);
    put32(s, value);
  };
  auto bp = [&](u32 word) {
    put8(s, 0x61);
    put32(s, word);
  };
  auto xf = [&](u16 address, std::initializer_list<u32> values) {
    put8(s, 0x10);
    put32(s, static_cast<u32>(values.size() - 1) << 16 | address);
    for (u32 v : values) put32(s, v);
  };
  auto f = [](float v) { return std::bit_cast<u32>(v); };
  // The console's framing of the whole frame, then position-only triangles.
  xf(0x101A, {f(320), f(-240), f(16777215), f(662), f(582), f(16777215)});
  xf(0x1020, {f(2.0f / 640), f(-1), f(-2.0f / 480), f(1), f(1), f(0), 1});
  bp(0x20u << 24 | 342u << 12 | 342);
  bp(0x21u << 24 | 981u << 12 | 821);
  bp(0x59u << 24 | 171u | 171u << 10);
  cp(0x50, 1u << 9);
  cp(0x60, 0);
  cp(0x70, 1u | 4u << 1);
  for (u32 d = 0; d < draws; ++d) {
    bp(0xE1000000u | 1u << 23 | (d & 0xFF));  // a TEV konst colour that changes every draw
    put8(s, 0x90);
    put8(s, 0);
    put8(s, 3);
    const float x = static_cast<float>(d % 600), y = static_cast<float>(d / 600 * 100);
    for (const float v : {x, y, -0.5f, x + 20, y, -0.5f, x, y + 20, -0.5f}) put32(s, f(v));
  }
  return s;
}

void submit_only(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  orlith::gfx::after_submit();
}

// One recorded frame; the milliseconds spent feeding it, and its allocations on this thread.
double frame_ms(const std::vector<u8>& stream, sablon::bench::GxChunkFeeder& feeder, u64& allocations) {
  if (!orlith::gfx::begin_frame(false)) std::abort();
  const u64 before = sablon::bench::allocations_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t offset = 0; offset < stream.size(); offset += 32) {
    feeder.feed(stream.data() + offset, std::min<std::size_t>(32, stream.size() - offset));
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  allocations += sablon::bench::allocations_on_this_thread() - before;
  orlith::gfx::finish();
  orlith::gfx::end_frame(submit_only);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  orlith::gfx::Neighbours neighbours;
  orlith::gx::install_frame_entries(neighbours);
  orlith::gfx::install_texture_entries(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  sablon::bench::start_hidden_platform("GxFrameBench");
  orlith::gx::install_frame_core_sink();
  morvik_orlith_retail_reset();
  GXInit(nullptr, 0);
  GXSetNumTevStages(1);
  GXSetTevOp(0, 4);
  GXFlush();
  orlith::gx::fifo::drain();

  const std::vector<u8> stream = frame_stream(2000);
  sablon::bench::GxChunkFeeder feeder(1 << 16);
  u64 ignored = 0;
  for (int warm = 0; warm < 5; ++warm) frame_ms(stream, feeder, ignored);
  orlith::gfx::gpu_synchronize();
  const int frames = brief ? 5 : 100;
  double best = 1e9, total = 0;
  u64 allocations = 0;
  for (int f = 0; f < frames; ++f) {
    const double ms = frame_ms(stream, feeder, allocations);
    best = std::min(best, ms);
    total += ms;
  }
  orlith::gfx::gpu_synchronize();
  constexpr double kHalfField = 16.7 / 2;
  sablon::bench::report("2000 draws with state changes in 32-byte chunks, decoded and recorded (best frame)",
                        fmt::format("{:.3f} ms (mean {:.3f})", best, total / frames),
                        "under 8.35 ms (ratio >1 is better)", kHalfField / best);
  sablon::bench::report("heap allocations per warm recorded frame", fmt::format("{}", allocations / frames), "0",
                        allocations == 0 ? 1.0 : 0.0);
  orlith::gx::uninstall_frame_core_sink();
  orlith_shutdown();
  return 0;
}
