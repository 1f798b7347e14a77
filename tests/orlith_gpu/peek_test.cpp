#include <chrono>
#include <thread>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

void submit(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  gfx::after_submit();
}

void record_cleared_frame() {
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::finish();
  gfx::end_frame(submit);
  gfx::gpu_synchronize();
}

class PeekTest : public PlatformTest {};

TEST_F(PeekTest, ColourAndDepthPeeksReturnWhatWasDrawn) {
  clear_color = {0.2f, 0.4f, 0.6f, 1.0f};
  record_cleared_frame();
  std::uint32_t argb = 0;
  EXPECT_FALSE(orlith_color_peek_ready());
  ASSERT_TRUE(orlith_peek_argb(10, 20, &argb));
  EXPECT_EQ(argb, 0xFF336699u);
  EXPECT_TRUE(orlith_color_peek_ready());
  EXPECT_FALSE(orlith_peek_argb(640, 0, &argb));  // outside the configured frame buffer

  // The EFB's depth is cleared to GX depth 0x800000; a snapshot becomes readable frames after it is asked for.
  std::uint32_t z = 0;
  EXPECT_FALSE(orlith_peek_z(0, 0, &z));
  bool read = false;
  for (int frame = 0; frame < 60 && !read; ++frame) {
    record_cleared_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds{35});
    read = orlith_peek_z(639, 479, &z);
  }
  ASSERT_TRUE(read);
  EXPECT_EQ(z, 0x800000u);
  EXPECT_FALSE(orlith_peek_z(640, 0, &z));
  // A new game frame forgets the colour capture.
  record_cleared_frame();
  EXPECT_FALSE(orlith_color_peek_ready());
}

TEST(DepthPeekValues, ReadsMaskTheLatestSnapshotAndStayInsideIt) {
  gfx::depth_peek::testing::set_latest(2, 1, {5, 0x12345678});
  std::uint32_t z = 0;
  EXPECT_TRUE(gfx::depth_peek::read_latest(1, 0, z));
  EXPECT_EQ(z, 0x345678u);
  EXPECT_FALSE(gfx::depth_peek::read_latest(2, 0, z));
  gfx::depth_peek::testing::reset();
  EXPECT_FALSE(gfx::depth_peek::read_latest(0, 0, z));
}

}  // namespace
}  // namespace orlith_test
