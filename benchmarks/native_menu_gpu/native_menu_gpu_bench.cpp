// The menu's unchanged heavy frame (300 pictures, 20 windows and 100 TextBoxes of 30 glyphs) on the renderer
// library, bound by the machine's own renderer start, in a hidden window on the display: the frame begin,
// its display copy and its completion at the layer's hook sites, each of which waits for the GPU's work
// before it, the panes' submission, and whole fields (begin, panes, copy, completion and the renderer's tick) against
// the 60 fields a second the menu runs at.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "native_menu/heavy_frame.hpp"
#include "native_menu/live_menu.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The vector is taken by value, so sorting leaves the caller's samples in their order. An even
// count gives the upper of the two middle values, not their mean: the brief run's 4 samples give
// index 2, the third smallest. No samples give 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fputs("native_menu_gpu: run under scripts/with-display\n", stderr);
    return 1;
  }
  const sablon::testing::TemporaryFolder folder("menu-gpu-bench");
  live_menu::LiveMenu menu;
  std::string error;
  if (!menu.start(RENDERER_LIBRARY, folder.path(), error)) {
    // An empty error gets a fallback text, so the line printed on failure has a reason in it.
    std::fprintf(stderr, "native_menu_gpu: %s\n", error.empty() ? "the menu's layer did not bind" : error.c_str());
    return 1;
  }
  // The frame's data is built and loaded once, ahead of the loop, so none of that work falls
  // inside a timing.
  layout_test::GuestMemory memory;
  heavy_frame::picture(memory);
  heavy_frame::text_box(memory);
  heavy_frame::copies(memory);
  menu.load(memory, heavy_frame::kFirst, heavy_frame::kEnd);
  const sablon::machine::GxTables& tables = menu.tables();
  const WiiMenuGuestAccess access = menu.access();
  // Both renderers are given the address of this local of main, which outlives them because they
  // are destroyed before main returns.
  WiiMenuNative* layout = wii_menu_native_create(&access, tables.render);
  WiiMenuTextNative* text = wii_menu_text_create(&access, tables.render, tables.gui);
  // The short circuit keeps a null layout from reaching the gui call.
  if (layout == nullptr || text == nullptr || wii_menu_native_gui(layout, tables.gui) != 1) {
    std::fputs("native_menu_gpu: the layout renderers refused the library's tables\n", stderr);
    return 1;
  }
  const WiiMenuView view = layout_test::plain_view();

  std::vector<double> begins, panes, copies, completions, fields;
  const int frames = brief ? 4 : 120;
  for (int n = 0; n < frames + 2; ++n) {  // two to warm up
    const auto start = Clock::now();
    // The comma expression prints the message and then yields 1 as the exit status.
    if (!menu.begin()) return std::fputs("native_menu_gpu: the frame did not begin\n", stderr), 1;
    // One clock reading ends a span and starts the next, so no time is lost between the steps.
    const auto begun = Clock::now();
    if (!heavy_frame::draw(layout, text, view)) return 1;
    const auto drawn = Clock::now();
    if (!menu.copy()) return std::fputs("native_menu_gpu: the frame was not copied\n", stderr), 1;
    const auto copied = Clock::now();
    if (!menu.complete()) return std::fputs("native_menu_gpu: the frame was not completed\n", stderr), 1;
    const auto completed = Clock::now();
    // The tick has no figure of its own; its time counts only in the whole field, which therefore
    // exceeds the sum of the four spans.
    if (menu.session()->tick().failed) return std::fputs("native_menu_gpu: the renderer failed\n", stderr), 1;
    const auto ticked = Clock::now();
    // Warm-up frames are dropped only here, after the checks, so a failure in one still ends the
    // run.
    if (n < 2) continue;
    begins.push_back(milliseconds(begun - start));
    panes.push_back(milliseconds(drawn - begun));
    copies.push_back(milliseconds(copied - drawn));
    completions.push_back(milliseconds(completed - copied));
    fields.push_back(milliseconds(ticked - start));
  }
  // This is the median of whole fields, not a sum of the steps' medians, which may come from
  // different frames.
  const double field_ms = median(fields);
  // The ratio is target over time, so above 1 is faster than needed: a begin of 2 ms gives 16.667
  // / 2 = 8.33.
  sablon::bench::report("heavy frame on the library: begin", fmt::format("{:.2f} ms", median(begins)), "16.7 ms field",
                        16.667 / median(begins));
  sablon::bench::report("heavy frame on the library: its panes prepared and submitted",
                        fmt::format("{:.2f} ms", median(panes)), "3 ms", 3.0 / median(panes));
  sablon::bench::report("heavy frame on the library: display copy", fmt::format("{:.2f} ms", median(copies)),
                        "16.7 ms field", 16.667 / median(copies));
  sablon::bench::report("heavy frame on the library: completion", fmt::format("{:.2f} ms", median(completions)),
                        "16.7 ms field", 16.667 / median(completions));
  // Here the ratio is rate over target: a field of 12.5 ms gives 80.0 a second and 80 / 60 = 1.33.
  sablon::bench::report("heavy frame on the library: fields a second", fmt::format("{:.1f}", 1000.0 / field_ms), "60",
                        1000.0 / field_ms / 60.0);
  const WiiMenuFrameCounters counters = wii_menu_frame_counters();
  wii_menu_text_destroy(text);
  wii_menu_native_destroy(layout);
  std::fflush(stdout);
  menu.session()->stop();
  // Tested after the reports and the teardown, so the figures are printed even when the exit
  // status is 1.
  if (counters.uncovered + counters.failed != 0) {
    std::fputs("native_menu_gpu: the frame layer reported a failure\n", stderr);
    return 1;
  }
  return 0;
}
