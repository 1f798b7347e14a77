// Comparison and mixing of the matrices of a draw between two game frames: plausibility tests that refuse
// pairs no smooth motion explains (naming the reason), decomposition into rotation and scales, the
// rotation-aware blend, the affine inverse and the blend of a whole vertex-shader constants record.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

using gxnative::gxcore::VertexShaderConstants;

// Row-major 3x4: elements 0-2, 4-6, 8-10 the linear part, 3, 7, 11 the translation.
using Mat34f = std::array<float, 12>;
using Mat34d = std::array<double, 12>;
inline constexpr std::array<int, 9> kLinear = {0, 1, 2, 4, 5, 6, 8, 9, 10};
inline constexpr std::array<int, 3> kTranslation = {3, 7, 11};
// Row-major 4x4; element 14 is 0 for an orthographic projection.
using Mat44f = std::array<float, 16>;

static_assert(sizeof(gxnative::gxcore::Vec4f) == 16, "rows of four floats are read and written whole");

// The 3x4 matrix made of three consecutive rows of four floats.
inline Mat34f load34(const gxnative::gxcore::Vec4f* rows) {
  Mat34f m;
  std::memcpy(m.data(), rows, sizeof m);
  return m;
}
inline void store34(const Mat34f& m, gxnative::gxcore::Vec4f* rows) { std::memcpy(rows, m.data(), sizeof m); }
inline Mat34f position_matrix(const VertexShaderConstants& c) { return load34(c.posnormalmatrix.data()); }
inline Mat44f projection_matrix(const VertexShaderConstants& c) {
  Mat44f m;
  std::memcpy(m.data(), c.projection.data(), sizeof m);
  return m;
}

// The reason of the last refusal; written by whichever thread runs matching.
const char* reject_reason();
void set_reject_reason(const char* reason);

bool plausible_matrix(const Mat34f& a, const Mat34f& b, double tolerance);
bool plausible_projection(const Mat44f& a, const Mat44f& b);
bool plausible(const VertexShaderConstants& a, const VertexShaderConstants& b, std::uint64_t rows, double tolerance);

// Rows then columns.
using Mat33d = std::array<std::array<double, 3>, 3>;
// The quaternion (w, x, y, z) of a rotation by its largest diagonal; not normalised.
std::array<double, 4> quaternion_of(const Mat33d& rotation);

struct RotationScale {
  std::array<double, 4> q{};  // unit quaternion w, x, y, z
  std::array<double, 3> scale{};
};
bool rotation_and_scale(const Mat34d& m, RotationScale& out);
bool rotation_and_scale(const Mat34f& m, RotationScale& out);

// Writes only the linear part of `out`: rotation by spherical blend, scales linearly; a plain element blend
// when either matrix does not decompose or their handedness differs.
void blend_turn(const Mat34f& from, const Mat34f& to, double t, Mat34f& out);
void blend_turn(const Mat34f& from, const Mat34d& to, double t, Mat34d& out);

bool affine_inverse(const Mat34f& m, Mat34d& out);
bool affine_inverse(const Mat34d& m, Mat34d& out);

// An integer colour blended and rounded half away from zero; a weight outside 0..1 can extrapolate past the
// integer range, which saturates, and a NaN weight keeps the current value.
std::int32_t lerp_int(std::int32_t from, std::int32_t to, double t);

// Which blocks of two constants records differ; worked out once for all the in-between steps of a draw.
struct ConstantsDiff {
  bool projection = true;
  bool texmatrices = true;
  bool memoryTextures = true;
  bool furtherRows = true;
  bool lights = true;
  bool materials = true;
  // Cleared by a caller that redoes the position and normal matrices (with the memory groups in use) and
  // the light positions and directions itself, so that the plain blend skips them.
  bool positionMatrices = true;
  bool lightVectors = true;
};
ConstantsDiff diff_of(const VertexShaderConstants& from, const VertexShaderConstants& to);

// `out` = `to` with the matrices, projection, lights and colours blended at weight t from `from`.
void blend(const VertexShaderConstants& from, const VertexShaderConstants& to, float t, VertexShaderConstants& out,
           std::uint64_t rows);
// The same with the difference of the two records already known.
void blend(const VertexShaderConstants& from, const VertexShaderConstants& to, float t, VertexShaderConstants& out,
           std::uint64_t rows, const ConstantsDiff& diff);
// The same into a step slot whose `kept` parts already hold those of `to` (bits as a slot counts them);
// returns the parts it changed.
std::uint8_t blend_over(const VertexShaderConstants& from, const VertexShaderConstants& to, float t,
                        VertexShaderConstants& out, std::uint64_t rows, const ConstantsDiff& diff, std::uint8_t kept);

}  // namespace orlith::gfx::frame_interp
