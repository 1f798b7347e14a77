/*
 * Sends messages through the logger and checks where they end up: on standard error in a fixed
 * layout, or in a callback when one is configured. Both routes and the level threshold are read
 * from the shared orlith::g_config, which the fixture saves and puts back. Death tests cover fatal
 * messages, and a last test covers the defaults that fill an all-zero start record.
 */
#include "renderer/orlith/logger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/orlith/start_config.hpp"

namespace {

struct Captured {
  OrlithLogLevel level;
  std::string module;
  std::string message;
};

// Global because the callback is a plain function pointer with no user data argument; SetUp
// empties it before each fixture test.
std::vector<Captured> g_captured;

void capture(OrlithLogLevel level, const char* module, const char* message, std::uint32_t length) {
  // The text is built from the given length and copied, so the checks do not depend on a
  // terminator or on how long the logger keeps its strings.
  g_captured.push_back({level, module, std::string(message, length)});
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orlith::g_config;
    g_captured.clear();
  }
  void TearDown() override { orlith::g_config = saved_; }

  OrlithStartConfig saved_{};
};

constexpr orlith::Module kWindowLog{"orlith::window"};

TEST_F(LoggerTest, PrintsLevelModuleAndTextOnStandardErrorWithoutCallback) {
  orlith::g_config.logCallback = nullptr;
  orlith::g_config.logLevel = kOrlithLogInfo;
  ::testing::internal::CaptureStderr();
  kWindowLog.warn("Failed to show window: {}", "x");
  kWindowLog.debug("never {}", "formatted");
  // An unknown level above the threshold is still printed under the name "unknown", and a null
  // module becomes empty brackets.
  orlith::log_internal(7, "m", "odd", 3);
  orlith::log_internal(kOrlithLogError, nullptr, "no module", 9);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[warning] [orlith::window] Failed to show window: x\n"
            "[unknown] [m] odd\n"
            "[error] [] no module\n");
}

TEST_F(LoggerTest, CallbackTakesEveryAdmittedMessageAndStandardErrorStaysQuiet) {
  orlith::g_config.logCallback = capture;
  orlith::g_config.logLevel = kOrlithLogWarning;
  ::testing::internal::CaptureStderr();
  kWindowLog.info("dropped");
  kWindowLog.error("kept {}", 5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(g_captured.size(), 1u);
  EXPECT_EQ(g_captured[0].level, kOrlithLogError);
  EXPECT_EQ(g_captured[0].module, "orlith::window");
  EXPECT_EQ(g_captured[0].message, "kept 5");
}

TEST_F(LoggerTest, LevelNamesFollowTheFormatSpecification) {
  EXPECT_EQ(fmt::format("{:>8}", orlith_log_level_name(kOrlithLogInfo)), "    info");
  EXPECT_EQ(orlith_log_level_name(-1), "unknown");
}

TEST(LoggerDeathTest, FatalAbortsEvenWhenTheLevelSilencesIt) {
  orlith::g_config.logCallback = nullptr;
  orlith::g_config.logLevel = static_cast<OrlithLogLevel>(5);
  // The empty pattern requires that nothing at all was printed, so silencing the message must not
  // prevent the abort.
  EXPECT_DEATH(kWindowLog.fatal("gone {}", 1), "^$");
  orlith::g_config.logLevel = kOrlithLogInfo;
  EXPECT_DEATH(kWindowLog.fatal("gone {}", 2), "\\[fatal\\] \\[orlith::window\\] gone 2");
}

TEST(StartConfig, AnAllZeroRecordResolvesToTheDefaults) {
  OrlithStartConfig config{};
  orlith::apply_start_config_defaults(config);
  EXPECT_STREQ(config.appName, "Orlith");
  EXPECT_NE(std::string(config.configDir).find("Orlith"), std::string::npos);
  // Without a cache folder of its own, the record uses the configuration folder.
  EXPECT_STREQ(config.cacheDir, config.configDir);
  EXPECT_NE(std::string(config.seedDir), "");
  EXPECT_EQ(config.msaaSamples, 1u);
  EXPECT_EQ(config.maxAnisotropy, 16u);
  EXPECT_EQ(orlith::PreferredBackendOrder,
            (std::array{kOrlithBackendD3D12, kOrlithBackendVulkan, kOrlithBackendD3D11, kOrlithBackendNull}));
}

}  // namespace
