// Boot timing marks, each case in a child process, since whether marks print is decided once.
#include "launcher/shell/boot_timing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/c_file.hpp"
#include "platform/path_text.hpp"
#include "platform/process_faults.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

// In the child: standard error into texts[0], the two variables set from texts[1] and texts[2] (a
// leading "-" leaves one unset), then the marks.
const bool kMarksWork =
    sablon::platform::register_child_work("boot-timing-marks", [](const std::vector<std::string>& texts) {
      if (!sablon::platform::reopen_c_file(sablon::platform::path_from_utf8(texts[0]), "wb", stderr)) return;
      const char* names[] = {"ZAV_BOOT_TIMING", "PSX_LAUNCHER_BOOT_TIMING"};
      for (int i = 0; i < 2; ++i) {
        const std::string& value = texts[static_cast<std::size_t>(i) + 1];
        value == "-" ? sablon::testing::unset_environment(names[i]) : sablon::testing::set_environment(names[i], value);
      }
      launcher_boot_timing_mark("tkui:run_window:enter");
      launcher_boot_timing_mark(nullptr);
      std::fflush(stderr);
    });

// What the marks print on standard error in a fresh process with these variables.
std::string marks_with(const char* zav, const char* psx) {
  sablon::testing::TemporaryFolder folder("boot-timing");
  const std::string out = folder.file("stderr");
  sablon::platform::run_child_work("boot-timing-marks", {out, zav ? zav : "-", psx ? psx : "-"},
                                   sablon::platform::kChildNeverKilled);
  return sablon::testing::read_text(sablon::platform::path_from_utf8(out));
}

TEST(BootTiming, PrintsOnlyWhenAskedTo) {
  EXPECT_EQ(marks_with(nullptr, nullptr), "");
  EXPECT_EQ(marks_with("0", nullptr), "");
  EXPECT_EQ(marks_with("1", "0"), "") << "the first variable that is set decides";
  const std::regex line(R"(\[boot-timing\] \+ *[0-9]+\.[0-9] ms  total  *[0-9]+\.[0-9] ms  (.*))");
  for (auto [zav, psx] : {std::pair<const char*, const char*>{"1", nullptr}, {nullptr, "yes"}, {"0", "1"}}) {
    const std::string out = marks_with(zav, psx);
    const auto feed = out.find('\n');
    ASSERT_NE(feed, std::string::npos) << out;
    const std::string first = out.substr(0, feed), second = out.substr(feed + 1, out.size() - feed - 2);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(first, match, line)) << first;
    EXPECT_EQ(match[1], "tkui:run_window:enter");
    EXPECT_NE(first.find("+    0.0 ms  total     0.0 ms"), std::string::npos) << first;
    ASSERT_TRUE(std::regex_match(second, match, line)) << second;
    EXPECT_EQ(match[1], "?");
  }
}

}  // namespace
