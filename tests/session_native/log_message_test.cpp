// The library's log sink, as the platform calls it: every line is printed with its module, except the
// frame core's routine note that it split a frame.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "renderer/session/slots.hpp"

namespace {

// Returns exactly what the sink wrote to stderr; an empty string means that the message was
// dropped.
std::string logged(OrlithLogLevel level, const char* module, std::string_view text) {
  testing::internal::CaptureStderr();
  morvik::session::log_message(level, module, text.data(), static_cast<std::uint32_t>(text.size()));
  return testing::internal::GetCapturedStderr();
}

TEST(NativeGxLog, DropsOnlyTheFrameCoresInfoNoteThatItSplitAFrame) {
  constexpr std::string_view kSplit = "Segmenting frame 42 staging: verts=96 uniforms=0 indices=0 storage=0";
  EXPECT_EQ(logged(kOrlithLogInfo, "orlith::gfx", kSplit), "");
  // The space after "frame" is part of the match, which makes the shortest note that is dropped 17
  // bytes long.
  EXPECT_EQ(logged(kOrlithLogInfo, "orlith::gfx", "Segmenting frame "), "") << "seventeen bytes: still the note";
  // This line and the next two each break one condition for dropping: the level, then the module,
  // then the text, which at 16 bytes lacks the final space.
  EXPECT_EQ(logged(kOrlithLogWarning, "orlith::gfx", kSplit), "[native-gx:orlith::gfx] " + std::string(kSplit) + "\n");
  EXPECT_EQ(logged(kOrlithLogInfo, "orlith::gx", kSplit), "[native-gx:orlith::gx] " + std::string(kSplit) + "\n");
  EXPECT_EQ(logged(kOrlithLogInfo, "orlith::gfx", "Segmenting frame"), "[native-gx:orlith::gfx] Segmenting frame\n");
}

TEST(NativeGxLog, PrintsTheGivenLengthOfTheText) {
  const std::string_view text = "Pipeline cache opened; trailing bytes";
  testing::internal::CaptureStderr();
  // 21 is the length of "Pipeline cache opened". The buffer goes on after it, so a sink that read
  // up to a terminator would print the rest too.
  morvik::session::log_message(kOrlithLogInfo, "orlith::gfx::pipeline_cache", text.data(), 21);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[native-gx:orlith::gfx::pipeline_cache] Pipeline cache opened\n");
}

}  // namespace
