/*
 * Exercises command recording without looking at pixels: each test opens a frame, issues recording
 * calls, then inspects the passes and commands held in g_recordingFrame on the main thread. The
 * inspection has to come before the frame is ended and handed to the render worker. Every pass
 * opens with a viewport and a scissor command of its own, so the expected counts start at two and
 * a test's own commands at index 2. The fixture closes a frame that a test leaves open, so most
 * tests simply stop after their last check.
 */
#include "renderer/orlith/frame/recording.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/offscreen.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;
using gfx::CommandType;

// The projection reported to the recorder. It sits at namespace scope because the lambda that
// SetUp installs captures nothing; SetUp resets it so that one test's value does not leak into the
// next.
bool g_orthographic = false;

// What the recording passes hold, read as the render worker will read them.
class RecordingTest : public PlatformTest {
 protected:
  // Waits for the worker before swapping the neighbours, then replaces a single entry in a copy of
  // the current table so that the others keep working.
  void SetUp() override {
    PlatformTest::SetUp();
    gfx::gpu_synchronize();
    gfx::Neighbours n = gfx::neighbours();
    n.gx_frame_state = [] { return gfx::GxFrameState{.orthographic = g_orthographic}; };
    gfx::install_neighbours(n);
    g_orthographic = false;
  }
  // A non-zero frame id means a frame is still open, also when an ASSERT left the test early. It
  // must be ended before the platform is torn down.
  void TearDown() override {
    if (gfx::current_frame_id() != 0) end();
    PlatformTest::TearDown();
  }
  // Leaves an offscreen section first, so that finish closes the restored EFB pass, and returns
  // only once the worker has consumed the frame.
  static void end() {
    if (gfx::is_offscreen()) gfx::end_offscreen();
    gfx::finish();
    gfx::end_frame(submit_frame);
    gfx::gpu_synchronize();
  }
  // Needs an open pass: after end_color_pass the index is kNoRenderPass and must not be used here.
  // Call it again after a pass begins or ends, since the index then moves.
  static gfx::RenderPass& current() { return gfx::g_recordingFrame->passes[gfx::g_currentRenderPass]; }
  static std::vector<CommandType> types(const gfx::RenderPass& pass) {
    std::vector<CommandType> out;
    for (const gfx::Command& command : pass.commands) out.push_back(command.type);
    return out;
  }
};

TEST_F(RecordingTest, ViewportsAndScissorsAreRecordedOnlyWhenTheyChange) {
  ASSERT_TRUE(gfx::begin_frame(false));
  const gfx::ClipRect opened = gfx::g_cachedScissor;  // what the frame start recorded
  const orlith::webgpu::Viewport view{10, 20, 300, 200, 0, 1};
  gfx::set_viewport(view);
  gfx::set_viewport(view);
  orlith::webgpu::Viewport unknown = view;
  unknown.width = std::numeric_limits<float>::quiet_NaN();
  gfx::set_viewport(unknown);
  gfx::set_viewport(unknown);  // NaN never equals itself
  orlith::webgpu::Viewport signed_zero = view;
  signed_zero.left = 0;
  gfx::set_viewport(signed_zero);
  // The two zeros compare equal as floats, yet this call must add a command: the change test has
  // to tell their representations apart.
  signed_zero.left = -0.0f;
  gfx::set_viewport(signed_zero);
  gfx::set_scissor(opened);  // the pass start's own scissor
  // Two opening commands, then one each for view, NaN, 0 and -0. The repeated view, the repeated
  // NaN and the unchanged scissor add nothing, which gives six.
  EXPECT_EQ(types(current()),
            (std::vector{CommandType::SetViewport, CommandType::SetScissor, CommandType::SetViewport,
                         CommandType::SetViewport, CommandType::SetViewport, CommandType::SetViewport}));
  gfx::end_color_pass();  // closed unseen, so the NaN viewport is never encoded
  end();

  // A scissor given between frames is dropped; the next frame compares with what its pass was given.
  const gfx::ClipRect small{1, 2, 3, 4};
  gfx::set_scissor(small);
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::set_scissor(small);
  const auto& commands = current().commands;
  // The opening pair plus this scissor. Had the dropped call updated the cached value, the second
  // call would look unchanged and only two would remain.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].type, CommandType::SetScissor);
  EXPECT_EQ(commands[2].data.scissor, small);
}

TEST_F(RecordingTest, AFlatRequestWaitsForARecordedDrawThenTheProjectionDecides) {
  const std::uint32_t draws_before = gfx::g_drawCallCount;
  gfx::set_next_draw_flat(true);
  gfx::push_draw_command(orlith::gx::DrawData{});  // between frames: dropped, and the request stays
  EXPECT_EQ(gfx::g_drawCallCount, draws_before + 1) << "a dropped draw still counts";
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::push_draw_command(orlith::gx::DrawData{});
  gfx::push_draw_command(orlith::gx::DrawData{});
  g_orthographic = true;
  gfx::push_draw_command(orlith::gx::DrawData{});
  gfx::set_next_draw_flat(false);
  gfx::push_draw_command(orlith::gx::DrawData{});
  const auto& commands = current().commands;
  ASSERT_EQ(commands.size(), 6u);
  // The waiting request flattens the first draw and is used up, so the second is not flat. The
  // third is flat through the orthographic projection alone, and the fourth shows that an explicit
  // false overrides that projection.
  const bool flat[] = {true, false, true, false};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(commands[2 + i].flat, flat[i]) << i;
  // The draw dropped between frames is not included, because the count restarts with the frame.
  EXPECT_EQ(gfx::g_drawCallCount, 4u);
}

TEST_F(RecordingTest, TheLastDrawQueriesAnswerOnlyForADrawOfTheirKindAtTheEnd) {
  ASSERT_TRUE(gfx::begin_frame(false));
  EXPECT_EQ(gfx::get_last_draw_command<orlith::gx::DrawData>(), nullptr);
  gfx::push_draw_command(orlith::gx::DrawData{.vertexCount = 7});
  ASSERT_NE(gfx::get_last_draw_command<orlith::gx::DrawData>(), nullptr);
  EXPECT_EQ(gfx::get_last_draw_command<orlith::gx::DrawData>()->vertexCount, 7u);
  EXPECT_EQ(gfx::gxcore::last_recorded_draw(), nullptr);
  gfx::push_draw_command(gfx::gxcore::DrawData{});
  EXPECT_EQ(gfx::get_last_draw_command<orlith::gx::DrawData>(), nullptr) << "a native draw follows the GX one";
  EXPECT_NE(gfx::gxcore::last_recorded_draw(), nullptr);
  // Any later command hides the draw, since the queries look only at the last command of the pass.
  gfx::set_scissor({0, 0, 5, 5});
  EXPECT_EQ(gfx::gxcore::last_recorded_draw(), nullptr);
  gfx::finish();
  EXPECT_EQ(gfx::gxcore::last_recorded_draw(), nullptr);
  EXPECT_EQ(gfx::get_last_draw_command<orlith::gx::DrawData>(), nullptr);
}

TEST_F(RecordingTest, AnOffscreenSectionRunsBeforeTheEfbWorkItInterrupted) {
  ASSERT_TRUE(gfx::begin_frame(false));
  for (int i = 0; i < 10; ++i) gfx::push_draw_command(orlith::gx::DrawData{});
  // Twelve here: the opening pair and ten draws. Two returns to the EFB later add a pair each,
  // making sixteen.
  const std::size_t efb_commands = current().commands.size();
  gfx::begin_offscreen(320, 240);
  EXPECT_TRUE(gfx::is_offscreen());
  EXPECT_EQ(gfx::get_render_target_size(), (std::pair<std::uint32_t, std::uint32_t>{320, 240}));
  // Holding the texture keeps it alive, so the pointer comparisons below cannot match a new
  // texture at a reused address.
  const wgpu::Texture first = current().colorTexture;
  gfx::end_offscreen();
  gfx::begin_offscreen(320, 240);  // the same size reuses the cached targets
  EXPECT_EQ(current().colorTexture.Get(), first.Get());
  gfx::begin_offscreen(256, 256);  // nested: the first section's pass is left unsealed
  EXPECT_NE(current().colorTexture.Get(), first.Get());
  // One call leaves both nested sections and goes straight back to the EFB; sections do not stack.
  gfx::end_offscreen();
  EXPECT_FALSE(gfx::is_offscreen());

  const auto& passes = gfx::g_recordingFrame->passes;
  ASSERT_EQ(passes.size(), 4u);
  const char* names[] = {"Offscreen", "Offscreen", "Offscreen", "EFB"};
  const bool sealed[] = {true, false, true, false};
  for (std::size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i].name, names[i]) << i;
    EXPECT_EQ(passes[i].sealed, sealed[i]) << i;
  }
  EXPECT_TRUE(passes[0].offscreen);
  const gfx::RenderPass& restored = passes.back();
  EXPECT_EQ(restored.commands.size(), efb_commands + 4) << "its draws, then the viewport and scissor of each return";
  EXPECT_EQ(restored.colorView.Get(), orlith::webgpu::g_frameBuffer.view.Get());
}

TEST_F(RecordingTest, AColourPassTakesItsClearsFromItsLoadOperations) {
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::ColorPassDescriptor descriptor;
  descriptor.label = "Tint";
  descriptor.colorView = orlith::webgpu::g_frameBuffer.view;
  descriptor.size = {200, 100, 1};
  descriptor.colorLoadOp = static_cast<std::uint32_t>(wgpu::LoadOp::Clear);
  descriptor.colorStoreOp = static_cast<std::uint32_t>(wgpu::StoreOp::Store);
  // Load for depth beside Clear for colour shows that each clear flag follows its own operation.
  descriptor.depthLoadOp = static_cast<std::uint32_t>(wgpu::LoadOp::Load);
  gfx::begin_color_pass(descriptor);
  EXPECT_TRUE(gfx::g_recordingFrame->passes[0].sealed);
  const gfx::RenderPass& pass = current();
  EXPECT_EQ(pass.name, "Tint");
  EXPECT_TRUE(pass.clearColorFlag);
  EXPECT_FALSE(pass.clearDepthFlag);
  ASSERT_EQ(pass.commands.size(), 2u);
  const orlith::webgpu::Viewport& view = pass.commands[0].data.viewport;
  EXPECT_EQ((std::vector<float>{view.left, view.top, view.width, view.height, view.znear, view.zfar}),
            (std::vector<float>{0, 0, 200, 100, 0, 1}));
  // The second call finds no open pass and must change nothing. The two ops are the EFB pass,
  // sealed when the colour pass began, and the colour pass itself.
  gfx::end_color_pass();
  gfx::end_color_pass();
  EXPECT_EQ(gfx::g_recordingFrame->ops.size(), 2u) << "the colour pass is queued once";
  EXPECT_EQ(gfx::g_currentRenderPass, gfx::kNoRenderPass);
}

}  // namespace
}  // namespace orlith_test
