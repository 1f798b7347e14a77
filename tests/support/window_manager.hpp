// A window manager for a whole test program, running before the first window opens, so that every
// window is managed from its start and the close button (Alt+F4) reaches it as a person's would.
// Without one the program ends at once with a failure: a failed set-up here would otherwise make
// Google Test skip every test, which CTest counts as skipped rather than failed.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "display_tools.hpp"

namespace sablon::testing {

class WindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    // It replaces a manager still on the display, such as one a test program that ended early left
    // behind: started beside it, this one would give up at once. Until the new one has taken over, the
    // display's check window is still the old one's, and a window opened then could meet a manager on
    // its way out, so the wait is for a live check window that is not the old one.
    const std::string before = live_check_window();
    bool up = display_command("openbox --replace --sm-disable >/dev/null 2>&1 &") == 0;
    for (int i = 0; i < 200 && up; ++i) {
      const std::string now = live_check_window();
      if (!now.empty() && now != before) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fputs("openbox did not start on the display (scripts/with-display gives one; scripts/setup installs it)\n",
               stderr);
    std::exit(1);
  }
  // The manager is gone before the next test program starts its own.
  void TearDown() override {
    const std::string mine = live_check_window();
    (void)display_command("openbox --exit >/dev/null 2>&1");
    for (int i = 0; i < 200 && !mine.empty() && live_check_window() == mine; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

 private:
  // The window the running manager names on the root window, when that window still exists.
  static std::string live_check_window() {
    const std::optional<std::string> line = display_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    if (!line) return {};
    const std::size_t at = line->find("window id # ");
    if (at == std::string::npos) return {};
    std::string id;
    for (std::size_t i = at + 12;
         i < line->size() && (std::isxdigit(static_cast<unsigned char>((*line)[i])) != 0 || (*line)[i] == 'x'); ++i)
      id += (*line)[i];
    if (id.size() < 3 || display_command("xprop -id " + id + " >/dev/null 2>&1") != 0) return {};
    return id;
  }
};

}  // namespace sablon::testing
