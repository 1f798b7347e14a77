#include <gtest/gtest.h>

#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/interpolation/install.hpp"
#include "renderer/gxcore/native/interp_helper.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/recording.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;
namespace fi = orlith::gfx::frame_interp;

class InterpolatedDrawsTest : public NativeGpuTest {
 protected:
  void add_neighbours(orlith::gfx::Neighbours& neighbours) override { fi::install_frame_entries(neighbours); }
  void SetUp() override {
    NativeGpuTest::SetUp();
    fi::install_blend_service();
    fi::set_enabled(true);
  }
  void TearDown() override {
    fi::set_enabled(false);
    wait_interp_jobs();
    fi::uninstall_blend_service();
    NativeGpuTest::TearDown();
  }
};

TEST_F(InterpolatedDrawsTest, DrawsOfAnInterpolatedFrameBecomeHelperJobsThatBatchInOrder) {
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_FALSE(fi::frame_skipped()) << "frame " << frame;
    gx::DrawPlan plan = colour_plan({0.5f, 0.25f, 1, 1});
    plan.vertex.posnormalmatrix[0][3] = 0.01f * frame;  // moves a little every game frame
    ASSERT_TRUE(submit_draw_plan(plan));
    DrawData* first = last_recorded_draw();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->interpJob, 0) << "the frame's first job";
    ASSERT_TRUE(submit_draw_plan(plan));
    DrawData* second = last_recorded_draw();
    // A draw whose vertices may blend is never merged; one that may not joins the batch of its job run.
    if (second == first) {
      EXPECT_EQ(first->batchDrawCount, 2u);
    } else {
      EXPECT_EQ(second->interpJob, 1);
    }
    wait_interp_jobs();
    InterpHelper* helper = interp_helper();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->tail.load(), helper->head.load());
    EXPECT_EQ(helper->frameJobs, 2u);
    (void)read_efb();
    // Presenting ends the game frame; the next recording frame counts its jobs afresh.
    note_frame_presented();
    next_frame();
  }
}

}  // namespace
}  // namespace native_test
