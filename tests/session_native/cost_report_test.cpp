// The cost report that `status` prints while profiling: at most one in any five seconds.
#include <gtest/gtest.h>

#include <string>

#include "platform/environment.hpp"
#include "renderer/session/diagnostics.hpp"
#include "support/scoped_environment.hpp"

namespace {

namespace diagnostics = morvik::session::diagnostics;

// Two status calls at the same moment, `since_last_ns` after the last report.
std::size_t reports_printed(u64 since_last_ns) {
  constexpr u64 kNow = 1'000'000'000'000;
  diagnostics::profile().last_report_ns = kNow - since_last_ns;
  testing::internal::CaptureStderr();
  diagnostics::profile_report_if_due(kNow);
  diagnostics::profile_report_if_due(kNow);  // the report just printed restarts the five seconds
  const std::string printed = testing::internal::GetCapturedStderr();
  std::size_t count = 0;
  for (std::size_t at = printed.find("[native-gx-costs] time_ns="); at != std::string::npos;
       at = printed.find("[native-gx-costs] time_ns=", at + 1)) {
    ++count;
  }
  return count;
}

TEST(CostReport, StatusPrintsOneOnlyOnceFiveSecondsHavePassed) {
  sablon::platform::set_environment_variable("MORVIK_GX_PROFILE", sablon::testing::kSwitchOn);
  diagnostics::start_profile();
  sablon::platform::set_environment_variable("MORVIK_GX_PROFILE", std::nullopt);
  EXPECT_EQ(reports_printed(0), 0u) << "just started";
  EXPECT_EQ(reports_printed(4'000'000'000), 0u);
  EXPECT_EQ(reports_printed(4'999'999'999), 0u);
  EXPECT_EQ(reports_printed(5'000'000'000), 1u);
  EXPECT_EQ(reports_printed(60'000'000'000), 1u);

  diagnostics::start_profile();
  ASSERT_FALSE(diagnostics::profile().on);
  EXPECT_EQ(reports_printed(60'000'000'000), 0u) << "profiling off";
}

}  // namespace
