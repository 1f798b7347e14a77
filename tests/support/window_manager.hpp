// A window manager for a whole test program, running before the first window opens, so that every
// window is managed from its start and the close button (Alt+F4) reaches it as a person's would.
// Without one the program ends at once with a failure: a failed set-up here would otherwise make
// Google Test skip every test, which CTest counts as skipped rather than failed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "display_tools.hpp"

namespace sablon::testing {

class WindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    // It replaces a manager still on the display, such as the one an earlier test program asked to
    // exit, which may not yet have gone: started beside it, this one would give up at once, and the
    // display would be left with none once that one ends.
    bool up = display_command("openbox --replace --sm-disable >/dev/null 2>&1 &") == 0;
    for (int i = 0; i < 200 && up; ++i) {
      if (display_command("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fputs("openbox did not start on the display (scripts/with-display gives one; scripts/setup installs it)\n",
               stderr);
    std::exit(1);
  }
  void TearDown() override { (void)display_command("openbox --exit >/dev/null 2>&1"); }
};

}  // namespace sablon::testing
