#include <SDL3/SDL.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/overlay/imgui.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/window.hpp"
#include "support/scoped_environment.hpp"
#include "support/window_capture.hpp"

namespace orlith_test {
namespace {

// The EFB (640 x 528) fitted into the window keeps its aspect: bars left and right, or above and below.
struct Fit {
  std::uint32_t x, y, width, height;
};

Fit expected_fit(std::uint32_t width, std::uint32_t height) {
  const auto h = static_cast<std::uint32_t>(std::lround(width * 528.0 / 640.0));
  if (h < height) return {0, (height - h) / 2, width, h};
  const auto w = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::lround(height * 640.0 / 528.0)), width);
  return {(width - w) / 2, 0, w, height};
}

void expect_colour_inside_bars(const Screenshot& shot, Pixel colour) {
  ASSERT_GT(shot.width, 0u);
  const Fit fit = expected_fit(shot.width, shot.height);
  const Pixel black{0, 0, 0};
  const std::uint32_t mid_y = fit.y + fit.height / 2;
  const std::uint32_t mid_x = fit.x + fit.width / 2;
  EXPECT_EQ(shot.at(mid_x, mid_y), colour);
  EXPECT_EQ(shot.at(fit.x, mid_y), colour);
  EXPECT_EQ(shot.at(fit.x + fit.width - 1, mid_y), colour);
  EXPECT_EQ(shot.at(mid_x, fit.y), colour);
  EXPECT_EQ(shot.at(mid_x, fit.y + fit.height - 1), colour);
  if (fit.x > 0) {
    EXPECT_EQ(shot.at(fit.x - 1, mid_y), black);
    EXPECT_EQ(shot.at(0, mid_y), black);
    EXPECT_EQ(shot.at(fit.x + fit.width, mid_y), black);
  }
  if (fit.y > 0) {
    EXPECT_EQ(shot.at(mid_x, fit.y - 1), black);
    EXPECT_EQ(shot.at(mid_x, fit.y + fit.height), black);
  }
}

TEST_F(PlatformTest, ClearedFramePresentsItsColourInsideExactBarsAlsoAfterAResize) {
  clear_color = {1, 0, 0, 1};
  present_frames(3);
  expect_colour_inside_bars(capture_window(info_.window), Pixel{255, 0, 0});

  SDL_SetWindowSize(info_.window, 1000, 500);
  SDL_SyncWindow(info_.window);
  clear_color = {0, 0, 1, 1};
  // A present takes the new size once the window has it, however long that takes on this host. The size is
  // read once the render worker, which writes it, has finished its work.
  for (;;) {
    present_frame();
    orlith::gfx::gpu_synchronize();
    if (orlith::webgpu::g_graphicsConfig.surfaceConfiguration.width == 1000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  present_frames(3);
  orlith::gfx::gpu_synchronize();
  const Screenshot shot = capture_window(info_.window);
  EXPECT_EQ(shot.width, 1000u);
  EXPECT_EQ(orlith::webgpu::g_graphicsConfig.surfaceConfiguration.width, 1000u);
  expect_colour_inside_bars(shot, Pixel{0, 0, 255});
}

TEST_F(PlatformTest, AReleasedSurfacePresentsAgain) {
  clear_color = {0, 1, 0, 1};
  present_frames(2);
  orlith::webgpu::release_surface();
  EXPECT_FALSE(orlith::webgpu::g_surface);
  // A frame presented without a surface asks for it back through the event loop.
  present_frames(3);
  EXPECT_TRUE(orlith::webgpu::g_surface);
  expect_colour_inside_bars(capture_window(info_.window), Pixel{0, 255, 0});
}

TEST_F(PlatformTest, PresentsAreCountedForTheFrameRate) {
  present_frames(10);
  EXPECT_GT(orlith::gfx::calculate_fps(), 0.0f);
  EXPECT_GT(orlith::gfx::calculate_game_fps(), 0.0f);
}

}  // namespace
}  // namespace orlith_test

namespace orlith_test {
namespace {

TEST_F(PlatformTest, AnOverlayFrameLeftOpenIsClosedByTheNextOne) {
  const OrlithWindowSize size = orlith::window::get_window_size();
  orlith::imgui::new_frame(size);  // a frame whose recording was refused: never frozen
  const int frames = ImGui::GetFrameCount();
  orlith::imgui::new_frame(size);
  EXPECT_EQ(ImGui::GetFrameCount(), frames + 1);
  ASSERT_TRUE(orlith::gfx::begin_frame(false));
  orlith_set_fps_overlay(true);
  orlith_end_frame();  // draws the overlay into the open frame and presents it
  orlith_set_fps_overlay(false);
  orlith::gfx::gpu_synchronize();
  EXPECT_TRUE(orlith::imgui::freeze().get() == nullptr);  // nothing is left open
}

}  // namespace
}  // namespace orlith_test

namespace orlith_test {
namespace {

TEST_F(PlatformTest, AProfilerFrameNeverEndedDoesNotStopLaterFramesFromBeingMeasured) {
  TearDown();
  sablon::testing::set_environment("TAZEL_ORLITH_GPU_PROF", "1");
  SetUp();
  sablon::testing::unset_environment("TAZEL_ORLITH_GPU_PROF");
  namespace prof = orlith::webgpu::gpu_prof;
  ASSERT_TRUE(prof::enabled()) << "the software driver offers timestamp queries";
  orlith::gfx::gpu_synchronize();
  orlith::gfx::render_worker::enqueue_work([] {
    const wgpu::CommandEncoder abandoned = orlith::webgpu::g_device.CreateCommandEncoder();
    prof::frame_begin(abandoned);  // begun, never ended
    const wgpu::CommandEncoder next = orlith::webgpu::g_device.CreateCommandEncoder();
    prof::frame_begin(next);
    EXPECT_NE(prof::pass_writes("measured"), nullptr);
    prof::frame_end(next);
  });
  orlith::gfx::gpu_synchronize();
}

}  // namespace
}  // namespace orlith_test

namespace orlith_test {
namespace {

// The overlay's GPU objects are rebuilt for a new display scale only once the render worker, which may be
// drawing with them, is parked.
TEST_F(PlatformTest, AScaleChangeRebuildsTheOverlayOnlyWhileTheWorkerIsParked) {
  present_frames(1);  // the overlay has seen its first scale
  std::atomic<bool> started{false}, rebuilt{false}, rebuilt_while_drawing{false};
  orlith::gfx::render_worker::enqueue_work([&] {
    started = true;
    // Stands for a present drawing the overlay: it gives the main thread ample time to rebuild.
    for (int i = 0; i < 100 && !rebuilt; ++i) std::this_thread::sleep_for(std::chrono::milliseconds{5});
    rebuilt_while_drawing = rebuilt.load();
  });
  while (!started) std::this_thread::yield();
  OrlithWindowSize size = orlith::window::get_window_size();
  size.displayScale *= 2;
  orlith::imgui::new_frame(size);
  rebuilt = true;
  orlith::gfx::gpu_synchronize();
  EXPECT_FALSE(rebuilt_while_drawing);
  EXPECT_TRUE(orlith::imgui::freeze());  // the frame started after the rebuild is whole
}

}  // namespace
}  // namespace orlith_test

namespace orlith_test {
namespace {

std::vector<std::string> g_platformLines;

void keep_platform_lines(OrlithLogLevel, const char* module, const char* message, std::uint32_t length) {
  if (std::string_view{module} == "orlith") g_platformLines.emplace_back(message, length);
}

std::size_t render_events(morvik::present_trace::Event event) {
  namespace trace = morvik::present_trace;
  std::size_t count = 0;
  for (std::size_t i = 0; i < std::min<std::uint64_t>(trace::render.count.load(), trace::kRecords); ++i) {
    count += trace::render.records[i].event == event ? 1 : 0;
  }
  return count;
}

// While presenting is suppressed, frames are submitted but the surface is neither asked for an image nor
// presented, and nothing is logged for it.
TEST_F(PlatformTest, ASuppressedPresentSubmitsWithoutTouchingTheSurface) {
  namespace trace = morvik::present_trace;
  present_frames(1);
  const std::string trace_file = cache_folder() + "/present-trace.csv";
  sablon::testing::set_environment("MORVIK_GX_HITCH_TRACE", trace_file.c_str());
  trace::allocate_from_environment();
  sablon::testing::unset_environment("MORVIK_GX_HITCH_TRACE");
  ASSERT_NE(trace::render.records, nullptr);
  const OrlithStartConfig saved = orlith::g_config;
  orlith::g_config.logCallback = keep_platform_lines;
  orlith::g_config.logLevel = kOrlithLogDebug;
  g_platformLines.clear();
  orlith_set_present_suppressed(true);
  present_frames(3);
  const std::size_t submitted = render_events(trace::kSubmitted);
  const std::size_t acquired = render_events(trace::kAcquireBegins);
  const std::size_t presented = render_events(trace::kPresentBegins);
  orlith_set_present_suppressed(false);
  present_frames(1);
  const std::size_t acquired_after = render_events(trace::kAcquireBegins);
  orlith::g_config = saved;
  trace::write_and_free();
  EXPECT_EQ(submitted, 3u);
  EXPECT_EQ(acquired, 0u);
  EXPECT_EQ(presented, 0u);
  EXPECT_TRUE(g_platformLines.empty()) << g_platformLines.front();
  EXPECT_GE(acquired_after, 1u) << "presenting again asks the surface for its image";
}

}  // namespace
}  // namespace orlith_test
