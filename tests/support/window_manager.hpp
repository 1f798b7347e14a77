// A window manager for a whole test program, running before the first window opens, so that every
// window is managed from its start and the close button (Alt+F4) reaches it as a person's would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace sablon::testing {

class WindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(std::system("openbox --sm-disable >/dev/null 2>&1 &"), 0);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
      up = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
      if (!up) usleep(50 * 1000);
    }
    ASSERT_TRUE(up) << "openbox did not start (scripts/setup installs it)";
  }
  void TearDown() override { (void)std::system("openbox --exit >/dev/null 2>&1"); }
};

}  // namespace sablon::testing
