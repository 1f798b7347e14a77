/*
 * Checks what submitting a draw plan leaves behind: the refusal of incomplete plans, the scissor,
 * the merging of draws into batches, the reuse of uniform blocks, the texture a draw reads and the
 * text of a draw dump. Plans come from colour_plan and are changed a little before
 * submit_draw_plan; the outcome is then read from last_recorded_draw, the cached scissor, the EFB
 * or captured stderr. Tests that need other settings install a changed copy by pointer and take it
 * out again with nullptr.
 */
#include <gtest/gtest.h>

#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;
using orlith::gfx::ClipRect;

class SubmissionTest : public NativeGpuTest {};

TEST_F(SubmissionTest, RefusesEmptyPlansAndMissingSlots) {
  gx::DrawPlan plan = colour_plan({1, 0, 0, 1});
  // Each refused plan is a changed copy of the same base, and the base itself is submitted last to
  // show that the changes are what caused the refusals.
  gx::DrawPlan no_vertices = plan;
  no_vertices.vertex_count = 0;
  gx::DrawPlan no_indices = plan;
  no_indices.indices.clear();
  gx::DrawPlan not_valid = plan;
  not_valid.valid = 0;
  gx::DrawPlan missing = plan;
  sample_texture(missing, 0, gx::PlanTexture{});
  missing.textures[2].present = 0;
  missing.texture_mask |= 1u << 2;  // named, not present
  for (const gx::DrawPlan* p : {&no_vertices, &no_indices, &not_valid, &missing}) {
    EXPECT_FALSE(submit_draw_plan(*p));
  }
  // A refusal must leave no half-made command behind. This has to be checked before the good plan
  // below is submitted, which does record one.
  EXPECT_EQ(last_recorded_draw(), nullptr) << "nothing was recorded";
  EXPECT_TRUE(submit_draw_plan(plan));
  ASSERT_NE(last_recorded_draw(), nullptr);
}

TEST_F(SubmissionTest, AFullHeightScissorOf479LinesBecomes480) {
  // Returns the scissor as the renderer holds it, in pixels of the render target rather than in
  // the plan's logical lines.
  const auto scissor_after = [](std::array<std::uint32_t, 4> rect) {
    gx::DrawPlan plan = colour_plan({1, 1, 1, 1});
    plan.scissor_set = 1;
    plan.scissor = rect;
    EXPECT_TRUE(submit_draw_plan(plan));
    return orlith::gfx::g_cachedScissor;
  };
  const auto [w, h] = orlith::gfx::get_render_target_size();
  ASSERT_EQ(w, 640u) << "the test window is the logical EFB's width";
  // Target pixels per logical line. On a target 1056 lines high this is 2, so a widened scissor is
  // 960 pixels high and an untouched one 958.
  const double rows = h / 528.0;
  EXPECT_EQ(scissor_after({0, 0, 640, 479}).height, static_cast<std::int32_t>(std::lround(480 * rows)));
  // One column short of the full width, the rectangle counts as a deliberate clip and keeps its
  // 479 lines.
  EXPECT_EQ(scissor_after({0, 0, 639, 479}).height, static_cast<std::int32_t>(std::lround(479 * rows)));
  NativeSettings keep = settings();
  // The setting turns the widening off, so the same full-width rectangle now stays at 479.
  keep.keep_scissor_479 = true;
  orlith::gfx::gxcore::testing::override_settings(&keep);
  EXPECT_EQ(scissor_after({0, 0, 640, 479}).height, static_cast<std::int32_t>(std::lround(479 * rows)));
  orlith::gfx::gxcore::testing::override_settings(nullptr);
}

TEST_F(SubmissionTest, ConsecutiveDrawsBatchWithRebasedIndicesUpTo65536Vertices) {
  gx::DrawPlan first = colour_plan({1, 0, 0, 1}, 4);
  ASSERT_TRUE(submit_draw_plan(first));
  ASSERT_TRUE(submit_draw_plan(first));
  DrawData* batch = last_recorded_draw();
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->batchDrawCount, 2u);
  // Two quads of six indices each, merged into one command.
  EXPECT_EQ(batch->indexCount, 12u);
  // firstBatchDraw is the position of the batch's first entry in the shared list, so adding one
  // reaches the second draw.
  const orlith::gfx::BatchDraw second = orlith::gfx::batch_draw(static_cast<std::uint32_t>(batch->firstBatchDraw) + 1);
  EXPECT_EQ(second.baseVertex, 4u) << "the second draw's indices follow the first draw's four vertices";
  // A draw that would take the batch past 65536 vertices starts a command of its own.
  gx::DrawPlan big = colour_plan({1, 0, 0, 1}, 65534);
  // The batch already holds 8 vertices, and 8 + 65534 = 65542 is over the limit, although the big
  // draw alone would fit.
  ASSERT_TRUE(submit_draw_plan(big));
  EXPECT_NE(last_recorded_draw(), batch);
  EXPECT_EQ(last_recorded_draw()->batchDrawCount, 1u);
  // Without batching every draw is its own command.
  NativeSettings off = settings();
  off.batching = false;
  orlith::gfx::gxcore::testing::override_settings(&off);
  ASSERT_TRUE(submit_draw_plan(first));
  DrawData* alone = last_recorded_draw();
  ASSERT_TRUE(submit_draw_plan(first));
  // The same plan twice in a row would have merged with batching on, as at the start of this test,
  // so two different commands show that the setting took effect.
  EXPECT_NE(last_recorded_draw(), alone);
  orlith::gfx::gxcore::testing::override_settings(nullptr);
}

TEST_F(SubmissionTest, EqualConstantsReuseTheirBlockWithinAFrameOnly) {
  gx::DrawPlan plan = colour_plan({0, 1, 0, 1});
  ASSERT_TRUE(submit_draw_plan(plan));
  const orlith::gfx::Range first = last_recorded_draw()->vertexUniform;
  // Taken after the first submission, so the checks below count only what the later ones push.
  const std::uint64_t pushed = g_vertexUniformCache.pushed;
  plan.vertex.posnormalmatrix[0][3] = 0;  // the same bytes
  ASSERT_TRUE(submit_draw_plan(plan));
  EXPECT_EQ(g_vertexUniformCache.pushed, pushed);
  EXPECT_EQ(last_recorded_draw()->vertexUniform, first);
  // The plan is unchanged across this call, so the extra push can only come from the change of
  // frame: a block stored for one frame must not be referred to from the next.
  next_frame();
  ASSERT_TRUE(submit_draw_plan(plan));
  EXPECT_EQ(g_vertexUniformCache.pushed, pushed + 1) << "a new recording frame pushes again";
}

TEST_F(SubmissionTest, ALoneSampledMapBindsWhereTheShaderReadsIt) {
  // Map 2 alone, with slots 0 and 1 present but unused: the draw shows map 2's texels on either route.
  const GcWiiNativeTexture red = put_rgba8(0x1000, 4, 4, [](auto, auto) { return Rgba{255, 0, 0, 255}; });
  const GcWiiNativeTexture blue = put_rgba8(0x2000, 4, 4, [](auto, auto) { return Rgba{0, 0, 255, 255}; });
  const auto host = [&](const GcWiiNativeTexture& t) {
    gx::PlanTexture p = morvik::plan_texture_of(t);
    // Keeps the low 24 bits of the guest address as an offset into mem1, so 0x80002000 and 0x2000
    // both give 0x2000.
    p.host_texels = mem1.data() + (t.address & 0xFFFFFF);
    p.host_texels_size = t.size;
    return p;
  };
  gx::DrawPlan plan = colour_plan({1, 1, 1, 1});
  sample_texture(plan, 2, host(blue));
  plan.textures[0] = {1, host(red)};
  plan.textures[1] = {1, host(red)};
  // Bits 0 to 2 name all three maps. Maps 0 and 1 hold red, so a draw that bound the first present
  // map instead of map 2 would come out red.
  plan.texture_mask = 7;
  NativeSettings route = settings();
  orlith::gfx::gxcore::testing::override_settings(&route);
  for (const int mode : {0, 2}) {
    route.uber_mode = mode;
    ASSERT_TRUE(submit_draw_plan(plan));
    // The pixel check alone cannot tell the routes apart, since both should show blue; this
    // confirms which one was taken.
    EXPECT_EQ(last_recorded_draw()->uberPipeline != 0, mode == 2);
    const Image efb = read_efb();
    EXPECT_EQ(efb.at(efb.width / 2, efb.height / 2), (Rgba{0, 0, 255, 255})) << "uber mode " << mode;
    next_frame();
  }
  orlith::gfx::gxcore::testing::override_settings(nullptr);
}

}  // namespace
}  // namespace native_test

namespace native_test {
namespace {

TEST_F(SubmissionTest, DumpsTheDrawsOfTheChosenGameFrame) {
  // Presenting a frame first moves the game frame number off zero, and the number is read only
  // afterwards, so that the dump is asked for the frame the draw below belongs to.
  note_frame_presented();
  const std::uint64_t frame = orlith::gfx::frame_interp::game_frame_number();
  ASSERT_NE(frame, 0u);
  NativeSettings dump = settings();
  dump.dump_frame = frame;
  orlith::gfx::gxcore::testing::override_settings(&dump);
  gx::DrawPlan plan = colour_plan({1, 1, 1, 1});
  gx::PlanTexture texture;
  texture.guest_address = 0x1234;
  texture.format = 6;
  texture.width = texture.height = 4;
  sample_texture(plan, 0, texture);
  ::testing::internal::CaptureStderr();
  // The result is left unchecked: the texture has an address and a size but no texels, and only
  // the printed text matters here.
  submit_draw_plan(plan);
  const std::string lines = ::testing::internal::GetCapturedStderr();
  orlith::gfx::gxcore::testing::override_settings(nullptr);
  EXPECT_NE(lines.find("[draw-dump] #0 verts=4 prim=0x00 t=(0,0,0)"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[draw-dump]   s0 tc0 map0 en1 ras0  C=15,15,15,8"), std::string::npos) << lines;
  // Address, format and size are the values set above, with the address padded to eight hex
  // digits.
  EXPECT_NE(lines.find("[draw-dump]   tex0 @00001234 fmt6 4x4 dims=4,4,4,4"), std::string::npos) << lines;
}

}  // namespace
}  // namespace native_test
