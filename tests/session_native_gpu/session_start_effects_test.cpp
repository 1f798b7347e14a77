// A session's start leaves the screen-space effects off even where the platform's environment turned them
// on: the host sees the game's frames as the GX drew them unless it asks for effects itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/session/slots.hpp"
#include "support/scoped_environment.hpp"

namespace {

constexpr const char* kEffectVariables[] = {"TAZEL_ORLITH_BLOOM", "TAZEL_ORLITH_FAR_BLUR", "TAZEL_ORLITH_AO"};

// Sets the variables for one test only: the other tests of this program start the platform themselves.
struct EffectsAskedFor {
  EffectsAskedFor() {
    for (const char* name : kEffectVariables) sablon::testing::set_environment(name, "1");
  }
  ~EffectsAskedFor() {
    for (const char* name : kEffectVariables) sablon::testing::unset_environment(name);
  }
};

void ignore_bp_write(void*, std::uint32_t, std::uint32_t) {}
bool accept_copy(void*, std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {
  return true;
}

TEST(SessionStart, SwitchesThePlatformsPostEffectsOff) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("effects-" + std::to_string(stamp));
  std::filesystem::create_directories(folder);
  const std::string data = folder.string();
  std::vector<std::uint8_t> mem1(kMorvikNativeGxMem1Size);

  MorvikNativeGxConfig record{};
  record.version = kMorvikNativeGxConfigVersion;
  record.data_dir = data.c_str();
  record.cache_dir = data.c_str();
  record.hidden = 1;
  record.mem1 = mem1.data();
  record.mem1_size = kMorvikNativeGxMem1Size;
  record.bp_write = &ignore_bp_write;
  record.write_copy = &accept_copy;
  {
    const EffectsAskedFor asked;
    orlith::gfx::post_fx::set_bloom(true);
    ASSERT_EQ(morvik::session::slots::start(&record), 1u);
  }
  EXPECT_FALSE(orlith::gfx::post_fx::bloom_enabled());
  EXPECT_FALSE(orlith::gfx::post_fx::far_blur_enabled());
  EXPECT_FALSE(orlith::gfx::post_fx::ambient_occlusion_enabled());
  EXPECT_FALSE(orlith::gfx::post_fx::any_enabled());
  morvik::session::slots::stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
