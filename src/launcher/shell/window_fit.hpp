// The launcher window's size rules, apart from SDL: the first size fitted to the usable area of the
// display, and the logical size the UI lays out against.
#pragma once

#include <optional>

#include "base/types.hpp"
#include "launcher/api/window_frame.hpp"

namespace sablon::launcher {

struct Size {
  s32 width, height;
  bool operator==(const Size&) const = default;
};

// The usable area that `ZAV_FORCE_USABLE_BOUNDS` ("WIDTHxHEIGHT", both positive) forces, if any.
std::optional<Size> forced_usable_bounds();
// A scale that `ZAV_FORCE_SCALE` forces (above 1, at most 4), if any.
std::optional<f32> forced_scale();

// The first window size for a request of `requested` logical units on a usable area.
Size fit_window_size(Size requested, Size usable);

struct Point {
  s32 x, y;
  bool operator==(const Point&) const = default;
};

// The window system's borders around a window's client area.
struct Borders {
  s32 top, left, bottom, right;
};

// The client area's corner for a window of `size` whose centre is `anchor`'s centre, moved the least so
// that it and its borders stay inside `area`; a window larger than the area keeps its top-left border in it.
Point centred_on(const LauncherWindowFrame& anchor, Size size, const LauncherWindowFrame& area, Borders borders);

// The smallest window, in window units (`pixel_ratio` of them per logical unit), at which every page and
// dialog fits (the pages in one column): 640 by 600 logical units, or no more than `room` where that is smaller.
Size minimum_window_size(f32 pixel_ratio, Size room);

// The room a display gives a window, `usable` less the desktop's bars and borders, or no less than the
// `first` window already takes. Without the display's area, no bound: a small size kept from an earlier
// run never lowers the smallest window.
Size window_room(Size first, std::optional<Size> usable);

struct WindowMetrics {
  s32 logical_width, logical_height;
  f32 display_scale;
  f32 pixel_ratio;
};

// The logical size and ratios of a window of `window` units and `pixels` drawable pixels on a display of
// content scale `display_scale` (the forced scale already applied).
WindowMetrics window_metrics(Size window, Size pixels, f32 display_scale);

}  // namespace sablon::launcher
