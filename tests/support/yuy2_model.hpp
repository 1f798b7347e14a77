// A plain CPU model of the console's display copy with the integer BT.601 formulas, written from the
// hardware's description: the EFB's colours, filtered vertically by the copy's seven taps, become YUY2
// bytes (Y0, U, Y1, V per pixel pair) whose chroma averages each pair with its left neighbour.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sablon::testing {

struct Yuv {
  int y, u, v;
};

inline Yuv to_yuv(const std::array<int, 3>& c) {
  return {((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16,
          ((-38 * c[0] - 74 * c[1] + 112 * c[2] + 128) >> 8) + 128,
          ((112 * c[0] - 94 * c[1] - 18 * c[2] + 128) >> 8) + 128};
}

struct CopyFilterModel {
  std::array<std::uint32_t, 7> taps{0, 0, 21, 22, 21, 0, 0};
  bool clamp_top = false, clamp_bottom = false;
};

inline constexpr std::uint32_t kModelEfbHeight = 528;

// The YUY2 bytes of a display copy of the rectangle of an EFB whose pixel (x, y) is `rgb(x, y)`, an
// std::array<int, 3> of 0..255.
template <typename Pixel>
std::vector<std::uint8_t> display_copy_model(Pixel&& rgb, std::uint32_t x0, std::uint32_t y0, std::uint32_t width,
                                             std::uint32_t height, const CopyFilterModel& filter) {
  const int top = static_cast<int>(filter.taps[0] + filter.taps[1]);
  const int middle = static_cast<int>(filter.taps[2] + filter.taps[3] + filter.taps[4]);
  const int bottom = static_cast<int>(filter.taps[5] + filter.taps[6]);
  // A row outside the copy is read only where the copy does not clamp and the EFB has one.
  const int first = top != 0 && y0 != 0 && !filter.clamp_top ? int(y0) - 1 : int(y0);
  const int last =
      bottom != 0 && y0 + height != kModelEfbHeight && !filter.clamp_bottom ? int(y0 + height) : int(y0 + height) - 1;
  const auto pixel = [&](int column, int row) -> std::array<int, 3> {
    return rgb(x0 + std::clamp(column, 0, int(width) - 1), static_cast<std::uint32_t>(std::clamp(row, first, last)));
  };
  const auto filtered = [&](int column, int row) {
    const auto m = pixel(column, row);
    if (top == 0 && middle == 64 && bottom == 0) return m;
    const auto a = pixel(column, row - 1), b = pixel(column, row + 1);
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = std::min((a[i] * top + m[i] * middle + b[i] * bottom) >> 6, 255);
    return out;
  };
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t{width} * height * 2);
  for (std::uint32_t j = 0; j < height; ++j) {
    const int row = int(y0 + j);
    for (std::uint32_t i = 0; i < width / 2; ++i) {
      const int px = int(2 * i);
      const Yuv a = to_yuv(filtered(px, row)), b = to_yuv(filtered(px + 1, row)), l = to_yuv(filtered(px - 1, row));
      bytes.push_back(static_cast<std::uint8_t>(std::clamp(a.y, 0, 255)));
      bytes.push_back(static_cast<std::uint8_t>(std::clamp((l.u + 2 * a.u + b.u) >> 2, 0, 255)));
      bytes.push_back(static_cast<std::uint8_t>(std::clamp(b.y, 0, 255)));
      bytes.push_back(static_cast<std::uint8_t>(std::clamp((l.v + 2 * a.v + b.v) >> 2, 0, 255)));
    }
  }
  return bytes;
}

inline std::uint32_t pack_taps_low(const CopyFilterModel& f) {
  return f.taps[0] | f.taps[1] << 6 | f.taps[2] << 12 | f.taps[3] << 18;
}
inline std::uint32_t pack_taps_high(const CopyFilterModel& f) { return f.taps[4] | f.taps[5] << 6 | f.taps[6] << 12; }

}  // namespace sablon::testing
