// Through the real native draw path, interpolation helper and frame core: a quad drawn at two places in two
// game frames is shown half way between them in the in-between frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "renderer/gxcore/interpolation/install.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/gxcore/native/interp_helper.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_window.hpp"
#include "support/worker_idle_tick.hpp"

namespace {

namespace gfx = orlith::gfx;
namespace fi = orlith::gfx::frame_interp;
using orlith::webgpu::TextureWithSampler;

constexpr std::int64_t kGameFrame = 33'000'000;
constexpr std::int64_t kStep = 250'000;

std::atomic<std::int64_t> g_now{1'000'000'000};
std::mutex g_shownMutex;
std::vector<const TextureWithSampler*> g_shown;

void present(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  std::lock_guard lock{g_shownMutex};
  g_shown.push_back(orlith::webgpu::present_source());
}

gfx::GxFrameState black() { return gfx::GxFrameState{.clearColor = {0, 0, 0, 1}, .clearDepth = 0xFFFFFF}; }

// Bytes that key the quad the same way in both frames.
const std::uint8_t kPayload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class InBetweenPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
    gfx::Neighbours n;
    n.gx_frame_state = black;
    gfx::gxcore::install_frame_entries(n);
    fi::install_frame_entries(n);
    gfx::install_neighbours(n);
    fi::install_blend_service();
    OrlithStartConfig config = sablon::testing::test_window_config("InterpPicture", folder_, 640, 528);
    orlith_initialize(0, nullptr, &config);
    gfx::testing::set_present_clock([] { return g_now.load(); });
    fi::set_enabled(true);
    fi::set_steps(1);
    fi::end_game_frame();

    const std::vector<float> corners = {-1, -1, 0, 1, 1, 1, 1, 0, 0, 1,  -1, 0, 1, 1, 1, 1, 1, 0,
                                        1,  1,  0, 1, 1, 1, 1, 1, 1, -1, 1,  0, 1, 1, 1, 1, 0, 1};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    mesh_ = morvik::native_scene().create_mesh({corners.data(), indices.data(), 4, 6}, nullptr, 0);
    ASSERT_NE(mesh_, 0u);
  }
  void TearDown() override {
    gfx::gpu_synchronize();
    fi::set_enabled(false);
    fi::end_game_frame();
    gfx::testing::set_present_clock(nullptr);
    orlith_shutdown();
    fi::uninstall_blend_service();
    morvik::native_scene().reset();
  }

  struct Quad {
    std::uint64_t mesh;
    float x;  // the model's translation in clip space
    const std::uint8_t* payload;
    // 1: the vertices come as they are and, being no screen sprite (its w follows z, which is 0 here), do not
    // blend: only the constants do.
    std::uint8_t direct = 0;
  };
  // One game frame with the quads, each a quarter of its mesh's size, moved by its x.
  void game_frame(std::initializer_list<Quad> quads) {
    ASSERT_TRUE(gfx::begin_frame(false));
    for (const Quad& quad : quads) {
      GcWiiNativeDraw draw{};
      draw.mesh_id = quad.mesh;
      draw.model_view[0][0] = 0.25f;
      draw.model_view[1][1] = 0.25f;
      draw.model_view[2][2] = 1;
      draw.model_view[0][3] = quad.x;
      for (int r = 0; r < 4; ++r) draw.projection[r][r] = 1;
      draw.projection[2][2] = -1;
      draw.projection[3][2] = quad.direct != 0 ? 1e-6f : 0.0f;
      draw.viewport_width = 640;
      draw.viewport_height = 528;
      draw.depth_far = 1;
      draw.scissor_width = 640;
      draw.scissor_height = 528;
      gxnative::gxcore::DrawPlan* plan = morvik::native_scene().prepare(draw);
      ASSERT_NE(plan, nullptr);
      plan->raw.vertex_bytes = quad.payload;
      plan->raw.payload_bytes = sizeof kPayload;
      plan->raw.direct = quad.direct;
      ASSERT_TRUE(gfx::gxcore::submit_draw_plan(*plan));
      recorded_ = *gfx::gxcore::last_recorded_draw();
    }
    gfx::finish();
    gfx::end_frame(present);
    gfx::gpu_synchronize();
    gfx::gxcore::note_frame_presented();
  }
  // The quad of the fixture's mesh centred at `x` in clip space.
  void game_frame(float x) { game_frame({{mesh_, x, kPayload}}); }

  void advance(std::int64_t ns) {
    for (std::int64_t t = 0; t < ns; t += kStep) {
      g_now += kStep;
      sablon::testing::await_worker_idle_tick();
    }
    gfx::gpu_synchronize();
  }

  // The centre of the lit columns of a shown image, as a share of its width, between two shares of it.
  static double lit_centre(const TextureWithSampler& shown, double from = 0, double to = 1) {
    const std::vector<std::uint8_t> rgba = gfx::read_texture_rgba8(shown.texture, shown.size, shown.format);
    const std::uint32_t width = shown.size.width, row = shown.size.height / 2;
    double sum = 0, count = 0;
    for (auto x = static_cast<std::uint32_t>(from * width); x < static_cast<std::uint32_t>(to * width); ++x) {
      if (rgba[(static_cast<std::size_t>(row) * width + x) * 4 + 1] > 128) {
        sum += x + 0.5;
        count += 1;
      }
    }
    EXPECT_GT(count, 0) << "nothing lit";
    return count == 0 ? -1 : sum / count / width;
  }

  // Helper jobs published so far in this process.
  static std::uint64_t helper_jobs() {
    const gfx::gxcore::InterpHelper* helper = gfx::gxcore::interp_helper();
    return helper != nullptr ? helper->head.load() : 0;
  }

  sablon::testing::TemporaryFolder scratch_{"interp-picture"};
  std::string folder_ = scratch_.path().string();
  std::uint64_t mesh_ = 0;
  gfx::gxcore::DrawData recorded_;
};

TEST_F(InBetweenPicture, MovingQuadIsShownHalfWay) {
  game_frame(-0.5f);
  g_now += kGameFrame;
  advance(kGameFrame);
  {
    std::lock_guard lock{g_shownMutex};
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_NEAR(lit_centre(*g_shown[0]), 0.25, 0.01);  // clip -0.5
    g_shown.clear();
  }
  game_frame(0.5f);
  advance(kGameFrame);
  std::lock_guard lock{g_shownMutex};
  ASSERT_EQ(g_shown.size(), 2u) << "the in-between frame and the real one";
  EXPECT_NEAR(lit_centre(*g_shown[0]), 0.5, 0.01) << "half way";
  EXPECT_NEAR(lit_centre(*g_shown[1]), 0.75, 0.01);
  OrlithFrameInterpTotals totals{};
  orlith_get_frame_interp_totals(&totals);
  EXPECT_GE(totals.interpolated, 1u);
}

TEST_F(InBetweenPicture, ATracedQuadIsBlendedWhileItIsRecordedAndShownHalfWay) {
  fi::state().trace = {1, ~std::uint64_t{0}};  // every game frame
  ::testing::internal::CaptureStderr();
  const std::uint64_t jobs = helper_jobs();
  game_frame(-0.5f);
  g_now += kGameFrame;
  advance(kGameFrame);
  {
    std::lock_guard lock{g_shownMutex};
    g_shown.clear();
  }
  game_frame(0.5f);
  // Blended on the recording thread: the draw carries step 0's constants itself and queues no job.
  EXPECT_EQ(recorded_.interpJob, -1);
  EXPECT_EQ(recorded_.interpUniform.size, sizeof(gxnative::gxcore::VertexShaderConstants));
  EXPECT_EQ(helper_jobs(), jobs);
  advance(kGameFrame);
  fi::state().trace = {};
  const std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[frame-interp-trace] frame="), std::string::npos);
  std::lock_guard lock{g_shownMutex};
  ASSERT_EQ(g_shown.size(), 2u) << "the in-between frame and the real one";
  EXPECT_NEAR(lit_centre(*g_shown[0]), 0.5, 0.01) << "half way";
  EXPECT_NEAR(lit_centre(*g_shown[1]), 0.75, 0.01);
}

TEST_F(InBetweenPicture, MembersOfABatchThatMovedApartAreDrawnEachWithItsOwnBlend) {
  // Two quads, one left and one right of the centre, keyed apart by their payloads.
  const auto mesh_at = [](float left) {
    const std::vector<float> corners = {left,     -1, 0, 1, 1, 1, 1, 0, 0, left + 2, -1, 0, 1, 1, 1, 1, 1, 0,
                                        left + 2, 1,  0, 1, 1, 1, 1, 1, 1, left,     1,  0, 1, 1, 1, 1, 0, 1};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    return morvik::native_scene().create_mesh({corners.data(), indices.data(), 4, 6}, nullptr, 0);
  };
  const std::uint64_t left = mesh_at(-3), right = mesh_at(1);
  const std::uint8_t other[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  // Apart in the first game frame, so drawn as two commands; with the same constants in the second, one batch.
  game_frame({{left, -0.25f, kPayload, 1}, {right, 0.25f, other, 1}});
  g_now += kGameFrame;
  advance(kGameFrame);
  {
    std::lock_guard lock{g_shownMutex};
    g_shown.clear();
  }
  game_frame({{left, 0, kPayload, 1}, {right, 0, other, 1}});
  ASSERT_EQ(recorded_.batchDrawCount, 2u) << "the second game frame's quads were not batched";
  advance(kGameFrame);
  std::lock_guard lock{g_shownMutex};
  ASSERT_EQ(g_shown.size(), 2u) << "the in-between frame and the real one";
  // Half way: the left quad from clip -0.75 to -0.5 at its centre, the right one from 0.75 to 0.5.
  EXPECT_NEAR(lit_centre(*g_shown[0], 0, 0.5), (1 - 0.625) / 2, 0.01);
  EXPECT_NEAR(lit_centre(*g_shown[0], 0.5, 1), (1 + 0.625) / 2, 0.01) << "the second member's own blend";
  EXPECT_NEAR(lit_centre(*g_shown[1], 0, 0.5), (1 - 0.5) / 2, 0.01);
  EXPECT_NEAR(lit_centre(*g_shown[1], 0.5, 1), (1 + 0.5) / 2, 0.01);
}

}  // namespace
