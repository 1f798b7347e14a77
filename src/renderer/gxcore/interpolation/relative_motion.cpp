/*
 * Treats the change of a draw as rigid motions and folds their inverses into its matrices. Camera
 * motion is undone by multiplying on the left, in eye space, while motion found in the vertex data
 * is undone on the right, in the space of the vertices. A row mask of 0 selects the single
 * position and normal matrix; other masks select matrices in the matrix memory. The functions keep
 * no state between calls, and those that write a record copy a whole one first and then overwrite
 * only the matrices they change.
 */
#include "renderer/gxcore/interpolation/relative_motion.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

using gxnative::gxcore::Vec4f;

constexpr int kMatrixGroups = 10;
constexpr int kFirstBeyondPositions = 30;
constexpr double kNothingMoved = 0.01;
constexpr double kDegenerateEdge = 0.001;

Vec3d sample(const std::array<float, 9>& s, int j) { return {s[3 * j], s[3 * j + 1], s[3 * j + 2]}; }
Vec3d sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The orthonormal frame of a triangle as the columns of a matrix, and its first edge's length.
struct TriangleFrame {
  // Stays true unless both edges give a usable direction; `edge` is filled in even then, since the
  // fit's tolerance uses it.
  bool degenerate = true;
  double edge = 0;
  Mat33d columns{};
};

TriangleFrame frame_of(const std::array<float, 9>& points) {
  TriangleFrame f;
  const Vec3d x0 = sample(points, 0);
  const Vec3d e = sub(sample(points, 1), x0);
  f.edge = length(e);
  // Written as a negated comparison so that a NaN length also counts as degenerate.
  if (!(f.edge >= kDegenerateEdge)) return f;
  const Vec3d u1 = {e[0] / f.edge, e[1] / f.edge, e[2] / f.edge};
  const Vec3d d = sub(sample(points, 2), x0);
  const double along = dot(d, u1);
  const Vec3d w = {d[0] - along * u1[0], d[1] - along * u1[1], d[2] - along * u1[2]};
  const double wl = length(w);
  // The third sample lies almost on the line of the first edge: for an edge of 2, less than 0.002
  // away from it. Its direction would be mostly rounding noise.
  if (!(wl >= kDegenerateEdge * f.edge)) return f;
  const Vec3d u2 = {w[0] / wl, w[1] / wl, w[2] / wl};
  // The cross product makes every frame right-handed, so combining two of them gives a rotation
  // and never a mirroring.
  const Vec3d u3 = {u1[1] * u2[2] - u1[2] * u2[1], u1[2] * u2[0] - u1[0] * u2[2], u1[0] * u2[1] - u1[1] * u2[0]};
  for (int r = 0; r < 3; ++r) f.columns[r] = {u1[r], u2[r], u3[r]};
  f.degenerate = false;
  return f;
}

Mat34f rows_at(const Vec4f* rows) { return load34(rows); }

// The linear part of `m` replaced by that of `linear`; the translation column stays.
void store_linear(const Mat34d& linear, Vec4f* rows) {
  // The fourth column is not written, so the destination must already hold a copied record.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<float>(linear[4 * r + c]);
  }
}

void store_affine(const Mat34d& m, Vec4f* rows) { store34(to_float(m), rows); }

}  // namespace

std::uint32_t used_matrix_groups(std::uint64_t rows) {
  // A row past the position matrices does not tell which groups are in use, so all ten bits are
  // set. Otherwise a mask with only bit 4 set gives group 1, the result 0b10.
  if ((rows >> kFirstBeyondPositions) != 0) return (1u << kMatrixGroups) - 1;
  std::uint32_t groups = 0;
  for (int g = 0; g < kMatrixGroups; ++g) {
    if ((rows >> (3 * g)) & 7u) groups |= 1u << g;
  }
  return groups;
}

bool stood_before(const Motion& m, const VertexShaderConstants& v, VertexShaderConstants& out) {
  Mat34d n;
  // On failure `out` is left untouched.
  if (!affine_inverse(m.matrix, n)) return false;
  out = v;
  store_affine(compose(n, rows_at(&v.posnormalmatrix[0])), &out.posnormalmatrix[0]);
  store_linear(compose_linear(n, rows_at(&v.posnormalmatrix[3])), &out.posnormalmatrix[3]);
  return true;
}

bool plausible_relative(const Motion& m, const VertexShaderConstants& v, const VertexShaderConstants& p,
                        std::uint64_t rows, double tolerance) {
  if (!plausible_projection(projection_matrix(v), projection_matrix(p))) return false;
  if (rows == 0) {
    return plausible_matrix(to_float(compose(m.inverse, position_matrix(v))), position_matrix(p), tolerance);
  }
  // Each pass clears the lowest set bit, so a mask of 0b1001 tests the matrices starting at rows 0
  // and 3.
  for (std::uint64_t left = rows; left != 0; left &= left - 1) {
    const int r = std::countr_zero(left);
    // A matrix takes three rows, so one starting at 62 would run on to row 64, beyond the 64 rows
    // the mask can name.
    if (r >= 62) continue;
    const Mat34f current = to_float(compose(m.inverse, rows_at(&v.transformmatrices[r])));
    if (!plausible_matrix(current, rows_at(&p.transformmatrices[r]), tolerance)) return false;
  }
  return true;
}

bool vertex_motion(const std::array<float, 9>& a, const std::array<float, 9>& b, const VertexShaderConstants& p,
                   std::uint64_t rows, VertexShaderConstants& out) {
  if (std::memcmp(a.data(), b.data(), sizeof a) == 0) return false;
  double moved = 0;
  for (int j = 0; j < 3; ++j) moved = std::max(moved, length(sub(sample(b, j), sample(a, j))));
  if (!(moved >= kNothingMoved)) return false;

  const TriangleFrame fa = frame_of(a);
  double edge = fa.edge;
  // The identity stays when either triangle is degenerate, and the motion is then tried as a pure
  // shift.
  Mat33d r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (!fa.degenerate) {
    const TriangleFrame fb = frame_of(b);
    edge = std::max(edge, fb.edge);
    if (!fb.degenerate) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          // R = Fb * Fa^T: it takes the axes of the old triangle to those of the new one.
          r[i][j] = fb.columns[i][0] * fa.columns[j][0] + fb.columns[i][1] * fa.columns[j][1] +
                    fb.columns[i][2] * fa.columns[j][2];
        }
      }
    }
  }
  auto turn = [&](const Vec3d& x) {
    return Vec3d{r[0][0] * x[0] + r[0][1] * x[1] + r[0][2] * x[2], r[1][0] * x[0] + r[1][1] * x[1] + r[1][2] * x[2],
                 r[2][0] * x[0] + r[2][1] * x[1] + r[2][2] * x[2]};
  };
  Vec3d ca{}, cb{};
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 3; ++c) {
      ca[c] += a[3 * j + c] / 3.0;
      cb[c] += b[3 * j + c] / 3.0;
    }
  }
  const Vec3d rca = turn(ca);
  // Matching the centroids spreads the misfit over all three samples instead of pinning one of
  // them.
  const Vec3d t = sub(cb, rca);
  // Stretching shows up here: if (0,0,0), (10,0,0), (0,10,0) becomes (0,0,0), (12,0,0), (0,10,0),
  // the tolerance is 0.1 + 0.12 + 0.1 = 0.32, but the first sample already misses by 0.67, so the
  // pair is refused.
  const double tolerance = 0.05 * moved + 0.01 * edge + 0.1;
  for (int j = 0; j < 3; ++j) {
    const Vec3d ra = turn(sample(a, j));
    const Vec3d err = {ra[0] + t[0] - b[3 * j], ra[1] + t[1] - b[3 * j + 1], ra[2] + t[2] - b[3 * j + 2]};
    if (!(length(err) <= tolerance)) return false;
  }

  // The inverse motion Q = (R^T | -R^T t) and its linear part R^T.
  Mat34d q{};
  // With no rotation and a shift of (5,0,0), Q shifts by (-5,0,0), which takes current vertices
  // back to their old places before the old matrix applies.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) q[4 * i + j] = r[j][i];
    q[4 * i + 3] = -(r[0][i] * t[0] + r[1][i] * t[1] + r[2][i] * t[2]);
  }
  // Must come before the moves, which leave the normal matrices' fourth column and the unused
  // groups as they are.
  out = p;
  auto move = [&](const Vec4f* from, Vec4f* position, const Vec4f* normal_from, Vec4f* normal) {
    store_affine(compose(rows_at(from), q), position);
    store_linear(compose_linear(rows_at(normal_from), q), normal);
  };
  if (rows == 0) {
    move(&p.posnormalmatrix[0], &out.posnormalmatrix[0], &p.posnormalmatrix[3], &out.posnormalmatrix[3]);
    return true;
  }
  const std::uint32_t groups = used_matrix_groups(rows);
  for (int g = 0; g < kMatrixGroups; ++g) {
    if (!((groups >> g) & 1u)) continue;
    move(&p.transformmatrices[3 * g], &out.transformmatrices[3 * g], &p.normalmatrices[3 * g],
         &out.normalmatrices[3 * g]);
  }
  return true;
}

}  // namespace orlith::gfx::frame_interp
