/*
 * Records uploads, texture copies and encoder callbacks into a frame, then reads textures back to
 * prove both their bytes and their order. A test opens a frame with begin_frame, queues its work,
 * submits the frame and waits for the GPU; only then does it read pixels. What the recorder noted,
 * such as an upload's layout or a pass's sealed flag, is checked earlier, while the frame is still
 * being recorded.
 */
#include <cstring>
#include <numeric>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

class TransfersTest : public PlatformTest {
 protected:
  static wgpu::Texture rgba8(std::uint32_t width, std::uint32_t height,
                             wgpu::TextureFormat format = wgpu::TextureFormat::RGBA8Unorm) {
    // CopyDst lets uploads and copies write the texture, and CopySrc lets copies and the readback
    // take from it. WebGPU rejects a copy whose texture lacks the matching usage.
    const wgpu::TextureDescriptor descriptor{
        .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding,
        .size = {width, height, 1},
        .format = format};
    return orlith::webgpu::g_device.CreateTexture(&descriptor);
  }
  static std::vector<std::uint8_t> read(const wgpu::Texture& texture) {
    return gfx::read_texture_rgba8(texture, {texture.GetWidth(), texture.GetHeight(), 1}, texture.GetFormat());
  }
  // Submits the recorded frame and blocks until the GPU is done, so that a read which follows sees
  // its results. Look at g_recordingFrame before this call, not after it.
  static void end() {
    gfx::finish();
    gfx::end_frame(submit_frame);
    gfx::gpu_synchronize();
  }
};

TEST_F(TransfersTest, UploadsLandInTheirTexturesFromStagingOrFromABufferOfTheirOwn) {
  struct Case {
    std::uint32_t width, rows;
    std::uint64_t stagedBefore;  // texture-data bytes already used
    bool ownBuffer;
  };
  // With 512 bytes left, two 256-byte rows just fit, while three need 768 and go to a buffer of
  // their own. Rows of 2048 texels take 8192 bytes, so 3072 of them would fill the area's 25165824
  // bytes and row 3073 is one too many.
  const Case cases[] = {
      {25, 3, 0, false},                // 100-byte rows at a 256-byte pitch: 768 bytes of staging
      {64, 2, 0x1800000 - 512, false},  // ends exactly at the area's end
      {64, 3, 0x1800000 - 512, true},   // one row too many
      {2048, 3073, 0, true},            // larger than the whole area
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gfx::begin_frame(false));
    const std::vector<std::uint8_t> filler(c.stagedBefore);
    if (!filler.empty()) gfx::push_texture_data(filler.data(), 256, static_cast<std::uint32_t>(filler.size() / 256));
    const wgpu::Texture texture = rgba8(c.width, c.rows);
    std::vector<std::uint8_t> texels(std::size_t{c.width} * 4 * c.rows);
    // The counter wraps after 255. In the 25-texel case the rows start with 7, 107 and 207, so a
    // shifted row or padding taken for texels would show.
    std::iota(texels.begin(), texels.end(), std::uint8_t{7});
    gfx::queue_texture_upload_data(texels.data(), c.width * 4, c.rows, {.texture = texture}, {c.width, c.rows, 1});
    const gfx::TextureUpload& upload = gfx::g_recordingFrame->textureUploads.back();
    EXPECT_EQ(static_cast<bool>(upload.buffer), c.ownBuffer) << c.width << "x" << c.rows;
    EXPECT_EQ(upload.layout.offset, c.ownBuffer ? 0 : c.stagedBefore);
    EXPECT_EQ(upload.layout.bytesPerRow, c.width * 4);
    EXPECT_EQ(upload.layout.rowsPerImage, c.rows);
    if (!c.ownBuffer) {
      // A 100-byte row rounds up as (100 + 255) / 256 * 256 = 256, so three rows add 768 bytes,
      // although the layout above still records 100 bytes per row.
      EXPECT_EQ(gfx::g_recordingFrame->textureData.size(), c.stagedBefore + (c.width * 4 + 255) / 256 * 256 * c.rows);
    }
    end();
    EXPECT_TRUE(read(texture) == texels) << c.width << "x" << c.rows;
  }
}

TEST_F(TransfersTest, ATextureCopyClosesThePassAndRunsInItsPlace) {
  const wgpu::Texture source = rgba8(4, 4);
  const wgpu::Texture before = rgba8(4, 4);
  const wgpu::Texture after = rgba8(4, 4);
  ASSERT_TRUE(gfx::begin_frame(false));
  std::vector<std::uint8_t> first(64, 0x11);
  gfx::queue_texture_upload_data(first.data(), 16, 4, {.texture = source}, {4, 4, 1});
  gfx::queue_texture_copy({.texture = source}, {.texture = before}, {4, 4, 1});
  EXPECT_EQ(gfx::g_currentRenderPass, gfx::kNoRenderPass);
  gfx::push_draw_command(orlith::gx::DrawData{});  // dropped: no pass is open
  EXPECT_TRUE(gfx::g_recordingFrame->passes[0].sealed);
  // Still 2, so the draw was not appended to the sealed pass.
  EXPECT_EQ(gfx::g_recordingFrame->passes[0].commands.size(), 2u);
  // An upload queued after the first copy reaches the source after it and before the second.
  std::vector<std::uint8_t> second(64, 0x22);
  gfx::queue_texture_upload_data(second.data(), 16, 4, {.texture = source}, {4, 4, 1});
  gfx::queue_texture_copy({.texture = source}, {.texture = after}, {4, 4, 1});
  end();
  // Had both uploads run ahead of the copies, this texture would hold 0x22 as well.
  EXPECT_TRUE(read(before) == first);
  EXPECT_TRUE(read(after) == second);
}

TEST_F(TransfersTest, WorkAfterAResolveSeesTheResolvedPassAndNothingOfTheNext) {
  clear_color = {0, 1, 0, 1};
  // Takes the frame buffer's own format, because a texture-to-texture copy needs compatible
  // formats on both sides.
  const wgpu::Texture seen = rgba8(640, 528, orlith::webgpu::g_frameBuffer.format);
  std::vector<int> order;
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::machine_encode_before_draw([&order](wgpu::CommandEncoder&) { order.push_back(1); });
  gfx::machine_encode_before_draw([&order](wgpu::CommandEncoder&) { order.push_back(2); });
  // The first pass clears to green through clear_color, and the pass after this resolve clears to
  // red. The colour found in the copy therefore tells which side of the boundary it ran on.
  gfx::resolve_pass(nullptr, {0, 0, 640, 528}, true, true, true, {1, 0, 0, 1}, 1, gfx::kGxTfRgba8);
  gfx::machine_encode_after_resolve([&order, seen](wgpu::CommandEncoder& encoder) {
    order.push_back(3);
    const wgpu::TexelCopyTextureInfo from{.texture = orlith::webgpu::g_frameBuffer.texture};
    const wgpu::TexelCopyTextureInfo to{.texture = seen};
    const wgpu::Extent3D extent{640, 528, 1};
    encoder.CopyTextureToTexture(&from, &to, &extent);
  });
  gfx::machine_encode_tail([&order](wgpu::CommandEncoder&) { order.push_back(4); });
  EXPECT_EQ(gfx::g_currentRenderPass, gfx::kNoRenderPass) << "the tail closes the frame's last pass";
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
  // The callbacks write to order through a reference while the frame is encoded, so it is complete
  // only once the frame has ended.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  const std::vector<std::uint8_t> pixels = read(seen);
  ASSERT_EQ(pixels.size(), 640u * 528u * 4u);
  EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
            (std::vector<std::uint8_t>{0, 255, 0, 255}))
      << "the copy ran after the first pass's clear and before the second's";
}

}  // namespace
}  // namespace orlith_test
