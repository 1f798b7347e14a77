/*
 * Checks how rendered contents come back to the CPU through colour peeks, depth peeks, texture
 * reads and the frame-buffer readback. A colour peek answers at once for a finished frame, while
 * depth snapshots and frame-buffer readbacks complete later and are polled with short sleeps. The
 * frames are mostly plain clears, so the expected values follow directly from clear_color and the
 * fixture's clear depth.
 */
#include <chrono>
#include <thread>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

// Records a frame with no draws, so the EFB holds just the clear values, and waits so that a peek
// can follow at once. A failed ASSERT_TRUE leaves this helper but not the calling test.
void record_cleared_frame() {
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
}

class PeekTest : public PlatformTest {};

TEST_F(PeekTest, ColourAndDepthPeeksReturnWhatWasDrawn) {
  clear_color = {0.2f, 0.4f, 0.6f, 1.0f};
  record_cleared_frame();
  std::uint32_t argb = 0;
  EXPECT_FALSE(orlith_color_peek_ready());
  ASSERT_TRUE(orlith_peek_argb(10, 20, &argb));
  // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153, or 0x33, 0x66 and 0x99, below an alpha byte
  // of 0xFF.
  EXPECT_EQ(argb, 0xFF336699u);
  EXPECT_TRUE(orlith_color_peek_ready());
  EXPECT_FALSE(orlith_peek_argb(640, 0, &argb));  // outside the configured frame buffer

  // The EFB's depth is cleared to GX depth 0x800000; a snapshot becomes readable frames after it is asked for.
  std::uint32_t z = 0;
  // The first depth peek finds no snapshot and serves as the request for one.
  EXPECT_FALSE(orlith_peek_z(0, 0, &z));
  bool read = false;
  while (!read) {  // however many frames that takes on this host
    record_cleared_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
    // (639, 479) is the last pixel of the 640 x 480 frame buffer; x = 640 below is one past it.
    read = orlith_peek_z(639, 479, &z);
  }
  EXPECT_EQ(z, 0x800000u);
  EXPECT_FALSE(orlith_peek_z(640, 0, &z));
  // A new game frame forgets the colour capture.
  record_cleared_frame();
  EXPECT_FALSE(orlith_color_peek_ready());
}

TEST_F(PeekTest, ColourPeeksStretchTheConfiguredFrameBufferOverTheEfb) {
  // The lower half of the 528-row EFB white; the 480 configured rows map onto it at 1.1 rows each.
  record_white_rectangle({0, 264, 640, 264});
  std::uint32_t argb = 0;
  ASSERT_TRUE(orlith_peek_argb(0, 239, &argb));  // row floor(239.5 x 1.1) = 263
  EXPECT_EQ(argb, 0xFF000000u);
  ASSERT_TRUE(orlith_peek_argb(639, 240, &argb));  // row floor(240.5 x 1.1) = 264
  EXPECT_EQ(argb, 0xFFFFFFFFu);
  // Row floor(479.5 x 1.1) = 527 is the last of the EFB's 528 rows, so the last configured row
  // still lands inside.
  EXPECT_TRUE(orlith_peek_argb(0, 479, &argb));
  EXPECT_FALSE(orlith_peek_argb(0, 480, &argb));
}

TEST_F(PeekTest, TextureReadbacksRefuseWhatTheyCannotRead) {
  const auto texture = [](wgpu::TextureFormat format) {
    const wgpu::TextureDescriptor descriptor{.usage = wgpu::TextureUsage::CopySrc, .size = {4, 4, 1}, .format = format};
    return orlith::webgpu::g_device.CreateTexture(&descriptor);
  };
  const wgpu::Texture rgba = texture(wgpu::TextureFormat::RGBA8Unorm);
  // 4 x 4 pixels of 4 bytes make 64. WebGPU copies texture rows to buffers at strides of 256
  // bytes, so this also shows that the row padding is dropped.
  EXPECT_EQ(gfx::read_texture_rgba8(rgba, {4, 4, 1}, wgpu::TextureFormat::RGBA8Unorm).size(), 64u);
  EXPECT_TRUE(gfx::read_texture_rgba8(nullptr, {4, 4, 1}, wgpu::TextureFormat::RGBA8Unorm).empty());
  EXPECT_TRUE(gfx::read_texture_rgba8(rgba, {0, 4, 1}, wgpu::TextureFormat::RGBA8Unorm).empty());
  EXPECT_TRUE(gfx::read_texture_rgba8(rgba, {4, 0, 1}, wgpu::TextureFormat::RGBA8Unorm).empty());
  // The size is valid and the texture exists, so the integer format is the one reason left to
  // refuse.
  const wgpu::Texture integer = texture(wgpu::TextureFormat::R16Sint);
  EXPECT_TRUE(gfx::read_texture_rgba8(integer, {4, 4, 1}, wgpu::TextureFormat::R16Sint).empty());
  // Starts at 1 so that a 0 afterwards proves the work ran and got an empty result. The lambda
  // writes to this local by reference, so gpu_synchronize must come before the value is read.
  std::size_t on_worker = 1;
  gfx::render_worker::enqueue_work(
      [&] { on_worker = gfx::read_texture_rgba8(rgba, {4, 4, 1}, wgpu::TextureFormat::RGBA8Unorm).size(); });
  gfx::gpu_synchronize();
  EXPECT_EQ(on_worker, 0u) << "the worker would wait for itself";
}

// Pumps until the armed frame-buffer readback has completed and is taken, however long that takes.
bool take_readback(const std::uint8_t** pixels, std::uint32_t* width, std::uint32_t* height) {
  for (;;) {
    // Taking comes before pumping, so a readback that is already complete is returned without a
    // sleep.
    if (orlith_take_framebuffer_readback(pixels, width, height)) return true;
    orlith_pump_framebuffer_readback();
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
}

TEST_F(PeekTest, TakenReadbackPixelsStayAsTakenWhileTheNextReadbackCompletes) {
  clear_color = {1, 0, 0, 1};
  // The request arms the readback and must precede the frame that is to be captured.
  orlith_request_framebuffer_readback();
  present_frames(1);
  const std::uint8_t* first = nullptr;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(take_readback(&first, &width, &height));
  ASSERT_EQ(width * height, 640u * 528u);
  // Copies the first two pixels, because the pointer leads into the library's memory and the later
  // comparison needs bytes of its own.
  const std::vector<std::uint8_t> red(first, first + 8);
  EXPECT_EQ(red, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));

  clear_color = {0, 0, 1, 1};
  orlith_request_framebuffer_readback();
  present_frames(1);
  // 40 polls of 5 ms give the second readback about 200 ms to complete.
  for (int poll = 0; poll < 40; ++poll) {  // the second readback completes meanwhile, untaken
    orlith_pump_framebuffer_readback();
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  EXPECT_EQ(std::vector<std::uint8_t>(first, first + 8), red) << "the taken bytes were overwritten";
  const std::uint8_t* second = nullptr;
  ASSERT_TRUE(take_readback(&second, &width, &height));
  EXPECT_EQ(std::vector<std::uint8_t>(second, second + 4), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

// Uses plain TEST because the snapshot is set by hand, and no platform has to run.
TEST(DepthPeekValues, ReadsMaskTheLatestSnapshotAndStayInsideIt) {
  gfx::depth_peek::testing::set_latest(2, 1, {5, 0x12345678});
  std::uint32_t z = 0;
  EXPECT_TRUE(gfx::depth_peek::read_latest(1, 0, z));
  // Depth has 24 bits, so the top byte 0x12 of the stored value is masked off.
  EXPECT_EQ(z, 0x345678u);
  EXPECT_FALSE(gfx::depth_peek::read_latest(2, 0, z));
  gfx::depth_peek::testing::reset();
  EXPECT_FALSE(gfx::depth_peek::read_latest(0, 0, z));
}

}  // namespace
}  // namespace orlith_test
