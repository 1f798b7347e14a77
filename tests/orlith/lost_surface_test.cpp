/*
 * Checks two decisions taken around presenting a frame. One is when a lost surface should be
 * refreshed or released, which depends on the configuration number passed in and on the calls
 * before it; the other is how a viewport becomes a scissor rectangle that stays inside the
 * surface.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "renderer/orlith/end_of_frame.hpp"
#include "renderer/orlith/start_config.hpp"

namespace {

using Rule = orlith::LostSurfaceRule;
using Action = Rule::Action;

class LostSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orlith::g_config;
    orlith::g_config.logLevel = static_cast<OrlithLogLevel>(5);
  }
  void TearDown() override { orlith::g_config = saved_; }
  OrlithStartConfig saved_{};
};

TEST_F(LostSurface, WithoutAReconfigurationOnlyEverySixtiethFrameAsksAgain) {
  Rule rule;
  EXPECT_EQ(rule.on_lost(5), Action::Refresh);  // the first Lost at this configuration asks at once
  // The configuration stays at 5, so the 59 calls after the first do nothing and the 60th asks
  // again.
  for (int frame = 1; frame < 60; ++frame) EXPECT_EQ(rule.on_lost(5), Action::None) << frame;
  EXPECT_EQ(rule.on_lost(5), Action::Refresh);
}

TEST_F(LostSurface, ThirtyReconfigurationsThatStayLostReleaseTheSurface) {
  Rule rule;
  // A new number on every call stands for a reconfiguration that did not help; 30 are tolerated
  // and the 31st releases.
  for (std::uint32_t configure = 1; configure <= 30; ++configure) {
    EXPECT_EQ(rule.on_lost(configure), Action::Refresh) << configure;
  }
  EXPECT_EQ(rule.on_lost(31), Action::Release);
  EXPECT_EQ(rule.on_lost(32), Action::Refresh);  // counting starts again
  rule.on_acquired();
  EXPECT_EQ(rule.on_lost(32), Action::Refresh);  // a usable texture forgets the configuration
}

TEST(PresentScissor, CoversTheViewportsWholePixelsInsideTheSurface) {
  struct Case {
    orlith::webgpu::Viewport viewport;
    orlith::ScissorRect expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Left edges round down and right edges round up before clamping: 10.5 becomes 10, 10.5 + 619.2
  // = 629.7 becomes 630, so the width is 620. A viewport wholly to the right of the surface
  // collapses to zero width at 640.
  const Case cases[] = {
      {{10.5f, 0, 619.2f, 480, 0, 1}, {10, 0, 620, 480}},
      {{-20, -5, 700, 500, 0, 1}, {0, 0, 640, 480}},
      {{nan, 0, 100, 100, 0, 1}, {0, 0, 0, 100}},  // a non-finite left edge and right edge both become 0
      {{700, 10, 50, 50, 0, 1}, {640, 10, 0, 50}},
  };
  for (const Case& c : cases) {
    const orlith::ScissorRect got = orlith::present_scissor(c.viewport, 640, 480);
    EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height),
              std::tie(c.expected.x, c.expected.y, c.expected.width, c.expected.height))
        << c.viewport.left << " " << c.viewport.top;
  }
}

}  // namespace
