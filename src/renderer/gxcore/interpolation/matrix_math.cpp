/*
 * Judges whether two transforms are close enough to belong to one moving object, and blends or
 * inverts such transforms. The plausibility tests run from cheap to specific: projection first,
 * then for each matrix its scale, rotation and translation, and a refusal leaves its reason in a
 * shared variable that reject_reason returns. Blending splits both matrices into column scales and
 * a quaternion, interpolates these and rebuilds the linear part, with a plain linear blend when
 * the split fails. The templates in the unnamed namespace hold the arithmetic, and the public
 * functions fix their float or double types.
 */
#include "renderer/gxcore/interpolation/matrix_math.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace orlith::gfx::frame_interp {

namespace {

// Compared with a sum of nine squares, so it corresponds to a linear part whose overall size is
// below 1e-6.
constexpr double kCollapsed = 1e-12;
constexpr double kMaxScaleRatio = 2.25;  // squared norms: the scale changed by more than 1.5 either way
constexpr double kMinScaleRatio = 4.0 / 9.0;
// The two projection bounds are reciprocal (1 / 1.25 = 0.8), so swapping the two frames does not
// change the verdict.
constexpr double kMaxProjectionRatio = 1.25;
constexpr double kMinProjectionRatio = 0.8;
// Bound on the determinant, which grows with the cube of a uniform scale: scales below about 1e-4
// already count as singular.
constexpr double kSingular = 1e-12;

const char* g_rejectReason = "";

// For a rotation with uniform scale s this is 3s², independent of the angle.
template <typename M>
double sum_squares_linear(const M& m) {
  double s = 0;
  for (int i : kLinear) s += double{m[i]} * double{m[i]};
  return s;
}

template <typename M>
double translation_length(const M& m) {
  double s = 0;
  for (int i : kTranslation) s += double{m[i]} * double{m[i]};
  return std::sqrt(s);
}

// Returns false so that a test can record its reason and fail in one statement.
bool refuse(const char* reason) {
  g_rejectReason = reason;
  return false;
}

// Steps of the projection test on one diagonal element; `decided` is set when a zero settles the result.
bool projection_element_ok(float a, float b, bool& decided) {
  decided = false;
  if (a == 0.0f || b == 0.0f) {
    g_rejectReason = "projection zero";
    decided = true;
    return a == b;
  }
  // Opposite signs give a negative ratio, which falls below the minimum and is refused. Example:
  // 1.2 against 1.0 passes, 1.3 does not.
  const double ratio = double{a} / double{b};
  if (ratio > kMaxProjectionRatio || ratio < kMinProjectionRatio) return refuse("projection scale");
  return true;
}

template <typename M>
bool decompose(const M& m, RotationScale& out) {
  std::array<std::array<double, 3>, 3> c{};  // columns
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) c[j][i] = double{m[4 * i + j]};
  }
  for (int j = 0; j < 3; ++j) {
    const double len = std::sqrt(c[j][0] * c[j][0] + c[j][1] * c[j][1] + c[j][2] * c[j][2]);
    // Negated so that a NaN length fails too, and so that the division below never sees a
    // vanishing column.
    if (!(len >= 1e-9)) return false;
    out.scale[j] = len;
    for (double& e : c[j]) e /= len;
  }
  auto dot = [&](int a, int b) { return c[a][0] * c[b][0] + c[a][1] * c[b][1] + c[a][2] * c[b][2]; };
  // The columns have unit length here, so 0.02 allows about 1.1 degrees away from a right angle.
  // More shear than that cannot be expressed as rotation and scale.
  if (std::abs(dot(0, 1)) > 0.02 || std::abs(dot(2, 0)) > 0.02 || std::abs(dot(2, 1)) > 0.02) return false;
  const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                     c[1][0] * (c[0][1] * c[2][2] - c[0][2] * c[2][1]) +
                     c[2][0] * (c[0][1] * c[1][2] - c[0][2] * c[1][1]);
  // A mirrored matrix has no quaternion. The mirroring is moved into the sign of the third scale:
  // diag(1, 1, -1) becomes scale (1, 1, -1) with no rotation.
  if (det < 0) {
    out.scale[2] = -out.scale[2];
    for (double& e : c[2]) e = -e;
  }
  Mat33d rotation{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) rotation[row][col] = c[col][row];
  }
  // The columns are only nearly perpendicular, so the quaternion can be slightly off unit length
  // and is normalised.
  const auto [w, x, y, z] = quaternion_of(rotation);
  const double len = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(len > 1e-9)) return false;
  out.q = {w / len, x / len, y / len, z / len};
  return true;
}

// Writes only the linear entries of `out`; its translation is left to the caller.
template <typename From, typename To, typename Out>
void turn(const From& from, const To& to, double t, Out& out) {
  using E = typename Out::value_type;
  RotationScale a, b;
  // The third scale is the only one that can be negative. When just one side is mirrored, no
  // rotation leads from one to the other, and the linear blend takes over.
  if (decompose(from, a) && decompose(to, b) && (a.scale[2] < 0) == (b.scale[2] < 0)) {
    double dot = a.q[0] * b.q[0] + a.q[1] * b.q[1] + a.q[2] * b.q[2] + a.q[3] * b.q[3];
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (dot < 0) {
      for (double& e : b.q) e = -e;
      dot = -dot;
    }
    double wa = 1 - t, wb = t;
    // Close to 1 the sine in the divisor nears zero, and rounding could push the dot above 1,
    // where acos yields NaN. The plain weights serve for turns below about 3.6 degrees, and the
    // result is normalised afterwards either way.
    if (dot < 0.9995) {
      const double theta = std::acos(dot);
      wa = std::sin((1 - t) * theta) / std::sin(theta);
      wb = std::sin(t * theta) / std::sin(theta);
    }
    std::array<double, 4> q{};
    double len = 0;
    for (int i = 0; i < 4; ++i) {
      q[i] = wa * a.q[i] + wb * b.q[i];
      len += q[i] * q[i];
    }
    len = std::sqrt(len);
    for (double& e : q) e /= len;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                              {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                              {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int j = 0; j < 3; ++j) {
      // Each column gets its own blended scale, mirroring how decompose took them off. Halfway
      // through a quarter turn the columns keep their full length, where an entry-wise blend would
      // shrink them to about 0.71.
      const double s = a.scale[j] + (b.scale[j] - a.scale[j]) * t;
      for (int i = 0; i < 3; ++i) out[4 * i + j] = static_cast<E>(rot[i][j] * s);
    }
    return;
  }
  for (int i : kLinear) out[i] = static_cast<E>(double{from[i]} + (double{to[i]} - double{from[i]}) * t);
}

template <typename M>
bool invert(const M& m, Mat34d& out) {
  // Every input is copied to a local before `out` is written, so both may be the same matrix. On
  // failure `out` stays untouched.
  const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], k = m[10];
  const double c00 = e * k - f * h, c01 = -(d * k - f * g), c02 = d * h - e * g;
  const double det = a * c00 + b * c01 + c * c02;
  if (!(std::abs(det) >= kSingular)) return false;
  const double inv[9] = {c00 / det, -(b * k - c * h) / det, (b * f - c * e) / det,
                         c01 / det, (a * k - c * g) / det,  -(a * f - c * d) / det,
                         c02 / det, -(a * h - b * g) / det, (a * e - b * d) / det};
  const double tx = m[3], ty = m[7], tz = m[11];
  for (int i = 0; i < 3; ++i) {
    out[4 * i] = inv[3 * i];
    out[4 * i + 1] = inv[3 * i + 1];
    out[4 * i + 2] = inv[3 * i + 2];
    // The inverse translation is the negated original taken through the inverted linear part:
    // scale 2 with tx = 6 gives scale 0.5 and -3.
    out[4 * i + 3] = -(inv[3 * i] * tx + inv[3 * i + 1] * ty + inv[3 * i + 2] * tz);
  }
  return true;
}

}  // namespace

std::array<double, 4> quaternion_of(const Mat33d& r) {
  double w, x, y, z;
  const double trace = r[0][0] + r[1][1] + r[2][2];
  // The branch is picked so that the divisor s stays large, at least 2 for a proper rotation.
  // Example: a half turn about z, diag(-1, -1, 1), has trace -1 and reaches the last branch with s
  // = 4, giving z = 1 and w = 0.
  if (trace > 0) {
    const double s = 2 * std::sqrt(trace + 1);
    w = s / 4, x = (r[2][1] - r[1][2]) / s, y = (r[0][2] - r[2][0]) / s, z = (r[1][0] - r[0][1]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const double s = 2 * std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]);
    x = s / 4, w = (r[2][1] - r[1][2]) / s, y = (r[0][1] + r[1][0]) / s, z = (r[0][2] + r[2][0]) / s;
  } else if (r[1][1] > r[2][2]) {
    const double s = 2 * std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]);
    y = s / 4, w = (r[0][2] - r[2][0]) / s, x = (r[0][1] + r[1][0]) / s, z = (r[1][2] + r[2][1]) / s;
  } else {
    const double s = 2 * std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]);
    z = s / 4, w = (r[1][0] - r[0][1]) / s, x = (r[0][2] + r[2][0]) / s, y = (r[1][2] + r[2][1]) / s;
  }
  return {w, x, y, z};
}

const char* reject_reason() { return g_rejectReason; }
void set_reject_reason(const char* reason) { g_rejectReason = reason; }

bool plausible_matrix(const Mat34f& a, const Mat34f& b, double tolerance) {
  // Equal bytes pass at once, even for a matrix the collapse test would refuse.
  if (std::memcmp(a.data(), b.data(), sizeof a) == 0) return true;
  const double ra = sum_squares_linear(a), rb = sum_squares_linear(b);
  if (ra < kCollapsed || rb < kCollapsed) return refuse("collapsed");
  const double ratio = ra / rb;
  if (ratio > kMaxScaleRatio || ratio < kMinScaleRatio) return refuse("scale");
  double d = 0;
  for (int i : kLinear) d += (double{a[i]} - double{b[i]}) * (double{a[i]} - double{b[i]});
  // Dividing by a third of the larger square sum removes the scale. Between pure rotations a
  // quarter turn measures 4 and a half turn 8.
  if (d / (std::max(ra, rb) / 3) > tolerance) return refuse("rotation");
  Mat34d diff{};
  for (int i : kTranslation) diff[i] = double{a[i]} - double{b[i]};
  // Example: translations of length 1000 and 900 may lie 300 apart. The constant 100 leaves room
  // for matrices near the origin, where the proportional share is close to nothing.
  const double limit = 0.2 * std::max(translation_length(a), translation_length(b)) + 100;
  if (translation_length(diff) > limit) return refuse("translation");
  return true;
}

bool plausible_projection(const Mat44f& a, const Mat44f& b) {
  if (std::memcmp(a.data(), b.data(), sizeof a) == 0) return true;
  if ((a[14] == 0.0f) != (b[14] == 0.0f)) return refuse("projection kind");
  for (int e : {0, 5}) {
    bool decided = false;
    const bool ok = projection_element_ok(a[e], b[e], decided);
    // Elements 0 and 5 are checked in turn; a refusal or a zero in the first ends the test without
    // looking at the second.
    if (decided || !ok) return ok;
  }
  return true;
}

bool plausible(const VertexShaderConstants& a, const VertexShaderConstants& b, std::uint64_t rows, double tolerance) {
  const Mat44f pa = projection_matrix(a), pb = projection_matrix(b);
  if (std::memcmp(pa.data(), pb.data(), sizeof pa) != 0) {
    if ((pa[14] == 0.0f) != (pb[14] == 0.0f)) return refuse("projection kind");
    bool decided = false;
    if (!projection_element_ok(pa[0], pb[0], decided)) return false;
    // A pair of zeros in element 0 skips only this second element; the matrices below are still
    // compared.
    if (!decided && !projection_element_ok(pa[5], pb[5], decided)) return false;
  }
  if (rows == 0) return plausible_matrix(position_matrix(a), position_matrix(b), tolerance);
  // Each round clears the lowest set bit, so rows 0b1001 checks the matrices starting at rows 0
  // and 3. One refusal rejects the draw.
  for (std::uint64_t left = rows; left != 0; left &= left - 1) {
    const int r = std::countr_zero(left);
    // A matrix takes rows r to r + 2; one that would run past the end of the array is passed over,
    // not refused.
    if (r + 2 >= static_cast<int>(a.transformmatrices.size())) continue;
    if (!plausible_matrix(load34(&a.transformmatrices[r]), load34(&b.transformmatrices[r]), tolerance)) return false;
  }
  return true;
}

std::int32_t lerp_int(std::int32_t from, std::int32_t to, double t) {
  const double a = from, b = to;
  // In double the difference of two 32-bit values cannot overflow. Halves round away from zero: 0
  // to 255 at 0.5 gives 127.5, so 128.
  const double v = std::round(a + (b - a) * t);
  // True only for NaN, which a NaN weight produces; converting it to an integer would be
  // undefined. The clamp below covers weights outside 0 to 1 for the same reason.
  if (!(v == v)) return to;
  return static_cast<std::int32_t>(std::clamp(v, double{std::numeric_limits<std::int32_t>::min()},
                                              double{std::numeric_limits<std::int32_t>::max()}));
}

bool rotation_and_scale(const Mat34d& m, RotationScale& out) { return decompose(m, out); }
bool rotation_and_scale(const Mat34f& m, RotationScale& out) { return decompose(m, out); }

void blend_turn(const Mat34f& from, const Mat34f& to, double t, Mat34f& out) { turn(from, to, t, out); }
void blend_turn(const Mat34f& from, const Mat34d& to, double t, Mat34d& out) { turn(from, to, t, out); }

bool affine_inverse(const Mat34f& m, Mat34d& out) { return invert(m, out); }
bool affine_inverse(const Mat34d& m, Mat34d& out) { return invert(m, out); }

}  // namespace orlith::gfx::frame_interp
