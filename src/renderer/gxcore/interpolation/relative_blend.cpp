// The blend of one in-between step in two parts: the camera's part by the motion's partial step, and the
// object's own part blended in the previous frame's eye space. What does not depend on the step (the current
// matrices and lights taken back into the previous eye space, and whether a matrix pair turns) is worked
// out once per draw.

#include <algorithm>
#include <array>
#include <cstring>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/constants_pool.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

using gxnative::gxcore::Vec4f;

constexpr int kMatrixGroups = 10;
// The parts of the record holding the matrix memory and its normal matrices.
constexpr std::uint8_t kGroupParts = (1u << 1) | (1u << 3);
static_assert(offsetof(VertexShaderConstants, transformmatrices) == ConstantsPool::kPartRanges[1].offset);
static_assert(offsetof(VertexShaderConstants, normalmatrices) == ConstantsPool::kPartRanges[3].offset);
constexpr std::size_t kMaxTargets = 2 + 2 * kMatrixGroups;

// The matrices a relative blend redoes: the position and normal matrices, and those of a memory group.
enum class Part { position, normal, group, group_normal };

template <typename Constants>
auto rows_of(Constants& c, Part part, int g) -> decltype(c.posnormalmatrix.data()) {
  const auto at = static_cast<std::size_t>(3 * g);
  switch (part) {
    case Part::position: return &c.posnormalmatrix[0];
    case Part::normal: return &c.posnormalmatrix[3];
    case Part::group: return &c.transformmatrices[at];
    case Part::group_normal: return &c.normalmatrices[at];
  }
  return nullptr;
}

// The fourth component of a light's position or direction is not moved by the camera: it blends as the plain
// blend does, at the weight that blend takes as a float, and stays current when the whole vector is unchanged.
float plain_fourth(const Vec4f& from, const Vec4f& to, double u) {
  if (std::memcmp(&from, &to, sizeof from) == 0) return to[3];
  const double t = static_cast<float>(u);
  return static_cast<float>(double{from[3]} + (double{to[3]} - double{from[3]}) * t);
}

// One matrix of the previous constants and its current counterpart undone by the camera's motion. Filled
// whole by RelativeBlend::add and left uninitialised until then: every draw builds a set of these.
struct MatrixTarget {
  Part part;
  int group;
  bool normal;  // linear only; the fourth column blends plainly
  bool turns;   // the linear part is blended as a turn
  Mat34f from;
  Mat34d to;
  std::array<float, 3> currentColumn;  // the current fourth column of a normal matrix
};

constexpr std::size_t kLights = 8;
// The pooled part that the lights are kept in.
constexpr std::size_t kLightsChunk = 2;
static_assert(offsetof(VertexShaderConstants, lights) == ConstantsPool::kPartRanges[kLightsChunk].offset);
static_assert(offsetof(VertexShaderConstants, lights) + sizeof(VertexShaderConstants::lights) <=
              ConstantsPool::kPartRanges[kLightsChunk].offset + ConstantsPool::kPartRanges[kLightsChunk].size);
using Lights = decltype(VertexShaderConstants::lights);

// The position and direction of each light.
using LightVectors = std::array<std::array<Vec4f, 2>, kLights>;

// One pooled part of some pool; generation 0 stands for none.
struct PooledPart {
  std::uint64_t generation = 0;
  std::uint32_t chunk = 0;
};

PooledPart lights_part(const ConstantsPool::Source* pooled) {
  if (pooled == nullptr) return {};
  return {pooled->generation, pooled->chunks[kLightsChunk]};
}

// Whether `lights` holds what `memo` holds, known from where both are pooled or else by comparing them.
bool same_lights(const Lights& memo, const PooledPart& memo_part, const Lights& lights, const PooledPart& part) {
  if (part.generation != 0 && memo_part.generation == part.generation && memo_part.chunk == part.chunk) return true;
  return std::memcmp(&memo, &lights, sizeof memo) == 0;
}

// Consecutive draws mostly share their lights, and the camera's motion is the same for all of them: the
// lights' blend of the draw before is taken again while every input it was worked out from is byte-equal.
// One relative blend is worked out at a time.
struct LightMemo {
  bool valid = false;
  Lights before{}, now{};
  // The pooled parts that hold `before` and `now`, when known: a record pooled with the same part has the
  // same lights.
  PooledPart beforePart, nowPart;
  Mat34d inverse{};
  // The current vectors taken back into the previous eye space.
  std::array<Vec3d, kLights> pos{}, dir{};
  struct Step {
    bool valid = false;
    Mat34d motion{};
    double weight = 0;
    LightVectors out{};
  };
  std::array<Step, kMaxSteps> steps{};
};

LightMemo g_lights;

template <typename T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class RelativeBlend {
 public:
  // `pooled`, `previous_pooled`: where the pools keep `v` and `p`, or null.
  RelativeBlend(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v, std::uint64_t rows,
                const ConstantsDiff* diff = nullptr, const ConstantsPool::Source* pooled = nullptr,
                const ConstantsPool::Source* previous_pooled = nullptr)
      : m_(m), p_(p), v_(v), rows_(rows), diff_(diff != nullptr ? *diff : diff_of(p, v)) {
    diff_.positionMatrices = false;  // every one of these is redone below
    diff_.lightVectors = false;
    add(Part::position, 0);
    add(Part::normal, 0);
    const std::uint32_t groups = rows == 0 ? 0 : used_matrix_groups(rows);
    for (int g = 0; g < kMatrixGroups; ++g) {
      if (!((groups >> g) & 1u)) continue;
      add(Part::group, g);
      add(Part::group_normal, g);
    }
    LightMemo& memo = g_lights;
    const PooledPart before = lights_part(previous_pooled), now = lights_part(pooled);
    const bool hit = memo.valid && same_lights(memo.before, memo.beforePart, p.lights, before) &&
                     same_lights(memo.now, memo.nowPart, v.lights, now) && same_bytes(memo.inverse, m.inverse);
    memo.beforePart = before;
    memo.nowPart = now;
    if (hit) return;
    memo.valid = true;
    memo.before = p.lights;
    memo.now = v.lights;
    memo.inverse = m.inverse;
    for (LightMemo::Step& step : memo.steps) step.valid = false;
    for (std::size_t l = 0; l < kLights; ++l) {
      memo.pos[l] = apply_point(m.inverse, v.lights[l].pos);
      memo.dir[l] = apply_linear(m.inverse, v.lights[l].dir);
    }
  }

  // Returns the parts of `out` changed after the current record was copied in but for its `kept` parts.
  std::uint8_t at(int step, VertexShaderConstants& out, std::uint8_t kept = 0) const {
    const double u = step_weight(step);
    std::uint8_t changed = blend_over(p_, v_, static_cast<float>(u), out, rows_, diff_, kept) | kLightVectors;
    const auto slot = static_cast<std::size_t>(std::clamp(step, 0, kMaxSteps - 1));
    const Mat34d& s = m_.steps[slot];
    for (std::size_t i = 0; i < count_; ++i) {
      const MatrixTarget& t = targets_[i];
      Mat34d y;
      for (std::size_t e = 0; e < 12; e += 2) {
        const Pair from = {double{t.from[e]}, double{t.from[e + 1]}}, to = {t.to[e], t.to[e + 1]};
        const Pair blended = from + (to - from) * Pair{u, u};
        y[e] = blended[0];
        y[e + 1] = blended[1];
      }
      if (t.turns) blend_turn(t.from, t.to, u, y);
      Vec4f* rows = rows_of(out, t.part, t.group);
      if (t.part == Part::group || t.part == Part::group_normal) changed |= kGroupParts;
      if (!t.normal) {
        store34(to_float(compose(s, y)), rows);
        continue;
      }
      const Mat34d linear = compose_linear(s, y);
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<float>(linear[4 * r + c]);
        const double before = t.from[static_cast<std::size_t>(4 * r + 3)], now = t.currentColumn[r];
        rows[r][3] = static_cast<float>(before + (now - before) * u);
      }
    }
    lights_at(slot, s, u, out);
    return changed;
  }

 private:
  void lights_at(std::size_t slot, const Mat34d& s, double u, VertexShaderConstants& out) const {
    LightMemo::Step& memo = g_lights.steps[slot];
    if (!(memo.valid && same_bytes(memo.motion, s) && same_bytes(memo.weight, u))) {
      for (std::size_t l = 0; l < kLights; ++l) {
        Vec3d pos{}, dir{};
        for (int c = 0; c < 3; ++c) {
          pos[c] = double{p_.lights[l].pos[c]} + (g_lights.pos[l][c] - double{p_.lights[l].pos[c]}) * u;
          dir[c] = double{p_.lights[l].dir[c]} + (g_lights.dir[l][c] - double{p_.lights[l].dir[c]}) * u;
        }
        const Vec3d moved = apply_point(s, pos), turned = apply_linear(s, dir);
        std::array<Vec4f, 2>& vectors = memo.out[l];
        for (int c = 0; c < 3; ++c) {
          vectors[0][c] = static_cast<float>(moved[c]);
          vectors[1][c] = static_cast<float>(turned[c]);
        }
        vectors[0][3] = plain_fourth(p_.lights[l].pos, v_.lights[l].pos, u);
        vectors[1][3] = plain_fourth(p_.lights[l].dir, v_.lights[l].dir, u);
      }
      memo.valid = true;
      memo.motion = s;
      memo.weight = u;
    }
    for (std::size_t l = 0; l < kLights; ++l) {
      out.lights[l].pos = memo.out[l][0];
      out.lights[l].dir = memo.out[l][1];
    }
  }

  void add(Part part, int group) {
    MatrixTarget& t = targets_[count_++];
    t.part = part;
    t.group = group;
    t.normal = part == Part::normal || part == Part::group_normal;
    t.from = load34(rows_of(p_, part, group));
    const Mat34f current = load34(rows_of(v_, part, group));
    t.to = t.normal ? compose_linear(m_.inverse, current) : compose(m_.inverse, current);
    for (int r = 0; r < 3; ++r)
      t.currentColumn[static_cast<std::size_t>(r)] = current[static_cast<std::size_t>(4 * r + 3)];
    // The element blend would visibly shrink a pair that differs this much; it is blended as a turn.
    // The squares are formed a row's pair of columns at a time; the sums still add them one after another.
    std::array<double, 12> dd, ss;
    for (std::size_t i = 0; i < 12; i += 2) {
      const Pair from = {double{t.from[i]}, double{t.from[i + 1]}}, to = {t.to[i], t.to[i + 1]};
      const Pair step = to - from, squares = from * from + to * to;
      const Pair moved = step * step;
      dd[i] = moved[0];
      dd[i + 1] = moved[1];
      ss[i] = squares[0];
      ss[i + 1] = squares[1];
    }
    double d = 0, sum = 0;
    for (int i : kLinear) {
      d += dd[static_cast<std::size_t>(i)];
      sum += ss[static_cast<std::size_t>(i)];
    }
    t.turns = 6 * d > 0.136 * sum && sum > 1e-12;
  }

  const Motion& m_;
  const VertexShaderConstants& p_;
  const VertexShaderConstants& v_;
  std::uint64_t rows_;
  ConstantsDiff diff_;
  std::array<MatrixTarget, kMaxTargets> targets_;
  std::size_t count_ = 0;
};

}  // namespace

void blend_relative(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v, int step,
                    VertexShaderConstants& out, std::uint64_t rows) {
  RelativeBlend(m, p, v, rows).at(step, out);
}

void blend_relative_steps(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v,
                          VertexShaderConstants* out, SlotSource* sources, const ConstantsPool::Source* current,
                          std::uint64_t rows, const ConstantsDiff* diff, const ConstantsPool::Source* previous_pooled) {
  const RelativeBlend blend(m, p, v, rows, diff, current, previous_pooled);
  for (int i = 0; i < frame_steps(); ++i) {
    SlotSource& source = sources[static_cast<std::size_t>(i)];
    const std::uint8_t changed = blend.at(i, out[i], kept_parts(source, current, true));
    source = {current != nullptr ? *current : ConstantsPool::Source{}, changed};
  }
}

}  // namespace orlith::gfx::frame_interp
