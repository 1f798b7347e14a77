// Boot timing marks, each case in a child process, since whether marks print is decided once.
#include "launcher/shell/boot_timing.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <regex>
#include <string>

#include "support/linux_tools.hpp"

namespace {

#ifdef _WIN32
// Each case needs a process of its own, made by fork, which Windows lacks: the test skips there.
std::string marks_with(const char*, const char*) { return {}; }
#else

// What the marks print on standard error in a fresh process with these variables.
std::string marks_with(const char* zav, const char* psx) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    zav ? setenv("ZAV_BOOT_TIMING", zav, 1) : unsetenv("ZAV_BOOT_TIMING");
    psx ? setenv("PSX_LAUNCHER_BOOT_TIMING", psx, 1) : unsetenv("PSX_LAUNCHER_BOOT_TIMING");
    launcher_boot_timing_mark("tkui:run_window:enter");
    launcher_boot_timing_mark(nullptr);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}
#endif

TEST(BootTiming, PrintsOnlyWhenAskedTo) {
  SABLON_SKIP_ON_WINDOWS("each case runs in a fresh process made by fork, which Windows lacks");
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
