// Where a new window goes so that it stays inside the usable area of its display, a small margin from
// every edge that it would otherwise cross.
#pragma once

#include <algorithm>

namespace morvik::session {

inline constexpr int kWindowMargin = 12;

// One axis of the placement: the window's near edge, kept `kWindowMargin` inside the area from `low` to
// `high`; a window longer than the area sits the margin from its near edge.
constexpr int keep_inside(int edge, int low, int high, int extent) {
  const int first = low + kWindowMargin;
  return std::min(std::max(edge, first), std::max(high - kWindowMargin - extent, first));
}

}  // namespace morvik::session
