/*
 * Runs the matrix helpers on small transforms whose answers are known: plausibility checks on a
 * pair, the split into rotation and scale, the inverse, and blends of single matrices and whole
 * vertex constants. Matrices are row-major, so a 3x4 keeps its translation in elements 3, 7 and
 * 11. The plausibility checks answer twice, by return value and by a reject reason that stays set
 * after the call. Blends take a weight where 0 stands for the first input and 1 for the second.
 */
#include "renderer/gxcore/interpolation/matrix_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

namespace fi = orlith::gfx::frame_interp;
using fi::Mat34d;
using fi::Mat34f;
using fi::Mat44f;
using gxnative::gxcore::VertexShaderConstants;

// Rotation by `degrees` about z, scaled by `scale`, translated by (tx, ty, tz).
Mat34f turned(double degrees, double scale = 1, float tx = 0, float ty = 0, float tz = 0) {
  const double a = degrees * std::numbers::pi / 180;
  // The scale goes into the cosine and sine, and into k for z, so it is uniform, while the
  // translation stays as given.
  const auto c = static_cast<float>(std::cos(a) * scale), s = static_cast<float>(std::sin(a) * scale);
  const auto k = static_cast<float>(scale);
  return {c, -s, 0, tx, s, c, 0, ty, 0, 0, k, tz};
}

Mat44f perspective(float sx, float sy) { return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1, -0.1f, 0, 0, -1, 0}; }
Mat44f orthographic() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

struct Verdict {
  bool ok;
  const char* reason;
};

// Clears the reason first, since a passing pair need not write one; a text left by the previous
// case would otherwise show up where none is expected.
Verdict judge_matrix(const Mat34f& a, const Mat34f& b, double tolerance = 0.5) {
  fi::set_reject_reason("");
  const bool ok = fi::plausible_matrix(a, b, tolerance);
  return {ok, fi::reject_reason()};
}

TEST(MatrixPlausibility, RefusesWhatNoSmoothMotionExplains) {
  struct Case {
    const char* name;
    Mat34f a, b;
    bool ok;
    const char* reason;
  };
  // At tolerance 0.5 a growth of 1.5 passes and 1.6 does not, and shrinking by 1.6 is refused
  // alike. The translation limit widens with distance: a jump of 150 from the origin fails, but
  // from 1000 to 1150 it passes.
  const Case cases[] = {
      {"equal zeros", Mat34f{}, Mat34f{}, true, ""},
      {"one collapsed", Mat34f{}, turned(0), false, "collapsed"},
      {"grown 1.5 times", turned(0), turned(0, 1.5), true, ""},
      {"grown 1.6 times", turned(0), turned(0, 1.6), false, "scale"},
      {"shrunk 1.6 times", turned(0, 1.6), turned(0), false, "scale"},
      {"small turn", turned(0), turned(10), true, ""},
      {"quarter turn", turned(0), turned(90), false, "rotation"},
      {"jump near origin", turned(0, 1, 0, 0, 0), turned(0, 1, 150, 0, 0), false, "translation"},
      {"jump far away", turned(0, 1, 1000, 0, 0), turned(0, 1, 1150, 0, 0), true, ""},
  };
  for (const Case& c : cases) {
    const Verdict v = judge_matrix(c.a, c.b);
    EXPECT_EQ(v.ok, c.ok) << c.name;
    EXPECT_STREQ(v.reason, c.reason) << c.name;
  }
}

TEST(MatrixPlausibility, ProjectionsKeepTheirKindAndScale) {
  fi::set_reject_reason("");
  EXPECT_TRUE(fi::plausible_projection(perspective(1.2f, 1.6f), perspective(1.2f, 1.6f)));
  EXPECT_FALSE(fi::plausible_projection(orthographic(), perspective(1, 1)));
  EXPECT_STREQ(fi::reject_reason(), "projection kind");
  EXPECT_FALSE(fi::plausible_projection(perspective(1.3f, 1), perspective(1, 1)));
  EXPECT_STREQ(fi::reject_reason(), "projection scale");
  EXPECT_TRUE(fi::plausible_projection(perspective(1.1f, 1), perspective(1, 1.1f)));
  EXPECT_FALSE(fi::plausible_projection(perspective(1, 1), perspective(1, 1.3f)));
  // A zero element decides alone and leaves its reason even when the pair passes.
  fi::set_reject_reason("");
  // Without the zero rule the y scales 1 and 9 would fail this pair.
  EXPECT_TRUE(fi::plausible_projection(perspective(0, 1), perspective(0, 9)));
  EXPECT_STREQ(fi::reject_reason(), "projection zero");
  EXPECT_FALSE(fi::plausible_projection(perspective(0, 1), perspective(1, 1)));
}

TEST(MatrixPlausibility, WholeConstantsCheckTheUsedMemoryMatrices) {
  VertexShaderConstants a{}, b{};
  fi::store34(turned(0), a.posnormalmatrix.data());
  fi::store34(turned(0), b.posnormalmatrix.data());
  fi::store34(turned(0), &a.transformmatrices[3]);
  fi::store34(turned(0, 1.6), &b.transformmatrices[3]);
  EXPECT_TRUE(fi::plausible(a, b, 0, 0.5));
  // Bit n of the mask stands for the matrix starting at row n. Shift binds tighter than |, so this
  // names rows 0 and 6.
  EXPECT_TRUE(fi::plausible(a, b, std::uint64_t{1} << 0 | std::uint64_t{1} << 6, 0.5));  // both all zero
  EXPECT_FALSE(fi::plausible(a, b, std::uint64_t{1} << 3, 0.5));
  EXPECT_STREQ(fi::reject_reason(), "scale");
  // Both projections were all zero until now. The differing kind has to be decided before the zero
  // elements, which alone would let the pair pass.
  b.projection[3][2] = -1;  // now perspective against orthographic
  EXPECT_FALSE(fi::plausible(a, b, 0, 0.5));
  EXPECT_STREQ(fi::reject_reason(), "projection kind");
}

TEST(MatrixDecomposition, RotationScalesAndHandedness) {
  fi::RotationScale rs;
  ASSERT_TRUE(fi::rotation_and_scale(turned(90, 2), rs));
  // The scalar part comes first and takes half the angle, so 90 degrees about z gives about 0.707
  // in both q[0] and q[3].
  EXPECT_NEAR(rs.q[0], std::cos(std::numbers::pi / 4), 1e-6);
  EXPECT_NEAR(rs.q[3], std::sin(std::numbers::pi / 4), 1e-6);
  EXPECT_NEAR(rs.scale[0], 2, 1e-6);
  EXPECT_NEAR(rs.scale[2], 2, 1e-6);

  Mat34f mirrored = turned(30);
  // Element 10 is the z scale. A negative one mirrors space, which no rotation can express, so the
  // sign has to end up in a scale.
  mirrored[10] = -3;
  ASSERT_TRUE(fi::rotation_and_scale(mirrored, rs));
  EXPECT_NEAR(rs.scale[2], -3, 1e-6);

  const Mat34f sheared = {1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  EXPECT_FALSE(fi::rotation_and_scale(sheared, rs));
  EXPECT_FALSE(fi::rotation_and_scale(Mat34f{}, rs));
}

TEST(MatrixBlend, TurnKeepsScaleWhereAnElementBlendWouldShrink) {
  // Averaging the elements at 0 and 90 degrees gives a cosine and sine of 0.5 each, a length of
  // 0.707, so the scale of 2 would drop to 1.41. Blending the angle gives 45 degrees at full
  // scale.
  const Mat34f from = turned(0, 2, 5, 0, 0), to = turned(90, 2, 5, 0, 0);
  Mat34f out{};
  out[3] = 77;
  fi::blend_turn(from, to, 0, out);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(out[i], from[i], 1e-6) << i;
  EXPECT_EQ(out[3], 77);  // translation untouched
  fi::blend_turn(from, to, 0.5, out);
  const Mat34f half = turned(45, 2);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(out[i], half[i], 1e-5) << i;

  Mat34d wide{};
  Mat34d to_wide{};
  for (int i = 0; i < 12; ++i) to_wide[i] = to[i];
  fi::blend_turn(from, to_wide, 0.5, wide);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(wide[i], half[i], 1e-5) << i;

  VertexShaderConstants a{}, b{}, c{};
  fi::store34(from, a.posnormalmatrix.data());
  fi::store34(to, b.posnormalmatrix.data());
  fi::blend(a, b, 0.5f, c, 0);
  const Mat34f blended = fi::position_matrix(c);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(blended[i], half[i], 1e-5) << i;
  EXPECT_FLOAT_EQ(blended[3], 5);
}

TEST(MatrixInverse, InvertsAffineAndRefusesSingular) {
  const Mat34f m = turned(30, 2, 4, -6, 8);
  Mat34d inv;
  ASSERT_TRUE(fi::affine_inverse(m, inv));
  // inv applied to m x p gives p back.
  const double p[3] = {1, 2, 3};
  double q[3], r[3];
  for (int i = 0; i < 3; ++i) q[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
  for (int i = 0; i < 3; ++i) r[i] = inv[4 * i] * q[0] + inv[4 * i + 1] * q[1] + inv[4 * i + 2] * q[2] + inv[4 * i + 3];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], p[i], 1e-5);

  Mat34f flat = m;
  flat[8] = flat[9] = flat[10] = 0;
  EXPECT_FALSE(fi::affine_inverse(flat, inv));
  Mat34d nan_matrix{};
  // NaN makes the determinant NaN, for which ordered comparisons are false, so a plain test for a
  // small value would let it through.
  nan_matrix[0] = NAN;
  EXPECT_FALSE(fi::affine_inverse(nan_matrix, inv));
}

TEST(ConstantsBlend, ScrollsWrapsAndMemoryGroups) {
  VertexShaderConstants a{}, b{}, out{};
  a.texmatrices[0] = {1, 0, 0, 0.1f};
  b.texmatrices[0] = {1, 0, 0, 0.3f};
  a.texmatrices[3] = {1, 0, 0, 0.9f};  // second texture matrix wraps from 0.9 to 0.1
  b.texmatrices[3] = {1, 0, 0, 0.1f};
  a.transformmatrices[3] = {4, 0, 0, 0};  // memory group 1
  b.transformmatrices[3] = {6, 0, 0, 0};
  a.transformmatrices[0] = {4, 0, 0, 0};  // memory group 0
  b.transformmatrices[0] = {6, 0, 0, 0};
  a.normalmatrices[3] = {1, 0, 0, 0};
  b.normalmatrices[3] = {3, 0, 0, 0};
  a.normalmatrices[30] = {0, 0, 0, 0};  // the further floats
  b.normalmatrices[30] = {8, 0, 0, 0};
  a.transformmatrices[62] = {2, 0, 0, 0};
  b.transformmatrices[62] = {4, 0, 0, 0};
  a.lights[2].color = {0, 255, -255, 10};
  b.lights[2].color = {255, 0, 255, 10};
  a.lights[2].pos = {0, 0, 0, 0};
  b.lights[2].pos = {2, 4, 6, 0};
  a.materials[1] = {0, 0, 0, 0};
  b.materials[1] = {255, 255, 255, 255};

  fi::blend(a, b, 0.25f, out, std::uint64_t{1} << 3);
  EXPECT_FLOAT_EQ(out.texmatrices[0][3], 0.15f);
  // A straight blend would give 0.7 and run the texture backwards; the wrapped scroll takes the
  // current 0.1 instead.
  EXPECT_FLOAT_EQ(out.texmatrices[3][3], 0.1f);
  EXPECT_FLOAT_EQ(out.transformmatrices[3][0], 4.5f);
  EXPECT_FLOAT_EQ(out.transformmatrices[0][0], 6.0f);  // group 0 unused: current value
  EXPECT_FLOAT_EQ(out.normalmatrices[3][0], 1.5f);
  EXPECT_FLOAT_EQ(out.normalmatrices[30][0], 8.0f);
  EXPECT_FLOAT_EQ(out.transformmatrices[62][0], 2.5f);
  // The exact values are 63.75, 191.25 and -127.5; truncating instead of rounding would give 63
  // and -127.
  EXPECT_EQ(out.lights[2].color, (gxnative::gxcore::Vec4i{64, 191, -128, 10}));
  EXPECT_FLOAT_EQ(out.lights[2].pos[2], 1.5f);
  EXPECT_EQ(out.materials[1], (gxnative::gxcore::Vec4i{64, 64, 64, 64}));

  // A row beyond the position matrices blends every group and the further floats.
  fi::blend(a, b, 0.25f, out, std::uint64_t{1} << 31);
  EXPECT_FLOAT_EQ(out.transformmatrices[0][0], 4.5f);
  EXPECT_FLOAT_EQ(out.normalmatrices[30][0], 2.0f);

  // An extrapolating weight saturates integers instead of overflowing.
  a.materials[1] = {-2147483647, 0, 0, 0};
  // The blend lands near 4.3e19, and even the difference of the two exceeds a 32-bit int.
  // Converting an out-of-range floating-point value to int is undefined, so the clamp has to come
  // first.
  b.materials[1] = {2147483647, 0, 0, 0};
  fi::blend(a, b, 1e10f, out, 0);
  EXPECT_EQ(out.materials[1][0], 2147483647);
}

}  // namespace
