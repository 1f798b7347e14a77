#include "platform_fixture.hpp"

#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {

std::array<float, 4> PlatformTest::clear_color{0, 0, 0, 1};
std::string PlatformTest::seed_dir;
OrlithBackend PlatformTest::backend = kOrlithBackendVulkan;
void (*PlatformTest::more_neighbours)(orlith::gfx::Neighbours&) = nullptr;

namespace {

std::string g_cacheFolder;

orlith::gfx::GxFrameState test_gx_state() {
  return orlith::gfx::GxFrameState{.clearColor = PlatformTest::clear_color, .clearDepth = 0x800000};
}

std::string make_cache_folder() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto folder = std::filesystem::temp_directory_path() / ("orlith-test-" + std::to_string(stamp));
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace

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

Screenshot capture_window(SDL_Window* window) {
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  const auto id = SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  EXPECT_NE(id, 0) << "the window has no X11 id";
  const std::string path = g_cacheFolder + "/shot.rgb";
  const std::string command = "import -window " + std::to_string(id) + " -depth 8 rgb:" + path + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  std::ifstream file{path, std::ios::binary};
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  Screenshot shot;
  shot.width = static_cast<std::uint32_t>(width);
  shot.height = static_cast<std::uint32_t>(height);
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    shot.pixels.push_back(Pixel{static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                                static_cast<std::uint8_t>(bytes[i + 2])});
  }
  return shot;
}

bool passes_in_own_process(const std::string& assignments) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string command = assignments + " SABLON_OWN_PROCESS=1 " +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --gtest_filter=" + test->test_suite_name() + "." + test->name();
  return std::system(command.c_str()) == 0;
}

bool in_own_process() { return std::getenv("SABLON_OWN_PROCESS") != nullptr; }

void PlatformTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  if (g_cacheFolder.empty()) g_cacheFolder = make_cache_folder();
  orlith::gfx::Neighbours neighbours;
  neighbours.gx_frame_state = test_gx_state;
  if (more_neighbours != nullptr) more_neighbours(neighbours);
  orlith::gfx::install_neighbours(neighbours);
  OrlithStartConfig config{};
  config.appName = "OrlithTest";
  config.configDir = g_cacheFolder.c_str();
  config.cacheDir = g_cacheFolder.c_str();
  config.seedDir = seed_dir.empty() ? nullptr : seed_dir.c_str();
  config.backend = backend;
  config.windowPosX = 0;
  config.windowPosY = 0;
  config.windowWidth = 800;
  config.windowHeight = 600;
  config.logLevel = kOrlithLogWarning;
  info_ = orlith_initialize(0, nullptr, &config);
}

void PlatformTest::TearDown() { orlith_shutdown(); }

std::string PlatformTest::cache_folder() { return g_cacheFolder; }

void PlatformTest::present_frame() {
  orlith_update();
  ASSERT_TRUE(orlith_begin_frame());
  orlith_end_frame();
}

void PlatformTest::record_white_rectangle(const orlith::gfx::ClipRect& rect) {
  clear_color = {0, 0, 0, 1};
  ASSERT_TRUE(orlith::gfx::begin_frame(false));
  orlith::gfx::machine_copy_clear(colour_clear_pipeline(), rect, {1, 1, 1, 1}, 0);
  orlith::gfx::finish();
  orlith::gfx::end_frame(submit_frame);
  orlith::gfx::gpu_synchronize();
}

void PlatformTest::present_frames(int count) {
  for (int i = 0; i < count; ++i) present_frame();
  orlith::gfx::gpu_synchronize();
}

}  // namespace orlith_test
