/*
 * Starts the renderer before each test and shuts it down afterwards. SetUp fills the neighbour
 * table, starts the platform, opens a frame and only then installs the scene host and frame sink;
 * TearDown detaches those before it ends the frame and shuts down. In between, a test records
 * draws, calls read_efb to get the pixels and next_frame to go on. Failure sentences from the
 * scene collect in a static list that TearDown checks.
 */
#include "native_gpu_fixture.hpp"

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/platform.hpp"
#include "support/native_scene_stand_in.hpp"
#include "support/scoped_environment.hpp"
#include "support/test_window.hpp"

namespace native_test {

// Static because record_failure is a plain function with no fixture object to write to; SetUp
// empties it, so reports do not carry over between tests.
std::vector<std::string> NativeGpuTest::failures;

namespace {

std::string g_folder;

void record_failure(const char* sentence) { NativeGpuTest::failures.emplace_back(sentence); }

// Waits, however long it takes, until the GPU has run every command submitted so far. The renderer's own
// readback gives up after five seconds, which a software driver on one busy core can need for a heavy frame.
void wait_for_gpu_idle() {
  orlith::gfx::render_worker::enqueue_work([] {
    const wgpu::Future future = orlith::webgpu::g_queue.OnSubmittedWorkDone(
        wgpu::CallbackMode::WaitAnyOnly, [](wgpu::QueueWorkDoneStatus, wgpu::StringView) {});
    // The timeout is in nanoseconds, so each turn waits up to one second. Only TimedOut repeats
    // the loop; success or an error ends it.
    while (orlith::webgpu::g_instance.WaitAny(future, 1'000'000'000) == wgpu::WaitStatus::TimedOut) {
    }
  });
  orlith::gfx::render_worker::synchronize();
}

RecordingPassSink g_sink;

// Pixels that no draw writes read back as 0, 0, 0, 255, which the random TEV tests expect wherever
// the alpha test discards.
orlith::gfx::GxFrameState black_efb() {
  return orlith::gfx::GxFrameState{.clearColor = {0, 0, 0, 1}, .clearDepth = 0xFFFFFF};
}

}  // namespace

void NativeGpuTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  // Pipelines are built when first asked for, so that the first frame draws.
  sablon::testing::set_environment_default("ORLITH_SYNC_PIPELINES", "1");
  if (g_folder.empty()) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    g_folder = (std::filesystem::temp_directory_path() / ("native-gpu-" + std::to_string(stamp))).string();
    std::filesystem::create_directories(g_folder);
  }
  orlith::gfx::Neighbours neighbours;
  orlith::gx::install_frame_entries(neighbours);
  orlith::gfx::gxcore::install_frame_entries(neighbours);
  // Set after both install calls so that this clear state replaces whatever they put there;
  // add_neighbours comes last and can still override it.
  neighbours.gx_frame_state = black_efb;
  add_neighbours(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  SDL_SetHint("MORVIK_RENDER_HIDDEN", "1");
  SDL_SetHint("MORVIK_VALIDATE_GPU", "1");
  OrlithStartConfig start = sablon::testing::test_window_config("NativeGpuTest", g_folder, 640, 528);
  // Only the variable's presence counts, so a value of 0 also allows the CPU adapter.
  start.allowCpuAdapter = std::getenv("MORVIK_ALLOW_CPU_ADAPTER") != nullptr ? 1 : 0;
  const OrlithStartInfo info = orlith_initialize(0, nullptr, &start);
  ASSERT_EQ(info.backend, kOrlithBackendVulkan);
  orlith_update();
  ASSERT_TRUE(orlith_begin_frame());

  config_.version = kMorvikNativeGxConfigVersion;
  config_.mem1 = mem1.data();
  config_.mem1_size = kMem1Size;
  morvik::install_scene_host(standing_session(&config_, record_failure));
  orlith::gx::set_frame_sink(&g_sink);
  failures.clear();
}

void NativeGpuTest::TearDown() {
  morvik::uninstall_scene_host();
  orlith::gx::set_frame_sink(nullptr);
  morvik::native_scene().reset();
  orlith_end_frame();
  orlith_shutdown();
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

void NativeGpuTest::next_frame() {
  orlith_end_frame();
  orlith_update();
  ASSERT_TRUE(orlith_begin_frame());
}

Image NativeGpuTest::read_efb() {
  EXPECT_TRUE(orlith::gfx::segment_frame());
  orlith::gfx::gpu_synchronize();
  wait_for_gpu_idle();
  const orlith::webgpu::TextureWithSampler& efb = orlith::webgpu::g_frameBuffer;
  Image image;
  image.width = efb.size.width;
  image.height = efb.size.height;
  image.rgba = orlith::gfx::read_texture_rgba8(efb.texture, efb.size, efb.format);
  // Image::at has no bounds check, so a short readback must be reported here. At 640 x 528 the
  // size is 1,351,680 bytes.
  EXPECT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4) << "EFB readback";
  return image;
}

}  // namespace native_test
