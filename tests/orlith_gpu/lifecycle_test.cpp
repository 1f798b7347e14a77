/*
 * Stops and restarts the renderer within one process and checks what carries over: threads, log
 * lines, frame counters, device objects and uniform room. The fixture has already started the
 * platform when a body runs, so a body that calls TearDown itself must call SetUp again before it
 * returns. Frames go through begin_frame, finish and end_frame in that order, and submit_frame
 * queues their commands. Where a stop should meet unfinished work, gpu_synchronize is left out on
 * purpose.
 */
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/device.hpp"
#include "renderer/orlith/gpu/device_private.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "support/thread_ids.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

TEST_F(PlatformTest, StoppingWithFramesInFlightAndStartingAgainLeavesNoThreadBehind) {
  // The baseline is taken after a presented frame, and each round below ends with one too, so both
  // counts see the platform in the same state.
  present_frames(1);
  const std::size_t threads = sablon::testing::running_thread_count();
  for (int round = 0; round < 3; ++round) {
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(gfx::begin_frame(false));
      gfx::finish();
      gfx::end_frame(submit_frame);  // still queued when the stop begins
    }
    TearDown();
    SetUp();
    present_frames(1);
  }
  EXPECT_EQ(sablon::testing::running_thread_count(), threads);
}

// Guards g_logged. The callback and the final check both take it, so log lines may arrive on any
// thread.
std::mutex g_logLock;
std::vector<std::string> g_logged;

// The message is copied by its length and needs no terminator, while the module name is read up to
// its null.
void keep_log_line(OrlithLogLevel, const char* module, const char* message, std::uint32_t length) {
  const std::lock_guard hold(g_logLock);
  g_logged.push_back(std::string(module) + ": " + std::string(message, length));
}

TEST_F(PlatformTest, AStopWithFramesInFlightReportsNeitherALostDeviceNorTheMappingsItCancels) {
  // SetUp hands log_callback to the platform, so the running one is stopped first and started
  // again with the callback in place.
  TearDown();
  log_callback = keep_log_line;
  for (int round = 0; round < 3; ++round) {
    SetUp();
    present_frames(1);
    // Their staging is mapped again only once the GPU has done them, which the stop does not wait for.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(gfx::begin_frame(false));
      gfx::finish();
      gfx::end_frame(submit_frame);
    }
    TearDown();
  }
  // The member is static and would otherwise pass the callback on to later tests. The lock taken
  // below is released when the body returns, before the fixture's TearDown runs.
  log_callback = nullptr;
  SetUp();
  const std::lock_guard hold(g_logLock);
  for (const std::string& line : g_logged) {
    EXPECT_EQ(line.find("Device lost"), std::string::npos) << line;
    EXPECT_EQ(line.find("Buffer mapping"), std::string::npos) << line;
  }
}

TEST_F(PlatformTest, ADeviceLostWhileRunningIsStillReportedAndEndsTheProcess) {
  // This style runs the test binary afresh for the child, which then starts a platform of its own.
  // A plain fork would copy just the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  present_frames(1);
  EXPECT_DEATH(
      {
        orlith::webgpu::g_device.ForceLoss(wgpu::DeviceLostReason::Unknown, "lost for the test");
        for (int tick = 0; tick < 1000; ++tick) {
          // The loss is delivered while events are processed. 1000 rounds of 10 ms allow about ten
          // seconds; coming out of the loop alive fails the test.
          orlith::webgpu::g_instance.ProcessEvents();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      },
      "Device lost: lost for the test");
}

TEST_F(PlatformTest, AStartAfterAStopCountsGameFramesAfreshAndPacketIdsOnward) {
  ASSERT_TRUE(gfx::begin_frame(false));
  const std::uint64_t id = gfx::current_frame_id();
  gfx::finish();
  gfx::end_frame(submit_frame);
  EXPECT_EQ(gfx::current_frame(), 1u);
  TearDown();
  // One more than 0xFFFFFFFF wraps to 0 in 32 bits, the count expected once the platform has
  // started again.
  EXPECT_EQ(gfx::current_frame(), 0xFFFFFFFFu);
  SetUp();
  EXPECT_EQ(gfx::current_frame(), 0u);
  ASSERT_TRUE(gfx::begin_frame(false));
  EXPECT_EQ(gfx::current_frame_id(), id + 1);
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
}

TEST_F(PlatformTest, ABackendThatFailsAfterAnotherGotFurtherReportsItsOwnFailure) {
  gfx::gpu_synchronize();
  // As during start-up, where an attempt that failed late leaves its adapter, device and queue behind.
  orlith::webgpu::g_initialized.store(false);
  EXPECT_FALSE(orlith::webgpu::initialize(kOrlithBackendD3D12, true)) << "this system has no such backend";
  // Both still held the earlier start's objects when the failing attempt began, so null here shows
  // that the attempt did not pass them off as its own.
  EXPECT_FALSE(orlith::webgpu::g_device);
  EXPECT_FALSE(orlith::webgpu::g_queue);
  // The frame core's objects belong to the first device, so the platform is only stopped after this.
  EXPECT_TRUE(orlith::webgpu::initialize(kOrlithBackendVulkan, true));
}

TEST_F(PlatformTest, AResolveWithoutUniformRoomContinuesTheFrameInANewSegment) {
  ASSERT_TRUE(gfx::begin_frame(false));
  // Blocks of 65536 bytes fill most of the uniform room, then 16-byte pieces take the rest, until
  // not even 16 bytes fit.
  const std::vector<std::uint8_t> block(0x10000);
  while (gfx::staging_has_capacity(0, 0, 0x10000, 0, 0)) gfx::push_uniform(block.data(), block.size());
  while (gfx::staging_has_capacity(0, 0, 16, 0, 0)) gfx::push_uniform(block.data(), 16);
  const std::uint64_t before = gfx::current_frame_id();
  gfx::resolve_pass(nullptr, {0, 0, 640, 528}, false, false, false, {0, 0, 0, 0}, 0, gfx::kGxTfRgba8);
  // No begin_frame was called in between, so a changed id can come only from the resolve moving
  // the frame to another packet.
  EXPECT_NE(gfx::current_frame_id(), before) << "the frame went on in a fresh packet";
  EXPECT_TRUE(gfx::staging_has_capacity(0, 0, 0x10000, 0, 0));
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
}

}  // namespace
}  // namespace orlith_test
