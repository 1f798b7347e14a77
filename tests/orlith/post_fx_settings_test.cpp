/*
 * Checks how the effect settings are read from environment variables and how they combine with
 * setters and device features. Settings, flags and the environment are all process-wide, so the
 * fixture clears the three around each test. After that, read_environment applies the variables,
 * and the enabled queries report the outcome.
 */
#include "renderer/orlith/effects/post_fx_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "support/scoped_environment.hpp"

namespace {

namespace fx = orlith::gfx::post_fx;

// Lists each variable that the tests set; a new one has to be added here, or its value leaks into
// later tests.
constexpr const char* kVariables[] = {"TAZEL_ORLITH_BLOOM",        "TAZEL_ORLITH_BLOOM_STRENGTH",
                                      "TAZEL_ORLITH_FAR_BLUR",     "TAZEL_ORLITH_FAR_BLUR_START",
                                      "TAZEL_ORLITH_FAR_BLUR_END", "TAZEL_ORLITH_AO",
                                      "TAZEL_ORLITH_AO_DEBUG"};

class PostFxSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) sablon::testing::unset_environment(name);
    fx::settings() = fx::Settings{};
    fx::reset_flags();
  }
  // Clearing again afterwards keeps the last values away from tests outside this fixture.
  void TearDown() override { SetUp(); }
};

TEST_F(PostFxSettings, FlagsAreOnOnlyWhenTheirFirstCharacterIsOne) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case c : {Case{"1", true}, Case{"1yes", true}, Case{"true", false}, Case{"0", false}, Case{"", false}}) {
    sablon::testing::set_environment("TAZEL_ORLITH_BLOOM", c.value);
    fx::read_environment();
    EXPECT_EQ(fx::bloom_enabled(), c.on) << c.value;
  }
  // Unset variables turn the three effects that the environment owns off, whatever a setter said.
  sablon::testing::unset_environment("TAZEL_ORLITH_BLOOM");
  fx::set_bloom(true);
  fx::set_far_blur(true);
  fx::set_ambient_occlusion(true);
  // Torch light is the control: it has no variable, so reading the environment must leave it on.
  fx::set_torch_light(true);
  fx::read_environment();
  EXPECT_FALSE(fx::bloom_enabled());
  EXPECT_FALSE(fx::is_on(fx::flags().farBlur));
  EXPECT_FALSE(fx::is_on(fx::flags().ao));
  EXPECT_TRUE(fx::is_on(fx::flags().torch));
}

TEST_F(PostFxSettings, NumbersOutsideTheirRangeOrWithoutDigitsKeepThePreviousValue) {
  struct Case {
    const char* value;
    float strength;
  };
  // The accepted range includes 4 but neither 5 nor -0.1. Trailing text after a number is ignored,
  // so "2.5xyz" reads as 2.5, and 0.35 is the default that remains when a value is refused.
  for (const Case c : {Case{"5", 0.35f}, Case{"2.5xyz", 2.5f}, Case{"", 0.35f}, Case{"lots", 0.35f},
                       Case{"-0.1", 0.35f}, Case{"nan", 0.35f}, Case{"4", 4.0f}}) {
    // Each case starts from the defaults; otherwise the 2.5 accepted earlier would be the value
    // kept by the next refusal.
    fx::settings() = fx::Settings{};
    sablon::testing::set_environment("TAZEL_ORLITH_BLOOM_STRENGTH", c.value);
    fx::read_environment();
    EXPECT_FLOAT_EQ(fx::settings().strength, c.strength) << c.value;
  }
  // The end's lower bound is the start just read, plus one.
  sablon::testing::set_environment("TAZEL_ORLITH_FAR_BLUR_START", "20000");
  // With the start at 20000 the end must be at least 20001, so 20000.5 is refused and the default
  // 30000 stays. The bound itself is accepted further down.
  sablon::testing::set_environment("TAZEL_ORLITH_FAR_BLUR_END", "20000.5");
  fx::read_environment();
  EXPECT_FLOAT_EQ(fx::settings().farStart, 20000);
  EXPECT_FLOAT_EQ(fx::settings().farEnd, 30000);
  sablon::testing::set_environment("TAZEL_ORLITH_FAR_BLUR_END", "20001");
  fx::read_environment();
  EXPECT_FLOAT_EQ(fx::settings().farEnd, 20001);
}

TEST_F(PostFxSettings, WithoutTheCoreFeaturesOnlyBloomCounts) {
  const bool saved = orlith::webgpu::g_hasCoreFeatures;
  for (const bool core : {false, true}) {
    orlith::webgpu::g_hasCoreFeatures = core;
    // Drops the bloom flag set by the previous pass, which would make any_enabled true whatever
    // the feature flag says.
    fx::reset_flags();
    fx::set_torch_light(true);
    fx::set_far_blur(true);
    // The setters were called in both passes, so without core features it is the queries that hold
    // these effects back.
    EXPECT_EQ(fx::any_enabled(), core);
    EXPECT_EQ(fx::torch_light_enabled(), core);
    EXPECT_EQ(fx::far_blur_enabled(), core);
    fx::set_bloom(true);
    EXPECT_TRUE(fx::any_enabled());
    EXPECT_TRUE(fx::bloom_enabled());
  }
  orlith::webgpu::g_hasCoreFeatures = saved;
}

}  // namespace
