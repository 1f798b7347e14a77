/*
 * Starts the platform before a test and stops it afterwards, and supplies the helpers that record,
 * present and capture frames. SetUp passes the static members into the start, so a new backend,
 * seed folder, neighbour hook or log callback takes effect at the next SetUp. The clear colour is
 * instead fetched through test_gx_state, so it can change between frames. Static values outlast a
 * test, and one that must not reach the next has to be put back.
 */
#include "platform_fixture.hpp"

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "support/scoped_environment.hpp"
#include "support/test_window.hpp"
#include "support/window_capture.hpp"

namespace orlith_test {

std::array<float, 4> PlatformTest::clear_color{0, 0, 0, 1};
std::string PlatformTest::seed_dir;
OrlithBackend PlatformTest::backend = kOrlithBackendVulkan;
void (*PlatformTest::more_neighbours)(orlith::gfx::Neighbours&) = nullptr;
OrlithLogCallback PlatformTest::log_callback = nullptr;

namespace {

// Empty until the first SetUp creates the folder, then kept, so a restarted platform finds the
// caches of the run before.
std::string g_cacheFolder;

orlith::gfx::GxFrameState test_gx_state() {
  return orlith::gfx::GxFrameState{.clearColor = PlatformTest::clear_color, .clearDepth = 0x800000};
}

// The clock's tick count goes into the name to keep the folders of separate runs apart.
std::string make_cache_folder() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto folder = std::filesystem::temp_directory_path() / ("orlith-test-" + std::to_string(stamp));
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace

// Finish closes the encoder and yields the commands. after_submit has to follow Submit, because it
// deals with work that is already queued.
void submit_frame(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  orlith::gfx::after_submit();
}

wgpu::RenderPipeline colour_clear_pipeline() {
  orlith::gfx::clear::PipelineConfig config;
  config.depthWrite = false;
  return orlith::gfx::clear::create_pipeline(config);
}

orlith::gfx::TextureHandle plain_copy_target(std::uint32_t width, std::uint32_t height) {
  auto target = std::make_shared<orlith::gfx::TextureRef>();
  // CopyDst lets the resolve write the texture and CopySrc lets a test read it back. Using the
  // surface's format keeps the copy free of conversion.
  const wgpu::TextureDescriptor descriptor{
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding,
      .size = {width, height, 1},
      .format = orlith::webgpu::g_graphicsConfig.surfaceConfiguration.format};
  target->texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
  target->size = descriptor.size;
  target->format = descriptor.format;
  return target;
}

// Each capture uses the same file name, so two must not run at once, and SetUp must have run to
// set the folder.
Screenshot capture_window(SDL_Window* window) {
  auto capture = sablon::testing::capture_window<Pixel>(window, g_cacheFolder + "/shot.rgb");
  return Screenshot{capture.width, capture.height, std::move(capture.pixels)};
}

// The child runs just the current test. That test must check in_own_process() before it calls
// this, or each child would start another.
bool passes_in_own_process(const std::string& assignments) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The child inherits this process's environment, so the assignments are made here for its run only:
  // no shell's own syntax for them is needed.
  std::vector<std::unique_ptr<sablon::testing::ScopedEnvironment>> assigned;
  std::istringstream words(assignments + " SABLON_OWN_PROCESS=1");
  for (std::string word; words >> word;) {
    // Splits at the first equals sign: "NAME=1" gives NAME and 1. Words are cut at white space, so
    // a value cannot contain a space.
    const auto equals = word.find('=');
    assigned.push_back(
        std::make_unique<sablon::testing::ScopedEnvironment>(word.substr(0, equals), word.substr(equals + 1)));
  }
  const std::string command = "\"" + ::testing::internal::GetArgvs().front() +
                              "\" --gtest_filter=" + test->test_suite_name() + "." + test->name();
  // The call blocks until the child ends, and the assignments in assigned last until this function
  // returns, so they cover the child's whole run.
  return std::system(command.c_str()) == 0;
}

bool in_own_process() { return std::getenv("SABLON_OWN_PROCESS") != nullptr; }

void PlatformTest::SetUp() {
  // A failure here makes GoogleTest skip the test body. When a body calls SetUp itself, it leaves
  // only SetUp.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  if (g_cacheFolder.empty()) g_cacheFolder = make_cache_folder();
  orlith::gfx::Neighbours neighbours;
  neighbours.gx_frame_state = test_gx_state;
  // Runs after the GX entry is set, so the hook can replace that entry as well as add others. The
  // neighbours are installed before the platform starts.
  if (more_neighbours != nullptr) more_neighbours(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  OrlithStartConfig config = sablon::testing::test_window_config("OrlithTest", g_cacheFolder, 800, 600);
  config.seedDir = seed_dir.empty() ? nullptr : seed_dir.c_str();
  config.backend = backend;
  config.logCallback = log_callback;
  info_ = orlith_initialize(0, nullptr, &config);
}

void PlatformTest::TearDown() { orlith_shutdown(); }

std::string PlatformTest::cache_folder() { return g_cacheFolder; }

void PlatformTest::present_frame() {
  orlith_update();
  // Returns early when no frame could begin, so orlith_end_frame is not called without an open
  // frame.
  ASSERT_TRUE(orlith_begin_frame());
  orlith_end_frame();
}

void PlatformTest::record_white_rectangle(const orlith::gfx::ClipRect& rect) {
  // Set before begin_frame so that the frame's clear is black, and left that way for the frames
  // that follow.
  clear_color = {0, 0, 0, 1};
  ASSERT_TRUE(orlith::gfx::begin_frame(false));
  orlith::gfx::machine_copy_clear(colour_clear_pipeline(), rect, {1, 1, 1, 1}, 0);
  orlith::gfx::finish();
  orlith::gfx::end_frame(submit_frame);
  // Waits for the GPU, so the caller can peek at the pixels straight away.
  orlith::gfx::gpu_synchronize();
}

void PlatformTest::present_frames(int count) {
  for (int i = 0; i < count; ++i) present_frame();
  // Waits once after the last frame, not after each, so several frames may be in flight during the
  // loop.
  orlith::gfx::gpu_synchronize();
}

}  // namespace orlith_test
