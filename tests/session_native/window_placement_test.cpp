#include "renderer/session/window_placement.hpp"

#include <gtest/gtest.h>

namespace {

using morvik::session::keep_inside;

TEST(WindowPlacement, KeepsTwelvePixelsFromTheEdgeThatTheWindowCrosses) {
  struct Case {
    int edge, low, high, extent, expected;
    const char* what;
  };
  // A 1920-pixel-wide area (or a second one beside it) and an 800-pixel window; a 1040-line area below a
  // task bar and a 600-line window.
  for (const Case c : {
           Case{100, 0, 1920, 800, 100, "inside: left where it is"},
           Case{-50, 0, 1920, 800, 12, "off the near edge"},
           Case{1500, 0, 1920, 800, 1108, "past the far edge: 1920 - 12 - 800"},
           Case{1108, 0, 1920, 800, 1108, "exactly the margin from the far edge"},
           Case{500, 0, 1920, 2000, 12, "longer than the area: the margin from its near edge"},
           Case{1900, 1920, 3840, 800, 1932, "on the second display, off its near edge"},
           Case{500, 0, 1040, 600, 428, "lines: 1040 - 12 - 600"},
       }) {
    EXPECT_EQ(keep_inside(c.edge, c.low, c.high, c.extent), c.expected) << c.what;
  }
}

}  // namespace
