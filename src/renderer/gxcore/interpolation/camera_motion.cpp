/*
 * Collects candidate camera motions in one global state and turns the chosen ones into partial
 * motions per step. During a frame vote() adds each matrix pair to a candidate that explains it or
 * opens a new one, and keeps the index of the leader. derive() checks a candidate and fills its
 * steps, with the outcome remembered in the motion until the slot is reused. roll_motions_over()
 * has to come after the frame's last vote, as it copies the leader and then empties the list.
 */
#include "renderer/gxcore/interpolation/camera_motion.hpp"

#include <algorithm>
#include <cmath>

#include "renderer/gxcore/interpolation/affine.hpp"

namespace orlith::gfx::frame_interp {

namespace {

// Both sides are squared sums, so this allows a relative error of a thousandth. A pure rotation
// has a squared size of 3 and may be off by 0.000003 in total.
constexpr double kAgreeLinear = 0.000001;  // of the target's squared size
// At a distance of 10000 the limit is 0.5 + 0.1 = 0.6 units.
constexpr double kAgreeTranslation = 0.5;  // units, plus a little per unit of distance
constexpr double kAgreeTranslationFar = 0.00001;
constexpr double kOrthonormal = 0.002;
constexpr double kMaxTurn = 1.2217304763960306;  // 70 degrees
constexpr double kMaxShift = 1000;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

CameraMotions g_camera;

// Distant pairs count for more: one 5000 units away weighs 5, and anything within 1000 weighs 1.
double vote_weight(const Mat34f& current) { return std::max(length(translation_of(current)) / 1000, 1.0); }

void add_vote(Motion& m, double w) {
  m.votes += 1;
  m.weight += w;
}

// The rotation of a unit quaternion, as the linear part of a 3x4 matrix.
Mat34d rotation_of(double w, double x, double y, double z) {
  return {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),     0,
          2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),     0,
          2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y), 0};
}

// Checks the columns for unit length and right angles, which rules out scale and skew.
bool orthonormal(const Mat34d& m) {
  auto dot = [&](int a, int b) { return m[a] * m[b] + m[4 + a] * m[4 + b] + m[8 + a] * m[8 + b]; };
  return std::abs(dot(0, 0) - 1) <= kOrthonormal && std::abs(dot(1, 1) - 1) <= kOrthonormal &&
         std::abs(dot(2, 2) - 1) <= kOrthonormal && std::abs(dot(0, 1)) <= kOrthonormal &&
         std::abs(dot(0, 2)) <= kOrthonormal && std::abs(dot(1, 2)) <= kOrthonormal;
}

Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The translation of a partial turn R_u that, with the turn, follows the screw of the whole motion.
Vec3d screw_translation(const Mat34d& rotation, const Vec3d& axis, double theta, double u, const Vec3d& shift) {
  if (u == 0.5) {
    // The half step applied twice must give the whole motion: (I + R_u) t = T.
    Mat34f sum{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) sum[4 * r + c] = static_cast<float>(rotation[4 * r + c] + (r == c ? 1.0 : 0.0));
    }
    Mat34d inverse;
    if (!affine_inverse(sum, inverse)) return {0.5 * shift[0], 0.5 * shift[1], 0.5 * shift[2]};
    return apply_linear(inverse, shift);
  }
  // Without a turn there is no fixed axis, and the cotangent below would grow without bound.
  if (!(theta > 0.000001)) return {u * shift[0], u * shift[1], u * shift[2]};
  const double along = axis[0] * shift[0] + axis[1] * shift[1] + axis[2] * shift[2];
  const Vec3d parallel = {along * axis[0], along * axis[1], along * axis[2]};
  const Vec3d p = {shift[0] - parallel[0], shift[1] - parallel[1], shift[2] - parallel[2]};
  // `o` is a point on the screw's axis, found from the part of the shift across the axis. For a
  // turn of 60 degrees about z with a shift of (1, 0, 0) it is (0.5, 0.866, 0), and o minus its
  // turned self gives the shift back.
  const double cot = 1 / std::tan(theta / 2);
  const Vec3d ap = cross(axis, p);
  const Vec3d o = {0.5 * (p[0] + cot * ap[0]), 0.5 * (p[1] + cot * ap[1]), 0.5 * (p[2] + cot * ap[2])};
  const Vec3d ro = apply_linear(rotation, o);
  return {o[0] - ro[0] + u * parallel[0], o[1] - ro[1] + u * parallel[1], o[2] - ro[2] + u * parallel[2]};
}

}  // namespace

CameraMotions& camera() { return g_camera; }

bool motion_agrees(const Mat34d& m, const Mat34f& target, const Mat34f& source) {
  const Mat34d q = compose(m, source);
  double e = 0, size = 0;
  for (int i : kLinear) {
    const double d = q[i] - double{target[i]};
    e += d * d;
    size += double{target[i]} * double{target[i]};
  }
  if (!(e <= kAgreeLinear * size)) return false;
  const Vec3d t = translation_of(target);
  const Vec3d diff = {q[3] - t[0], q[7] - t[1], q[11] - t[2]};
  const double limit = kAgreeTranslation + kAgreeTranslationFar * length(t);
  const double d = length(diff);
  return d * d <= limit * limit;
}

void vote(const Mat34f& current, const Mat34f& previous) {
  CameraMotions& c = g_camera;
  const double w = vote_weight(current);
  // The leader is tried first, so a pair that fits several candidates counts for the leader.
  if (c.leading >= 0 && motion_agrees(c.motions[c.leading].matrix, current, previous)) {
    add_vote(c.motions[c.leading], w);
    return;
  }
  for (int i = 0; i < c.count; ++i) {
    if (i == c.leading || !motion_agrees(c.motions[i].matrix, current, previous)) continue;
    add_vote(c.motions[i], w);
    // Only a strictly greater weight takes the lead; on a tie the leader stays.
    if (c.leading < 0 || c.motions[i].weight > c.motions[c.leading].weight) c.leading = i;
    return;
  }
  Mat34d inverse;
  if (!affine_inverse(previous, inverse)) return;
  int slot = c.count;
  if (c.count < kMaxMotions) {
    c.count += 1;
  } else {
    // The list is full, so the lightest candidate gives way, the first of them on a tie.
    slot = 0;
    for (int i = 1; i < kMaxMotions; ++i) {
      if (c.motions[i].weight < c.motions[slot].weight) slot = i;
    }
    // The index would otherwise go on naming a motion that is about to be overwritten.
    if (slot == c.leading) c.leading = -1;
  }
  Motion& m = c.motions[slot];
  m = Motion{};
  // From M x previous = current follows M = current x inverse(previous).
  m.matrix = compose(current, inverse);
  m.votes = 1;
  m.weight = w;
  c.generation += 1;
  if (c.leading < 0 || m.weight > c.motions[c.leading].weight) c.leading = slot;
}

bool derive(Motion& m) {
  g_camera.generation += 1;
  // Set before the checks, so that a motion that fails one is not derived again by derived_valid.
  m.derived = true;
  m.valid = false;
  if (!affine_inverse(m.matrix, m.inverse)) return false;
  if (!orthonormal(m.matrix)) return false;
  Mat33d linear{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) linear[r][c] = m.matrix[4 * r + c];
  }
  std::array<double, 4> q = quaternion_of(linear);
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(len > 1e-9)) return false;
  for (double& e : q) e /= len;
  // q and -q are the same rotation; a first element of zero or more keeps the angle within 0 to
  // 180 degrees.
  if (q[0] < 0) {
    for (double& e : q) e = -e;
  }
  // Rounding can leave the element just above 1, where acos gives NaN.
  const double theta = 2 * std::acos(std::min(q[0], 1.0));
  if (!(theta <= kMaxTurn)) return false;
  const Vec3d shift = translation_of(m.matrix);
  if (!(length(shift) <= kMaxShift)) return false;

  const double s = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const int n = frame_steps();
  for (int i = 0; i < n && i < kMaxSteps; ++i) {
    const double u = step_weight(i);
    Mat34d step = kIdentity34;
    Vec3d t = {u * shift[0], u * shift[1], u * shift[2]};
    if (s > 1e-12) {
      const Vec3d axis = {q[1] / s, q[2] / s, q[3] / s};
      // A quaternion holds half the angle: a turn of 40 degrees at u = 0.25 gives a half of 5
      // degrees.
      const double half = u * theta / 2, sh = std::sin(half);
      step = rotation_of(std::cos(half), axis[0] * sh, axis[1] * sh, axis[2] * sh);
      t = screw_translation(step, axis, theta, u, shift);
    }
    step[3] = t[0];
    step[7] = t[1];
    step[11] = t[2];
    m.steps[static_cast<std::size_t>(i)] = step;
  }
  m.valid = true;
  return true;
}

bool derived_valid(Motion& m) { return m.derived ? m.valid : derive(m); }

// The pointer leads into the shared list, where a later vote may replace the motion.
Motion* leading_with(std::uint32_t votes) {
  CameraMotions& c = g_camera;
  if (c.leading < 0 || c.motions[c.leading].votes < votes) return nullptr;
  return &c.motions[c.leading];
}

// The trace of a rotation is 1 + 2 cos(angle), so a trace of 2 gives 60 degrees. The clamp keeps
// rounding out of acos.
double turn_degrees(const Motion& m) {
  const double cosine = std::clamp((m.matrix[0] + m.matrix[5] + m.matrix[10] - 1) / 2, -1.0, 1.0);
  return std::acos(cosine) * kDegrees;
}

void roll_motions_over() {
  CameraMotions& c = g_camera;
  if (Motion* lead = leading_with(kVotedMotion)) {
    c.predicted = *lead;
    // The copy is derived afresh at its next use, so its steps are split by the step weights in
    // force then.
    c.predicted.derived = false;
    c.havePredicted = true;
  } else {
    c.havePredicted = false;
  }
  c.count = 0;
  c.leading = -1;
}

// Drops the prediction as well, which roll_motions_over keeps when the leader has enough votes.
void forget_motions() {
  g_camera.count = 0;
  g_camera.leading = -1;
  g_camera.havePredicted = false;
}

}  // namespace orlith::gfx::frame_interp
