// The blend of a whole vertex-shader constants record for one in-between step.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "renderer/gxcore/interpolation/constants_pool.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"

namespace orlith::gfx::frame_interp {

namespace {

using gxnative::gxcore::Vec4f;
using gxnative::gxcore::Vec4i;

// A texture matrix whose translation moved by more than this wrapped around a scroll.
constexpr double kScrollWrap = 0.5;
// The 64 memory rows fall into ten position matrices of three rows (0 to 29), ten texture matrices
// (30 to 59) and four further rows (60 to 63).
constexpr int kMemoryPositionGroups = 10;
constexpr int kFirstTextureRow = 30;
constexpr int kFirstFurtherRow = 60;
constexpr int kMemoryRows = 64;
constexpr int kNormalMatrixFloats = 30 * 4;  // ten normal matrices; the eight further floats follow

// The parts of a record that the blend changes, as a step slot keeps count of them.
constexpr std::uint8_t kTexturePart = 1u << 0;
constexpr std::uint8_t kMemoryPart = 1u << 1;
constexpr std::uint8_t kLightsPart = 1u << 2;
constexpr std::uint8_t kNormalsPart = 1u << 3;
// Bit i of the parts above stands for kPartRanges[i]. Reordering either the bits or the ranges
// breaks that pairing, and these checks stop the build when an offset no longer fits.
static_assert(offsetof(VertexShaderConstants, texmatrices) == ConstantsPool::kPartRanges[0].offset);
static_assert(offsetof(VertexShaderConstants, transformmatrices) == ConstantsPool::kPartRanges[1].offset);
static_assert(offsetof(VertexShaderConstants, lights) == ConstantsPool::kPartRanges[2].offset);
static_assert(offsetof(VertexShaderConstants, normalmatrices) == ConstantsPool::kPartRanges[3].offset);

// Rows that did not change between the frames already hold their blend: the current value.
bool same_rows(const Vec4f* from, const Vec4f* to, int rows) {
  // Compares bytes, so 0.0 and -0.0 count as different, which costs no more than a needless blend.
  return std::memcmp(from, to, sizeof(Vec4f) * static_cast<std::size_t>(rows)) == 0;
}

float lerp(float from, float to, double t) {
  return static_cast<float>(double{from} + (double{to} - double{from}) * t);
}

// Writes nothing when the rows are equal, so `out` must already hold the current values. The same
// holds for the other blend helpers here.
void lerp_rows(const Vec4f* from, const Vec4f* to, int rows, double t, Vec4f* out) {
  if (same_rows(from, to, rows)) return;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = lerp(from[r][c], to[r][c], t);
  }
}

void lerp_ints(const Vec4i& from, const Vec4i& to, double t, Vec4i& out) {
  if (from == to) return;
  for (int c = 0; c < 4; ++c) out[c] = lerp_int(from[c], to[c], t);
}

// Blends a 3x4 matrix by elements, then redoes its linear part as a turn when the two differ enough for an
// element blend to shrink it visibly.
void blend_matrix(const Vec4f* from_rows, const Vec4f* to_rows, double t, Vec4f* out_rows) {
  if (same_rows(from_rows, to_rows, 3)) return;
  const Mat34f from = load34(from_rows), to = load34(to_rows);
  Mat34f out;
  for (int i = 0; i < 12; ++i) out[i] = lerp(from[i], to[i], t);
  double s = 0, d = 0;
  for (int i : kLinear) {
    s += double{from[i]} * double{from[i]} + double{to[i]} * double{to[i]};
    d += (double{to[i]} - double{from[i]}) * (double{to[i]} - double{from[i]});
  }
  // For a pure turn s is 6 and d is 4 * (1 - cos(angle)), so the limit lies where the cosine falls
  // below 0.966, at about 15 degrees. The second test keeps out matrices whose linear parts are
  // practically zero.
  if (6 * d > 0.136 * s && s > 1e-12) blend_turn(from, to, t, out);
  store34(out, out_rows);
}

// Texture matrices scroll; a translation that jumped by more than the wrap limit keeps the current matrix.
void blend_texture_matrix(const Vec4f* from_rows, const Vec4f* to_rows, double t, Vec4f* out_rows) {
  if (same_rows(from_rows, to_rows, 3)) return;
  const Mat34f from = load34(from_rows), to = load34(to_rows);
  for (int i : kTranslation) {
    // On return the output keeps the current matrix it was given. The negated comparison sends a
    // NaN the same way.
    if (!(std::abs(double{to[i]} - double{from[i]}) <= kScrollWrap)) return;
  }
  lerp_rows(from_rows, to_rows, 3, t, out_rows);
}

}  // namespace

// Compares whole blocks once, so that the result can serve every step of the same pair. It does
// not look at the position matrices or the light vectors; those two flags keep their defaults.
ConstantsDiff diff_of(const VertexShaderConstants& from, const VertexShaderConstants& to) {
  ConstantsDiff d;
  d.projection = !same_rows(from.projection.data(), to.projection.data(), 4);
  d.texmatrices = !same_rows(from.texmatrices.data(), to.texmatrices.data(), static_cast<int>(to.texmatrices.size()));
  d.memoryTextures = !same_rows(&from.transformmatrices[kFirstTextureRow], &to.transformmatrices[kFirstTextureRow],
                                kFirstFurtherRow - kFirstTextureRow);
  d.furtherRows = !same_rows(&from.transformmatrices[kFirstFurtherRow], &to.transformmatrices[kFirstFurtherRow],
                             kMemoryRows - kFirstFurtherRow);
  d.lights = std::memcmp(from.lights.data(), to.lights.data(), sizeof to.lights) != 0;
  d.materials = from.materials != to.materials;
  return d;
}

void blend(const VertexShaderConstants& from, const VertexShaderConstants& to, float weight, VertexShaderConstants& out,
           std::uint64_t rows) {
  blend(from, to, weight, out, rows, diff_of(from, to));
}

// Keeps nothing of what `out` held, so it can be given a record with any contents.
void blend(const VertexShaderConstants& from, const VertexShaderConstants& to, float weight, VertexShaderConstants& out,
           std::uint64_t rows, const ConstantsDiff& diff) {
  blend_over(from, to, weight, out, rows, diff, 0);
}

// Returns the bits of the parts it may have changed from the current values. A bit can be set
// although nothing differs, as when a texture matrix wrapped and was left alone. The projection
// and posnormalmatrix are blended without any bit to report them.
std::uint8_t blend_over(const VertexShaderConstants& from, const VertexShaderConstants& to, float weight,
                        VertexShaderConstants& out, std::uint64_t rows, const ConstantsDiff& diff, std::uint8_t kept) {
  const double t = weight;
  // Has to come first: each blend below skips what is equal or wrapped and relies on the current
  // values being there.
  copy_unkept(to, out, kept);
  std::uint8_t changed = 0;
  if (diff.positionMatrices) {
    blend_matrix(&from.posnormalmatrix[0], &to.posnormalmatrix[0], t, &out.posnormalmatrix[0]);
    blend_matrix(&from.posnormalmatrix[3], &to.posnormalmatrix[3], t, &out.posnormalmatrix[3]);
  }
  // Whole blocks that did not change are skipped at once; most of a draw's constants stay the same.
  if (diff.projection) lerp_rows(from.projection.data(), to.projection.data(), 4, t, out.projection.data());
  if (diff.texmatrices) {
    changed |= kTexturePart;
    for (int m = 0; m < 8; ++m) {
      blend_texture_matrix(&from.texmatrices[3 * m], &to.texmatrices[3 * m], t, &out.texmatrices[3 * m]);
    }
  }

  // A bit at row 30 or above makes all ten position groups blend, whichever of their own bits are
  // set.
  const bool beyond_positions = (rows >> kFirstTextureRow) != 0;
  for (int g = 0; g < kMemoryPositionGroups; ++g) {
    // Three bits for the group's three rows: group 2 tests bits 6 to 8.
    const std::uint64_t group_rows = std::uint64_t{7} << (3 * g);
    if (!diff.positionMatrices || (!beyond_positions && (rows & group_rows) == 0)) continue;
    changed |= kMemoryPart | kNormalsPart;
    // The position matrix and the normal matrix of a group are blended together, so that lighting
    // turns with the geometry.
    blend_matrix(&from.transformmatrices[3 * g], &to.transformmatrices[3 * g], t, &out.transformmatrices[3 * g]);
    blend_matrix(&from.normalmatrices[3 * g], &to.normalmatrices[3 * g], t, &out.normalmatrices[3 * g]);
  }
  if (diff.memoryTextures || diff.furtherRows) changed |= kMemoryPart;
  if (diff.memoryTextures) {
    // Three rows at a time, so each of the ten matrices is judged for a wrap by itself: one that
    // jumped stays current while the others blend.
    for (int r = kFirstTextureRow; r < kFirstFurtherRow; r += 3) {
      blend_texture_matrix(&from.transformmatrices[r], &to.transformmatrices[r], t, &out.transformmatrices[r]);
    }
  }
  if (diff.furtherRows) {
    // These rows go through the plain element blend, with neither a wrap check nor a turn.
    lerp_rows(&from.transformmatrices[kFirstFurtherRow], &to.transformmatrices[kFirstFurtherRow],
              kMemoryRows - kFirstFurtherRow, t, &out.transformmatrices[kFirstFurtherRow]);
  }
  if (beyond_positions) {
    changed |= kNormalsPart;
    // 120 floats make 30 rows, so the eight further floats are rows 30 and 31.
    const int further_row = kNormalMatrixFloats / 4;
    lerp_rows(&from.normalmatrices[further_row], &to.normalmatrices[further_row], 2, t,
              &out.normalmatrices[further_row]);
  }

  if (diff.lights) {
    changed |= kLightsPart;
    // Tells a change of positions and directions apart from a change of colours alone, which sets
    // only the lights bit.
    if (diff.lightVectors) changed |= kLightVectors;
    for (std::size_t l = 0; l < out.lights.size(); ++l) {
      if (diff.lightVectors) {
        lerp_rows(&from.lights[l].pos, &to.lights[l].pos, 1, t, &out.lights[l].pos);
        lerp_rows(&from.lights[l].dir, &to.lights[l].dir, 1, t, &out.lights[l].dir);
      }
      // Outside the lightVectors test, so the colours blend even when positions and directions are
      // left at their current values.
      lerp_ints(from.lights[l].color, to.lights[l].color, t, out.lights[l].color);
    }
  }
  if (diff.materials) {
    // Materials have no bit of their own and are reported with the lights.
    changed |= kLightsPart;
    for (std::size_t m = 0; m < out.materials.size(); ++m)
      lerp_ints(from.materials[m], to.materials[m], t, out.materials[m]);
  }
  return changed;
}

}  // namespace orlith::gfx::frame_interp
