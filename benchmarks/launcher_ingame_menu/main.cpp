// The software-drawn in-game menu over a 1920 x 1080 game frame against the 16.7 ms UI frame: the
// standard pages open on the busiest page, with a status and a toast, and no allocation once warm.
#include <fmt/format.h>

#include <cstdlib>
#include <vector>

#include "allocations.hpp"
#include "best_time.hpp"
#include "launcher/ingame_menu/runtime_ui.hpp"
#include "report.hpp"

namespace {

// Every item reads as its minimum, and set_value accepts a change without storing it, so the
// values shown stay the same from frame to frame.
bool get_value(void*, const TrelkRuntimeUiItem* item, s32* out) {
  *out = item->min;
  return true;
}
bool set_value(void*, const TrelkRuntimeUiItem*, s32) { return true; }

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  constexpr int kWidth = 1920, kHeight = 1080;
  constexpr double kFrameNs = 16.7e6;
  TrelkRuntimeUiStandard standard{};
  standard.config.title = "Settings";
  standard.config.subtitle = "Benchmark";
  standard.config.get_value = get_value;
  standard.config.set_value = set_value;
  // Sets the lowest 22 bits, 0 to 21.
  standard.features = (u64{1} << 22) - 1;
  standard.view_modes = 6;
  TrelkRuntimeUi* ui = trelk_runtime_ui_create_standard(&standard);
  if (ui == nullptr) return 1;
  trelk_runtime_ui_open_section(ui, "System");
  trelk_runtime_ui_set_toast(ui, "Saved state", "Slot 1");
  std::vector<u32> frame(static_cast<size_t>(kWidth) * kHeight, 0xFF204060u);
  // One render before the count starts, so that what the menu allocates on first use is not
  // charged to the measured frames. The last argument is the row length in bytes, 1920 * 4 = 7680.
  trelk_runtime_ui_render_argb8888(ui, frame.data(), kWidth, kHeight, kWidth * 4);
  const int rounds = brief ? 3 : 200;
  const u64 before = sablon::bench::allocations_on_this_thread();
  const double ns = sablon::bench::best_ns(rounds, [&] {
    // The status is set again in each round, so its cost is part of both the time and the
    // allocation count.
    trelk_runtime_ui_set_status(ui, "Saved");
    trelk_runtime_ui_render_argb8888(ui, frame.data(), kWidth, kHeight, kWidth * 4);
  });
  const u64 allocations = sablon::bench::allocations_on_this_thread() - before;
  // The ratio is the share of a UI frame taken: 1.67 ms would give 0.1.
  sablon::bench::report("software in-game menu at 1920 x 1080", fmt::format("{:.3f} ms", ns / 1e6), "<= 2 ms",
                        ns / kFrameNs);
  // Without a working counter the difference would say nothing, so the line is left out.
  if (sablon::bench::allocations_counted()) {
    sablon::bench::report("software in-game menu, allocations per frame", fmt::format("{}", allocations / rounds), "0",
                          0);
  }
  trelk_runtime_ui_destroy(ui);
  return 0;
}
