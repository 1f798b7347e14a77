// The frame blend and the flash guard over a 1920 x 1080 game frame against the 16.7 ms UI frame. The
// frames alternate between two scenes, so the blend mixes different pixels and the guard has to limit
// every frame rather than pass it through.
#include <fmt/format.h>

#include <vector>

#include "allocations.hpp"
#include "best_time.hpp"
#include "launcher/frame_filters/flash_guard.hpp"
#include "launcher/frame_filters/frame_blend.hpp"
#include "report.hpp"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kFrameNs = 16.7e6;

// Noise kept within the dark or the bright quarter of every channel.
std::vector<u32> scene(u32 seed, bool bright) {
  std::vector<u32> pixels(static_cast<size_t>(kWidth) * kHeight);
  u32 state = seed;
  for (u32& pixel : pixels) {
    state = state * 1664525u + 1013904223u;
    const u32 noise = (state >> 8) & 0x3F3F3Fu;
    pixel = 0xFF000000u | (bright ? noise | 0xC0C0C0u : noise);
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const int rounds = brief ? 3 : 100;
  const std::vector<u32> dark = scene(1, false), bright = scene(2, true);
  std::vector<u32> frame = dark;
  int which = 0;
  // Each round starts from a fresh copy of the next scene, made outside the timing, as a game frame
  // comes to the filters just drawn.
  const auto next_scene = [&] { frame = (which++ & 1) ? dark : bright; };

  TrelkFrameBlend* blend = trelk_frame_blend_create();
  TrelkFlashGuard* guard = trelk_flash_guard_create();
  if (blend == nullptr || guard == nullptr) return 1;
  trelk_frame_blend_apply(blend, frame.data(), kWidth, kHeight, kWidth * 4);
  int blended = 0;
  u64 before = sablon::bench::allocations_on_this_thread();
  const double blend_ns = sablon::bench::best_ns_after(rounds, next_scene, [&] {
    blended += trelk_frame_blend_apply(blend, frame.data(), kWidth, kHeight, kWidth * 4);
  });
  const u64 blend_allocations = sablon::bench::allocations_on_this_thread() - before;

  trelk_flash_guard_set_limit(guard, 24);
  trelk_flash_guard_apply(guard, frame.data(), kWidth, kHeight, kWidth * 4);
  int limited = 0;
  before = sablon::bench::allocations_on_this_thread();
  const double guard_ns = sablon::bench::best_ns_after(rounds, next_scene, [&] {
    limited += trelk_flash_guard_apply(guard, frame.data(), kWidth, kHeight, kWidth * 4);
  });
  const u64 guard_allocations = sablon::bench::allocations_on_this_thread() - before;
  trelk_frame_blend_destroy(blend);
  trelk_flash_guard_destroy(guard);
  if (blended == 0 || limited == 0) return 1;  // a filter that never acted measured nothing

  sablon::bench::report("frame blend at 1920 x 1080", fmt::format("{:.3f} ms", blend_ns / 1e6), "< 2 ms",
                        blend_ns / kFrameNs);
  sablon::bench::report("flash guard at 1920 x 1080",
                        fmt::format("{:.3f} ms ({} of the frames limited)", guard_ns / 1e6, limited), "< 2 ms",
                        guard_ns / kFrameNs);
  if (sablon::bench::allocations_counted()) {
    sablon::bench::report("frame blend and flash guard, allocations per frame",
                          fmt::format("{}", (blend_allocations + guard_allocations) / (2 * rounds)), "0", 0);
  }
  return 0;
}
