#include "renderer/orlith/window/window.hpp"

#include <SDL3/SDL.h>

#include <cstring>

#include "platform_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/window/event_loop.hpp"

namespace orlith_test {
namespace {

namespace window = orlith::window;

int count_resizes() {
  int resizes = 0;
  const OrlithPlatformEvent* events = orlith_update();
  for (; events->type != kOrlithEventEnd; ++events) resizes += events->type == kOrlithEventWindowResized ? 1 : 0;
  return resizes;
}

TEST_F(PlatformTest, FrameBufferSettingsAskForOneResizeEachTimeTheyChange) {
  count_resizes();  // drain what start-up queued
  window::set_frame_buffer_scale(-2);
  EXPECT_EQ(window::frame_buffer_scale(), 0.0f);
  EXPECT_EQ(count_resizes(), 0) << "-2 becomes 0, the value it already had";
  window::set_frame_buffer_scale(2);
  window::set_frame_buffer_scale(2);
  EXPECT_EQ(count_resizes(), 1);
  window::set_frame_buffer_aspect_override(0.5f);
  window::set_frame_buffer_aspect_override(0.5f);
  EXPECT_EQ(count_resizes(), 2);  // the override asks every time
  window::set_frame_buffer_aspect_override(-1);
  EXPECT_EQ(window::frame_buffer_aspect_override(), 0.0f);
  EXPECT_EQ(count_resizes(), 1);
}

TEST_F(PlatformTest, EveryPollEndsWithTheEndEntryAndPassesSdlEventsThrough) {
  SDL_Event event{};
  event.type = SDL_EVENT_USER + 100;
  ASSERT_TRUE(SDL_PushEvent(&event));
  const OrlithPlatformEvent* events = orlith_update();
  bool passed = false;
  for (; events->type != kOrlithEventEnd; ++events) {
    passed |= events->type == kOrlithEventSdl && events->payload.sdl.type == SDL_EVENT_USER + 100;
  }
  EXPECT_TRUE(passed);
  EXPECT_EQ(orlith_update()->type, kOrlithEventEnd);
}

TEST_F(PlatformTest, StartUpResolvesTheConfigurationAndTheWindowSize) {
  EXPECT_EQ(info_.backend, kOrlithBackendVulkan);
  EXPECT_EQ(orlith_get_backend(), kOrlithBackendVulkan);
  EXPECT_EQ(info_.windowSize.frameBufferWidth, 640u);
  EXPECT_EQ(info_.windowSize.frameBufferHeight, 528u);
  EXPECT_EQ(info_.windowSize.width, 800u);
  std::size_t count = 0;
  const OrlithBackend* order = orlith_get_available_backends(&count);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(orlith_get_available_backends(nullptr), order);
  EXPECT_EQ(orlith::fps_overlay_position("bottom-right"), 4);
  EXPECT_EQ(orlith::fps_overlay_position("Top-Left"), 0);
  EXPECT_TRUE(window::is_presentable());
  EXPECT_FALSE(window::is_occluded());
}

TEST_F(PlatformTest, OverscanAdjustmentSizesTheRenderModeToTheWindowInPixels) {
  int width = 0, height = 0;
  ASSERT_TRUE(SDL_GetWindowSizeInPixels(info_.window, &width, &height));
  GXRenderModeObj mode{};
  GXAdjustForOverscan(&GXNtsc480IntDf, &mode);
  EXPECT_EQ(mode.frameWidth, width);
  EXPECT_EQ(mode.efbLines, height);
  EXPECT_EQ(mode.xfbLines, height);
  EXPECT_EQ(mode.tvMode, GXNtsc480IntDf.tvMode);
  EXPECT_EQ(mode.displayWidth, GXNtsc480IntDf.displayWidth);
  EXPECT_EQ(std::memcmp(mode.verticalFilter, GXNtsc480IntDf.verticalFilter, sizeof mode.verticalFilter), 0);
}

}  // namespace
}  // namespace orlith_test
