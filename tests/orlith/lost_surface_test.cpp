#include <gtest/gtest.h>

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
  for (int frame = 1; frame < 60; ++frame) EXPECT_EQ(rule.on_lost(5), Action::None) << frame;
  EXPECT_EQ(rule.on_lost(5), Action::Refresh);
}

TEST_F(LostSurface, ThirtyReconfigurationsThatStayLostReleaseTheSurface) {
  Rule rule;
  for (std::uint32_t configure = 1; configure <= 30; ++configure) {
    EXPECT_EQ(rule.on_lost(configure), Action::Refresh) << configure;
  }
  EXPECT_EQ(rule.on_lost(31), Action::Release);
  EXPECT_EQ(rule.on_lost(32), Action::Refresh);  // counting starts again
  rule.on_acquired();
  EXPECT_EQ(rule.on_lost(32), Action::Refresh);  // a usable texture forgets the configuration
}

}  // namespace
