/*
 * Checks how an image of one size is fitted into a target of another, and which of several aspect
 * settings wins, by comparing whole viewports exactly. Besides its four arguments, the calculation
 * depends on a fixed aspect, an SDL hint and an aspect held per thread, so the fixture clears all
 * three after a test. A separate test at the end checks how numbered profiler names are grouped.
 */
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <thread>

#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/surface.hpp"

namespace {

using orlith::webgpu::calculate_present_viewport;
using orlith::webgpu::set_fixed_present_aspect;
using orlith::webgpu::Viewport;

// Target size first, then source size, in the argument order of calculate_present_viewport.
struct Fit {
  std::uint32_t tw, th, sw, sh;
  Viewport expected;
};

void expect_viewport(const Viewport& got, const Viewport& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.znear, want.znear) << what;
  EXPECT_EQ(got.zfar, want.zfar) << what;
}

class PresentViewport : public ::testing::Test {
 protected:
  // Runs on the test's own thread, so the aspect cleared here is the same per-thread one the test
  // body set.
  void TearDown() override {
    set_fixed_present_aspect(0, 0);
    SDL_ResetHint("MORVIK_GX_FILL_WINDOW");
    morvik::display_aspect::active = {0, 0};
  }
};

TEST_F(PresentViewport, KeepsTheSourceAspectWithCentredBars) {
  const Fit fits[] = {
      {1920, 1080, 640, 480, {240, 0, 1440, 1080, 0, 1}},  // pillarbox
      {1280, 1024, 640, 480, {0, 32, 1280, 960, 0, 1}},    // letterbox
      {1281, 720, 16, 9, {0, 0, 1280, 720, 0, 1}},         // the odd column is dropped by the halving
      {5, 4, 2, 1, {0, 0, 5, 3, 0, 1}},                    // 2.5 rounds away from zero
      {1, 10, 3, 1, {0, 4, 1, 1, 0, 1}},                   // a height rounding to 0 becomes 1
      {1920, 1080, 0, 480, {0, 0, 0, 0, 0, 0}},            // any zero size: all zeros
      {0, 1080, 640, 480, {0, 0, 0, 0, 0, 0}},
  };
  for (const Fit& fit : fits) {
    const std::string what = std::to_string(fit.tw) + "x" + std::to_string(fit.th) + " from " + std::to_string(fit.sw) +
                             "x" + std::to_string(fit.sh);
    expect_viewport(calculate_present_viewport(fit.tw, fit.th, fit.sw, fit.sh), fit.expected, what.c_str());
  }
}

TEST_F(PresentViewport, FixedAspectBeatsTheFillHintWhichBeatsTheSourceAndThreadAspect) {
  // 640 x 528 in 1920 x 1080 is 1309 wide; 4:3 is 1440 wide.
  const Viewport source{305, 0, 1309, 1080, 0, 1};
  const Viewport four_by_three{240, 0, 1440, 1080, 0, 1};
  const Viewport whole{0, 0, 1920, 1080, 0, 1};
  set_fixed_present_aspect(4, 3);
  expect_viewport(calculate_present_viewport(1920, 1080, 640, 528), four_by_three, "fixed 4:3");
  SDL_SetHint("MORVIK_GX_FILL_WINDOW", "1");
  expect_viewport(calculate_present_viewport(1920, 1080, 640, 528), four_by_three, "fixed 4:3 over fill");
  set_fixed_present_aspect(16, 0);  // clears it
  // The fill hint is still on here, so getting the whole window proves that the hint ranks above
  // this aspect.
  morvik::display_aspect::active = {4, 3};
  expect_viewport(calculate_present_viewport(1920, 1080, 640, 528), whole, "fill over the thread's aspect");
  SDL_ResetHint("MORVIK_GX_FILL_WINDOW");
  expect_viewport(calculate_present_viewport(1920, 1080, 640, 528), four_by_three, "the thread's aspect");
  // With the fixed aspect and the hint cleared, the main thread's 4:3 must not reach this thread.
  // Only the source is left: 1080 * 640 / 528 = 1309.09, so 1309 wide, and (1920 - 1309) / 2 =
  // 305.5 drops to 305.
  std::thread other{[&] {
    expect_viewport(calculate_present_viewport(1920, 1080, 640, 528), source, "another thread's own source");
  }};
  other.join();
}

// A trailing number goes together with the spaces before it, but only if some name remains: "2024"
// and "  7" stay whole, and "Copy 3a" does not end in a digit.
TEST(GpuProfilerKinds, NumberedNamesCountAsOneKind) {
  using orlith::webgpu::gpu_prof::kind_name;
  const std::pair<std::string_view, std::string_view> names[] = {
      {"Render pass 12", "Render pass"},
      {"Render pass12", "Render pass"},
      {"Render pass  3", "Render pass"},
      {"Present resample", "Present resample"},
      {"2024", "2024"},
      {"  7", "  7"},
      {"Copy 3a", "Copy 3a"},
  };
  for (const auto& [name, kind] : names) EXPECT_EQ(kind_name(name), kind) << name;
}

}  // namespace
