// The best of several timed rounds of a piece of work, in nanoseconds of the monotonic clock.
#pragma once

#include <algorithm>

#include "platform/clock.hpp"

namespace sablon::bench {

template <typename Work>
double best_ns(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const u64 start = platform::monotonic_ns();
    work();
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start));
  }
  return best;
}

// The same with `prepare` run before each round outside the timing, for work that needs fresh input.
template <typename Prepare, typename Work>
double best_ns_after(int rounds, Prepare&& prepare, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    const u64 start = platform::monotonic_ns();
    work();
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start));
  }
  return best;
}

}  // namespace sablon::bench
