#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "driven_presents.hpp"
#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "support/worker_idle_tick.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;
using orlith::webgpu::TextureWithSampler;

constexpr std::int64_t kRefresh = 16'666'666;  // 60 Hz
constexpr std::int64_t kGameFrame = 33'333'333;
constexpr std::int64_t kStep = 500'000;
constexpr std::uint32_t kWidth = 2;
constexpr std::uint32_t kHeight = 3;

std::string& dump_folder() {
  static std::string folder;
  return folder;
}

// An image of RGBA rows, top row first.
std::shared_ptr<TextureWithSampler> image_of(std::uint32_t width, std::uint32_t height,
                                             const std::vector<std::uint8_t>& pixels) {
  auto image = std::make_shared<TextureWithSampler>();
  const wgpu::TextureDescriptor descriptor{
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding,
      .size = {width, height, 1},
      .format = wgpu::TextureFormat::RGBA8Unorm};
  image->texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
  image->view = image->texture.CreateView();
  image->size = descriptor.size;
  image->format = descriptor.format;
  const wgpu::TexelCopyTextureInfo to{.texture = image->texture};
  const wgpu::TexelCopyBufferLayout layout{.bytesPerRow = width * 4, .rowsPerImage = height};
  orlith::webgpu::g_queue.WriteTexture(&to, pixels.data(), pixels.size(), &layout, &descriptor.size);
  return image;
}

std::shared_ptr<TextureWithSampler> uniform_image(std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
  return image_of(kWidth, kHeight, pixels);
}

// Grey columns of the pattern 0, 1, 1, 0 (dark, light) moved right by shift columns and brightened by lift.
std::vector<std::uint8_t> grey_columns(std::uint32_t width, std::uint32_t height, std::uint32_t shift,
                                       std::uint8_t lift) {
  constexpr std::array<std::uint8_t, 4> kPattern{0, 1, 1, 0};
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto grey = static_cast<std::uint8_t>((kPattern[(x + 4 - shift % 4) % 4] != 0 ? 179 : 77) + lift);
      pixels.insert(pixels.end(), {grey, grey, grey, 255});
    }
  }
  return pixels;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The image halfway between two uniform frames that differ by 10 in every channel: the motion search finds
// nothing better than standing still, so the blend of the two is weighed by how much the pixels changed.
double halfway(double prior, double next) {
  const double change = std::abs(next - prior) / 255.0;
  return prior + smoothstep(0.018, 0.055, change) * (next - prior) / 2;
}

class ScanoutTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    gfx::gpu_synchronize();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dump_folder() = (std::filesystem::temp_directory_path() / ("scanout-dump-" + std::to_string(stamp))).string();
    std::filesystem::remove_all(dump_folder());
    std::filesystem::create_directories(dump_folder());
    gfx::Neighbours n = gfx::neighbours();
    n.interp_dump_frame = [](std::uint64_t) { return true; };
    n.interp_dump_directory = [] { return dump_folder().c_str(); };
    start_driven_presents(n);
  }
  void TearDown() override {
    stop_driven_presents();
    orlith::webgpu::set_fixed_present_aspect(0, 0);  // the scanout aspect outlives the platform
    std::filesystem::remove_all(dump_folder());
    PlatformTest::TearDown();
  }
  void scanout_frame(std::shared_ptr<TextureWithSampler> image) {
    ASSERT_TRUE(gfx::begin_frame(false));
    gfx::machine_present_next_scanout(std::move(image), 60, 4, 3, static_cast<std::uint64_t>(g_now.load()));
    gfx::finish();
    gfx::end_frame(present);
    gfx::gpu_synchronize();
  }
  // Two frames at half the refresh rate, after which the worker wakes only once the second frame's generated
  // image and its real image are both overdue.
  void two_frames_seen_late() {
    scanout_frame(uniform_image({100, 60, 20}));
    advance(kGameFrame);
    scanout_frame(uniform_image({110, 70, 30}));
    g_now += 3 * kRefresh;
    sablon::testing::await_worker_idle_tick();
    gfx::gpu_synchronize();
  }
  // Lets the worker's idle tick see each moment of driven time.
  void advance(std::int64_t ns) {
    for (std::int64_t t = 0; t < ns; t += kStep) {
      g_now += kStep;
      sablon::testing::await_worker_idle_tick();
    }
    gfx::gpu_synchronize();
  }
};

TEST_F(ScanoutTest, FramesAtHalfTheRefreshRateGetOneGeneratedImageOnTheGrid) {
  const std::int64_t start = g_now.load();
  scanout_frame(uniform_image({100, 60, 20}));
  advance(kGameFrame);
  scanout_frame(uniform_image({110, 70, 30}));
  advance(kGameFrame);
  std::vector<Shown> shown;
  {
    std::lock_guard lock{g_shownMutex};
    shown = g_shown;
  }
  ASSERT_EQ(shown.size(), 3u) << "the first frame, the generated image and the second frame";
  // The first frame waits 5/4 of a refresh; the second is due two refreshes later, the generated one between.
  EXPECT_NEAR(static_cast<double>(shown[0].at - start), 5.0 * kRefresh / 4, kStep);
  EXPECT_NEAR(static_cast<double>(shown[1].at - shown[0].at), kRefresh, kStep);
  EXPECT_NEAR(static_cast<double>(shown[2].at - shown[1].at), kRefresh, kStep);
  EXPECT_NE(shown[1].source, shown[2].source);

  const std::vector<std::uint8_t> between =
      gfx::read_texture_rgba8(shown[1].source->texture, shown[1].source->size, shown[1].source->format);
  ASSERT_EQ(between.size(), kWidth * kHeight * 4);
  const std::array<double, 3> expected{halfway(100, 110), halfway(60, 70), halfway(20, 30)};
  for (std::size_t i = 0; i < between.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(between[i + c], expected[c], 0.51) << i << " " << c;
  }
  EXPECT_GT(between[0], 100) << "the generated image is a blend, not a copy of the first frame";

  // The generating frame was dumped: prior, between and real as binary PPM rows of red, green and blue.
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(dump_folder())) {
    names.push_back(file.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0].ends_with("-between.ppm")) << names[0];
  EXPECT_TRUE(names[1].ends_with("-prior.ppm")) << names[1];
  EXPECT_TRUE(names[2].ends_with("-real.ppm")) << names[2];
  std::ifstream in{std::filesystem::path(dump_folder()) / names[2], std::ios::binary};
  const std::string ppm{std::istreambuf_iterator<char>(in), {}};
  const std::string header = "P6\n2 3\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + kWidth * kHeight * 3);
  EXPECT_EQ(ppm.substr(0, header.size()), header);
  for (std::size_t i = header.size(); i < ppm.size(); i += 3) {
    EXPECT_EQ(static_cast<std::uint8_t>(ppm[i]), 110);
    EXPECT_EQ(static_cast<std::uint8_t>(ppm[i + 1]), 70);
    EXPECT_EQ(static_cast<std::uint8_t>(ppm[i + 2]), 30);
  }
}

// Columns that move by two pixels while the whole picture brightens by 21 levels: every tile's best match still
// misses by more than the scene-cut test allows, so the image between is the nearer real frame unchanged,
// although the blend would have trusted the motion a little.
TEST_F(ScanoutTest, ASceneCutShowsTheNearerRealFrameBetweenTheTwo) {
  constexpr std::uint32_t kCutWidth = 64, kCutHeight = 8;
  const std::vector<std::uint8_t> prior = grey_columns(kCutWidth, kCutHeight, 0, 0);
  scanout_frame(image_of(kCutWidth, kCutHeight, prior));
  advance(kGameFrame);
  scanout_frame(image_of(kCutWidth, kCutHeight, grey_columns(kCutWidth, kCutHeight, 2, 21)));
  advance(kGameFrame);
  std::vector<Shown> shown;
  {
    std::lock_guard lock{g_shownMutex};
    shown = g_shown;
  }
  ASSERT_EQ(shown.size(), 3u);
  const std::vector<std::uint8_t> between =
      gfx::read_texture_rgba8(shown[1].source->texture, shown[1].source->size, shown[1].source->format);
  EXPECT_EQ(between, prior);
}

TEST_F(ScanoutTest, AGeneratedImageWhoseRefreshHasPassedIsDroppedAndTheRealOneShown) {
  two_frames_seen_late();
  std::vector<Shown> shown;
  {
    std::lock_guard lock{g_shownMutex};
    shown = g_shown;
  }
  ASSERT_EQ(shown.size(), 2u) << "the two real frames, without the late generated image";
  const std::vector<std::uint8_t> last =
      gfx::read_texture_rgba8(shown[1].source->texture, shown[1].source->size, shown[1].source->format);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last[0], 110);
  EXPECT_EQ(last[1], 70);
  EXPECT_EQ(last[2], 30);
}

// With the present log on, a generating frame and a dropped generated image each leave their line.
TEST_F(ScanoutTest, ThePresentLogNotesGeneratedAndDroppedImages) {
  if (!in_own_process()) {
    EXPECT_TRUE(passes_in_own_process("TAZEL_ORLITH_PRESENT_LOG=1"));  // read once, when the library loads
    return;
  }
  namespace trace = morvik::present_trace;
  trace::allocate_from_environment();
  ASSERT_NE(trace::text_lines, nullptr);
  two_frames_seen_late();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::min(trace::text_count.load(), trace::kTextLines); ++i) {
    lines.emplace_back(trace::text_lines[i]);
  }
  trace::write_and_free();
  const auto logged = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_TRUE(logged("[scanout-interpolation] frame=")) << "the second frame generated an image";
  EXPECT_TRUE(logged("[present] dropped-generated frame=")) << "and that image came too late";
}

TEST_F(ScanoutTest, AnImageThatIsNotRgba8IsPresentedAtOnce) {
  auto image = uniform_image({1, 2, 3});
  image->format = wgpu::TextureFormat::BGRA8Unorm;  // presented plainly, without a copy into the ring
  scanout_frame(image);
  std::lock_guard lock{g_shownMutex};
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].source, image.get());
  g_shown.clear();
}

}  // namespace
}  // namespace orlith_test
