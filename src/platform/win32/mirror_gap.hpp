// The instant, where the system has no placeholders, in which a piece of a mirrored memory's range is
// free while a view goes in: a seam for tests to take a place there, as another thread could.
#pragma once

#include <cstddef>
#include <functional>

#include "base/types.hpp"

namespace sablon::platform {

// While it lives, the mirrored memories that this thread creates are reserved plainly, as where the
// system refuses placeholders, and each piece of a range that a view's mapping frees is handed to `gap`
// (its first byte and size) before the view takes its place.
class ScopedMirrorGap {
 public:
  explicit ScopedMirrorGap(std::function<void(u8*, std::size_t)> gap);
  ~ScopedMirrorGap();
  ScopedMirrorGap(const ScopedMirrorGap&) = delete;
  ScopedMirrorGap& operator=(const ScopedMirrorGap&) = delete;

 private:
  std::function<void(u8*, std::size_t)> previous_;
};

}  // namespace sablon::platform
