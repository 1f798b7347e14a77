// Products of 3x4 matrices taken as affine transforms (a fourth row of 0, 0, 0, 1), formed in double from
// float or double inputs, and the moves between them and the constants' rows of four floats.
#pragma once

#include <array>
#include <cmath>

#include "renderer/gxcore/interpolation/matrix_math.hpp"

namespace orlith::gfx::frame_interp {

using Vec3d = std::array<double, 3>;

// a x b as affine transforms.
// Two doubles in one register; each lane rounds as a double of its own would.
using Pair = double __attribute__((vector_size(16)));

// Each element is the sum, in this order, of its start value and the three products; a row is formed two
// columns at a time, with the same roundings as one element after another.
template <typename A, typename B>
Mat34d compose(const A& a, const B& b) {
  Mat34d out;
  for (int r = 0; r < 3; ++r) {
    Pair left = {0.0, 0.0}, right = {0.0, double{a[4 * r + 3]}};
    for (int k = 0; k < 3; ++k) {
      const double f = double{a[4 * r + k]};
      left += Pair{f, f} * Pair{double{b[4 * k]}, double{b[4 * k + 1]}};
      right += Pair{f, f} * Pair{double{b[4 * k + 2]}, double{b[4 * k + 3]}};
    }
    const auto at = static_cast<std::size_t>(4 * r);
    out[at] = left[0];
    out[at + 1] = left[1];
    out[at + 2] = right[0];
    out[at + 3] = right[1];
  }
  return out;
}

// The linear parts alone; the translation column of the result is zero.
template <typename A, typename B>
Mat34d compose_linear(const A& a, const B& b) {
  Mat34d out;
  for (int r = 0; r < 3; ++r) {
    Pair left = {0.0, 0.0};
    double third = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double f = double{a[4 * r + k]};
      left += Pair{f, f} * Pair{double{b[4 * k]}, double{b[4 * k + 1]}};
      third += f * double{b[4 * k + 2]};
    }
    const auto at = static_cast<std::size_t>(4 * r);
    out[at] = left[0];
    out[at + 1] = left[1];
    out[at + 2] = third;
    out[at + 3] = 0;
  }
  return out;
}

template <typename M, typename P>
Vec3d apply_point(const M& m, const P& p) {
  Vec3d out{};
  for (int r = 0; r < 3; ++r) {
    out[r] = double{m[4 * r]} * double{p[0]} + double{m[4 * r + 1]} * double{p[1]} +
             double{m[4 * r + 2]} * double{p[2]} + double{m[4 * r + 3]};
  }
  return out;
}

template <typename M, typename P>
Vec3d apply_linear(const M& m, const P& p) {
  Vec3d out{};
  for (int r = 0; r < 3; ++r) {
    out[r] =
        double{m[4 * r]} * double{p[0]} + double{m[4 * r + 1]} * double{p[1]} + double{m[4 * r + 2]} * double{p[2]};
  }
  return out;
}

inline double length(const Vec3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

template <typename M>
Vec3d translation_of(const M& m) {
  return {double{m[3]}, double{m[7]}, double{m[11]}};
}

inline Mat34f to_float(const Mat34d& m) {
  Mat34f out;
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(m[i]);
  return out;
}

inline Mat34d to_double(const Mat34f& m) {
  Mat34d out;
  for (int i = 0; i < 12; ++i) out[i] = m[i];
  return out;
}

inline constexpr Mat34d kIdentity34 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

}  // namespace orlith::gfx::frame_interp
