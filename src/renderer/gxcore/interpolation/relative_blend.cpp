// The blend of one in-between step in two parts: the camera's part by the motion's partial step, and the
// object's own part blended in the previous frame's eye space. What does not depend on the step (the current
// matrices and lights taken back into the previous eye space, and whether a matrix pair turns) is worked
// out once per draw.

#include <algorithm>
#include <array>
#include <cstring>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/relative_motion.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

namespace {

using gxnative::gxcore::Vec4f;

constexpr int kMatrixGroups = 10;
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

class RelativeBlend {
 public:
  RelativeBlend(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v, std::uint64_t rows)
      : m_(m), p_(p), v_(v), rows_(rows), diff_(diff_of(p, v)) {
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
    for (std::size_t l = 0; l < v.lights.size(); ++l) {
      lightPos_[l] = apply_point(m.inverse, v.lights[l].pos);
      lightDir_[l] = apply_linear(m.inverse, v.lights[l].dir);
    }
  }

  void at(int step, VertexShaderConstants& out) const {
    const double u = step_weight(step);
    blend(p_, v_, static_cast<float>(u), out, rows_, diff_);
    const Mat34d& s = m_.steps[static_cast<std::size_t>(std::clamp(step, 0, kMaxSteps - 1))];
    for (std::size_t i = 0; i < count_; ++i) {
      const MatrixTarget& t = targets_[i];
      Mat34d y;
      for (int e = 0; e < 12; ++e) y[e] = double{t.from[e]} + (t.to[e] - double{t.from[e]}) * u;
      if (t.turns) blend_turn(t.from, t.to, u, y);
      Vec4f* rows = rows_of(out, t.part, t.group);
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
    for (std::size_t l = 0; l < out.lights.size(); ++l) {
      Vec3d pos{}, dir{};
      for (int c = 0; c < 3; ++c) {
        pos[c] = double{p_.lights[l].pos[c]} + (lightPos_[l][c] - double{p_.lights[l].pos[c]}) * u;
        dir[c] = double{p_.lights[l].dir[c]} + (lightDir_[l][c] - double{p_.lights[l].dir[c]}) * u;
      }
      const Vec3d moved = apply_point(s, pos), turned = apply_linear(s, dir);
      for (int c = 0; c < 3; ++c) {
        out.lights[l].pos[c] = static_cast<float>(moved[c]);
        out.lights[l].dir[c] = static_cast<float>(turned[c]);
      }
      out.lights[l].pos[3] = plain_fourth(p_.lights[l].pos, v_.lights[l].pos, u);
      out.lights[l].dir[3] = plain_fourth(p_.lights[l].dir, v_.lights[l].dir, u);
    }
  }

 private:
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
    double d = 0, sum = 0;
    for (int i : kLinear) {
      d += (t.to[i] - double{t.from[i]}) * (t.to[i] - double{t.from[i]});
      sum += double{t.from[i]} * double{t.from[i]} + t.to[i] * t.to[i];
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
  std::array<Vec3d, 8> lightPos_;
  std::array<Vec3d, 8> lightDir_;
};

}  // namespace

void blend_relative(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v, int step,
                    VertexShaderConstants& out, std::uint64_t rows) {
  RelativeBlend(m, p, v, rows).at(step, out);
}

void blend_relative_steps(const Motion& m, const VertexShaderConstants& p, const VertexShaderConstants& v,
                          VertexShaderConstants* out, std::uint64_t rows) {
  const RelativeBlend blend(m, p, v, rows);
  for (int i = 0; i < frame_steps(); ++i) blend.at(i, out[i]);
}

}  // namespace orlith::gfx::frame_interp
