// The window size record shared by the window layer, the event loop, the device layer and the host.
#pragma once

#include <cstdint>

struct OrlithWindowSize {
  std::uint32_t width;              // in points
  std::uint32_t height;             // in points
  std::uint32_t frameBufferWidth;   // the EFB size the GX frame is drawn into: always 640
  std::uint32_t frameBufferHeight;  // always 528
  std::uint32_t pixelWidth;         // the swap chain's size
  std::uint32_t pixelHeight;
  float displayScale;
};
static_assert(sizeof(OrlithWindowSize) == 28);
