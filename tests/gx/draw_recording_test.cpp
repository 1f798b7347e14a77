/*
 * Checks how GX draws become recorded GPU draws: how many instances an expanded primitive takes,
 * and how the overlay repeats a draw for its visible tiles. The fixture decodes a vertex layout
 * first, then measures each push by the change in g_drawCallCount.
 */
#include "renderer/orlith/gx/draw_recording.hpp"

#include "gpu_fixture.hpp"
#include "renderer/orlith/gx/command_processor.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;
using gx::g_gxState;

class DrawRecordingTest : public GxGpuTest {
 protected:
  void SetUp() override {
    GxGpuTest::SetUp();
    // Position direct, three floats.
    GxStream s;
    s.vertex_descriptor(1u << 9, 0).vertex_format(0, 1u | 4u << 1);
    fifo_process(s);
  }
  // The overlay setting outlives a test, so it is cleared before the base class tears down.
  void TearDown() override {
    ::morvik_orlith_retail_overlay(0, 0, 0, 0, 0, 0);
    GxGpuTest::TearDown();
  }
  // Draws recorded by one call; outside a frame each is counted and dropped.
  u32 draws_of(u32 primitive, u16 count) {
    const u32 before = orlith::gfx::g_drawCallCount;
    gx::fifo::push_gx_draw(primitive, 0, count, {0, 12u * count}, {}, 0, {});
    return orlith::gfx::g_drawCallCount - before;
  }
};

TEST_F(DrawRecordingTest, ExpandedPrimitivesDrawOneInstancePerSegmentOrPoint) {
  EXPECT_EQ(gx::fifo::instance_count(GX_LINES, 6), 3u);
  EXPECT_EQ(gx::fifo::instance_count(GX_LINESTRIP, 6), 5u);
  // An empty strip must give zero; count - 1 would wrap around in unsigned arithmetic.
  EXPECT_EQ(gx::fifo::instance_count(GX_LINESTRIP, 0), 0u);
  EXPECT_EQ(gx::fifo::instance_count(GX_POINTS, 6), 6u);
  EXPECT_EQ(gx::fifo::instance_count(GX_TRIANGLES, 6), 1u);
}

TEST_F(DrawRecordingTest, OverlayDrawsEachVisibleTileAndRestoresTheFraming) {
  EXPECT_EQ(draws_of(GX_TRIANGLES, 3), 1u);
  g_gxState.projection[0] = {1, 2, 3, 4};
  const gx::Mat4x4 projection = g_gxState.projection;
  const orlith::gfx::ClipRect scissor = g_gxState.logicalScissor;
  ::morvik_orlith_retail_overlay(2, 2, 0b1010, 640, 480, 1.0f);
  EXPECT_EQ(draws_of(GX_TRIANGLES, 3), 2u);
  EXPECT_EQ(g_gxState.projection, projection);
  EXPECT_EQ(g_gxState.logicalScissor, scissor);
  // Split tiles draw a left and a right part each.
  ::morvik_orlith_retail_overlay_split(0.0f, 0.1f);
  EXPECT_EQ(draws_of(GX_TRIANGLES, 3), 4u);
  EXPECT_TRUE(gpu.take_errors().empty());
}

}  // namespace
}  // namespace sablon::test
