/*
 * Checks geometry that is uploaded once and then drawn by handle: which inputs creation and
 * drawing refuse, which textures a draw binds, and how its constants stay apart from those of
 * ordinary plans. Tests build a geometry from plan_builder vertices, fill a ResidentDraw from a
 * plan's key and constants, and submit it. Results are judged by exception text, the recorded
 * draw, the statistics or an EFB pixel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;

class ResidentTest : public NativeGpuTest {
 protected:
  void SetUp() override {
    NativeGpuTest::SetUp();
    // The tests compare these counters with absolute values, so each has to start from zero.
    reset_resident_geometry_stats();  // as a session start does
  }
};

// Takes only the vertices: colour_plan still lists six indices reaching up to 3, which three
// vertices cannot serve, so callers pass their own 0, 1, 2.
std::vector<float> triangle_vertices() {
  const gx::DrawPlan plan = colour_plan({1, 1, 1, 1}, 3);
  return plan.vertex_items;
}

TEST_F(ResidentTest, RefusesBadGeometry) {
  const std::vector<float> floats(34, 0.0f);
  const std::vector<std::uint16_t> indices{0, 1, 2};
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type as
  // well.
  EXPECT_THROW(
      {
        try {
          create_resident_geometry(floats, indices, 0);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid resident geometry");
          throw;
        }
      },
      std::runtime_error);
  const auto vertices = triangle_vertices();
  // With three vertices the highest valid index is 2, so 3 is the first one past the end.
  const std::vector<std::uint16_t> past{0, 1, 3};
  try {
    create_resident_geometry(vertices, past, 0);
    ADD_FAILURE() << "an index equal to the vertex count was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Resident mesh index exceeds vertices");
  }
  const auto geometry = create_resident_geometry(vertices, indices, 0);
  // Three 16-bit indices take 6 bytes, and WebGPU buffer writes need a multiple of four, hence 8.
  EXPECT_EQ(geometry->indexBuffer.GetSize(), 8u) << "three indices padded to four bytes";
  EXPECT_EQ(geometry->vertexCount, 3u);
  // Exactly one, so the two refused attempts above were not counted.
  EXPECT_EQ(resident_geometry_stats().geometries, 1u);
  // A null geometry is reported by the return value, unlike the bad inputs above, which throw.
  EXPECT_FALSE(submit_resident_draw(nullptr, ResidentDraw{}));
}

TEST_F(ResidentTest, DrawsNeedATevRecipeAndTheirTextures) {
  const auto geometry = create_resident_geometry(triangle_vertices(), std::vector<std::uint16_t>{0, 1, 2}, 0);
  ResidentDraw draw;
  draw.viewport = {0, 0, 640, 528, 0, 1};
  draw.scissor = {0, 0, 640, 528};
  EXPECT_THROW(submit_resident_draw(geometry, draw), std::runtime_error) << "no TEV recipe";
  draw.pipeline_key = colour_plan({1, 1, 1, 1}).pipeline_key;
  // Supplies the recipe whose absence caused the first throw, so that the missing textures are
  // what remains to be refused.
  draw.pipeline_key.shader.tev_valid = 1;
  draw.pipeline_key.shader.num_tev_stages = 1;
  draw.pipeline_key.shader.textured = 1;
  EXPECT_THROW(submit_resident_draw(geometry, draw), std::runtime_error) << "textured without texture inputs";
}

TEST_F(ResidentTest, AMaterialBindsTheMapsItsStagesSample) {
  // Map 2 alone, with slots 0 and 1 named as well: the quad shows map 2's texels.
  const auto host = [&](std::uint32_t address, Rgba colour) {
    gx::PlanTexture p = morvik::plan_texture_of(put_rgba8(address, 4, 4, [colour](auto, auto) { return colour; }));
    p.host_texels = mem1.data() + address;
    p.host_texels_size = p.byte_size;
    return p;
  };
  gx::DrawPlan plan = colour_plan({1, 1, 1, 1});
  // Each flat texture is one 64-byte tile, so the blue one at 0x2000 and the red one at 0x1000 do
  // not overlap.
  sample_texture(plan, 2, host(0x2000, Rgba{0, 0, 255, 255}));
  const gx::PlanTexture red = host(0x1000, Rgba{255, 0, 0, 255});
  ResidentDraw draw;
  draw.pipeline_key = plan.pipeline_key;
  draw.vertex = plan.vertex;
  draw.pixel = plan.pixel;
  draw.textures = plan.textures;
  // Red decoys: if the draw bound slot 0 or 1 in place of the sampled map, the centre pixel would
  // come out red.
  draw.textures[0] = draw.textures[1] = {1, red};
  draw.samplers = plan.samplers;
  draw.viewport = {0, 0, 640, 528, 0, 1};
  draw.scissor = {0, 0, 640, 528};
  const auto geometry = create_resident_geometry(plan.vertex_items, plan.indices, 0);
  draw.texture_mask = 3;  // the sampled map is not among them
  try {
    submit_resident_draw(geometry, draw);
    ADD_FAILURE() << "a material without its sampled map was drawn";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Native resident texture inputs are missing");
  }
  // Mask 3 names maps 0 and 1; 7 adds bit 2 for the sampled map, and the same draw is now
  // accepted.
  draw.texture_mask = 7;
  ASSERT_TRUE(submit_resident_draw(geometry, draw));
  const Image efb = read_efb();
  EXPECT_EQ(efb.at(efb.width / 2, efb.height / 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(ResidentTest, APlanAfterAResidentDrawDoesNotTakeTheResidentsConstants) {
  gx::DrawPlan plan = colour_plan({1, 0, 0, 1});
  // Both submissions of this plan carry the same id, so the second could be matched to constants
  // recorded earlier.
  plan.constants_id = 7;
  ASSERT_TRUE(submit_draw_plan(plan));
  // Copied now, because last_recorded_draw moves on to the resident draw after the next
  // submission.
  const orlith::gfx::Range plan_block = last_recorded_draw()->vertexUniform;

  const auto geometry = create_resident_geometry(triangle_vertices(), std::vector<std::uint16_t>{0, 1, 2}, 0);
  ResidentDraw draw;
  draw.pipeline_key = plan.pipeline_key;
  draw.pipeline_key.shader.tev_valid = 1;
  draw.pipeline_key.shader.num_tev_stages = 1;
  draw.vertex = plan.vertex;
  // Shifts x by 0.5, so the resident constants differ from the plan's and the byte comparison
  // below can tell them apart.
  draw.vertex.posnormalmatrix[0][3] = 0.5f;  // moved
  draw.viewport = {0, 0, 640, 528, 0, 1};
  draw.scissor = {0, 0, 640, 528};
  ASSERT_TRUE(submit_resident_draw(geometry, draw));
  const orlith::gfx::Range resident_block = last_recorded_draw()->vertexUniform;
  ASSERT_NE(resident_block, plan_block);

  // The same identity again: its own constants, not the resident draw's block.
  ASSERT_TRUE(submit_draw_plan(plan));
  EXPECT_NE(last_recorded_draw()->vertexUniform, resident_block);
  // The cache must hold the plan's own matrices again; leftover resident constants would differ in
  // the shifted element.
  EXPECT_EQ(std::memcmp(g_vertexUniformCache.bytes.data(), &plan.vertex, sizeof plan.vertex), 0);
  // Only the resident submission counts here; the two plan draws around it do not.
  EXPECT_EQ(resident_geometry_stats().draws, 1u);
  (void)read_efb();
}

}  // namespace
}  // namespace native_test
