// Decoding cost of a guest frame of 2,000 small draws, each after a state change, fed in 32-byte chunks
// the way the FIFO slot hands them over (an incomplete trailing command is presented again with the next
// chunk), and the heap allocations made once warm.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocations.hpp"
#include "gx_chunk_feeder.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "report.hpp"

namespace {

void put8(std::vector<u8>& out, u8 v) { out.push_back(v); }
void put16(std::vector<u8>& out, u16 v) {
  put8(out, static_cast<u8>(v >> 8));
  put8(out, static_cast<u8>(v));
}
void put32(std::vector<u8>& out, u32 v) {
  put16(out, static_cast<u16>(v >> 16));
  put16(out, static_cast<u16>(v));
}

std::vector<u8> frame_stream(u32 draws) {
  std::vector<u8> s;
  auto cp = [&](u8 reg, u32 value) {
    put8(s, 0x08);
    put8(s, reg);
    put32(s, value);
  };
  cp(0x50, 1u << 9);
  cp(0x60, 0);
  cp(0x70, 1u | 4u << 1);
  for (u32 d = 0; d < draws; ++d) {
    put8(s, 0x61);  // a TEV konst colour that changes every draw
    put32(s, 0xE1000000u | 1u << 23 | (d & 0xFF));
    put8(s, 0x90);
    put16(s, 3);
    for (int v = 0; v < 9; ++v) put32(s, 0x3F800000u);
  }
  return s;
}

// One draw of `count` twelve-byte vertices.
std::vector<u8> large_draw_stream(u16 count) {
  std::vector<u8> s;
  put8(s, 0x90);
  put16(s, count);
  for (u32 v = 0; v < 3u * count; ++v) put32(s, 0x3F800000u);
  return s;
}

double frame_ms(const std::vector<u8>& stream, sablon::bench::GxChunkFeeder& feeder) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t offset = 0; offset < stream.size(); offset += 32) {
    feeder.feed(stream.data() + offset, std::min<std::size_t>(32, stream.size() - offset));
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const std::vector<u8> stream = frame_stream(2000);
  sablon::bench::GxChunkFeeder feeder(1 << 16);
  morvik_orlith_retail_reset();
  for (int warm = 0; warm < 3; ++warm) frame_ms(stream, feeder);
  const int frames = brief ? 5 : 200;
  double best = 1e9;
  const u64 before = sablon::bench::allocations_total();
  for (int f = 0; f < frames; ++f) best = std::min(best, frame_ms(stream, feeder));
  const u64 allocations = sablon::bench::allocations_total() - before;
  constexpr double kHalfField = 16.7 / 2;
  sablon::bench::report("2000 draws with state changes in 32-byte chunks (decode, draws not recorded)",
                        fmt::format("{:.3f} ms", best), "under 8.35 ms (ratio >1 is better)", kHalfField / best);
  sablon::bench::report("heap allocations per warm frame", fmt::format("{}", allocations / frames), "0",
                        allocations == 0 ? 1.0 : 0.0);

  // Large draws arriving in 32-byte chunks: a draw that waits for its bytes is not decoded again for every
  // chunk, so twice the bytes cost twice the time.
  const std::vector<u8> half = large_draw_stream(0x7FFF);
  const std::vector<u8> full = large_draw_stream(0xFFFF);
  sablon::bench::GxChunkFeeder large_feeder(full.size() + 64);
  double half_ms = 1e9, full_ms = 1e9;
  for (int r = 0; r < (brief ? 1 : 5); ++r) {
    half_ms = std::min(half_ms, frame_ms(half, large_feeder));
    full_ms = std::min(full_ms, frame_ms(full, large_feeder));
  }
  sablon::bench::report("786 KB draw in 32-byte chunks, against twice a 393 KB one", fmt::format("{:.3f} ms", full_ms),
                        fmt::format("linear: 2 x {:.3f} ms (ratio about 1)", half_ms), 2 * half_ms / full_ms);
  return 0;
}
