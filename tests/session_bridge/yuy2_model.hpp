// The display copy's CPU model over the bridge tests' painted EFB, and the video decode back to RGB.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bridge_fixture.hpp"
#include "support/yuy2_model.hpp"

namespace bridge_test {

using sablon::testing::CopyFilterModel;
using sablon::testing::pack_taps_high;
using sablon::testing::pack_taps_low;
using sablon::testing::to_yuv;
using sablon::testing::Yuv;

inline Rgb to_rgb(int y, int u, int v) {
  const int k = 298 * (y - 16);
  const int d = u - 128, e = v - 128;
  const auto clamp = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); };
  return {clamp((k + 409 * e + 128) >> 8), clamp((k - 100 * d - 208 * e + 128) >> 8), clamp((k + 516 * d + 128) >> 8)};
}

// The YUY2 bytes (Y0, U, Y1, V per pair) of a display copy of the rectangle.
inline std::vector<std::uint8_t> model_display_copy(const EfbPicture& efb, std::uint32_t x0, std::uint32_t y0,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const CopyFilterModel& filter) {
  const auto rgb = [&](std::uint32_t x, std::uint32_t y) {
    const Rgb c = efb.at(x, y);
    return std::array<int, 3>{c.r, c.g, c.b};
  };
  return sablon::testing::display_copy_model(rgb, x0, y0, width, height, filter);
}

// The RGB picture the video interface shows for YUY2 bytes.
inline std::vector<Rgb> model_scanout(const std::vector<std::uint8_t>& yuy2) {
  std::vector<Rgb> out;
  for (std::size_t i = 0; i + 3 < yuy2.size(); i += 4) {
    out.push_back(to_rgb(yuy2[i], yuy2[i + 1], yuy2[i + 3]));
    out.push_back(to_rgb(yuy2[i + 2], yuy2[i + 1], yuy2[i + 3]));
  }
  return out;
}

}  // namespace bridge_test
