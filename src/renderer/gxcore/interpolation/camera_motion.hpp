// The camera's motion between two game frames, voted for by the draw pairs themselves: each unambiguous pair
// proposes the rigid motion that maps its previous model-view matrix onto the current one, proposals that
// agree are counted together, and the heaviest leads. Before a motion blends anything it is derived:
// checked to be a plausible rigid motion and split into one partial motion per in-between step, along a
// screw (a turn about a fixed axis with a slide along it).
#pragma once

#include <array>
#include <cstdint>

#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

inline constexpr int kMaxMotions = 6;
// A hypothesis takes part in matching from this many votes on.
inline constexpr std::uint32_t kVotedMotion = 4;

struct Motion {
  Mat34d matrix{};  // previous eye space -> current eye space
  std::uint32_t votes = 0;
  double weight = 0;
  bool derived = false;
  bool valid = false;
  Mat34d inverse{};
  std::array<Mat34d, kMaxSteps> steps{};  // the partial motion of each in-between step
};

struct CameraMotions {
  std::array<Motion, kMaxMotions> motions{};
  int count = 0;
  int leading = -1;
  Motion predicted;  // the previous game frame's leading motion
  bool havePredicted = false;
  Motion own;  // scratch of a draw that moved by itself
  // Changes whenever a hypothesis is created or replaced and at every derivation; blend memos compare it.
  std::uint64_t generation = 0;
};

CameraMotions& camera();

// Whether M x source lands on target: linear parts within a millionth of target's size, translations
// within half a unit (a little more far away).
bool motion_agrees(const Mat34d& m, const Mat34f& target, const Mat34f& source);

// The pair's vote: current and previous position matrices of one draw.
void vote(const Mat34f& current, const Mat34f& previous);

bool derive(Motion& motion);
// Derives the motion unless that was done already; whether it is valid.
bool derived_valid(Motion& motion);

// The leading hypothesis when it has at least `votes` votes, else null.
Motion* leading_with(std::uint32_t votes);

// Turn angle of the motion's rotation, in degrees.
double turn_degrees(const Motion& motion);

// At a game-frame end: the leading motion becomes the prediction for the next frame when it was voted by
// more than three pairs; the hypotheses start again.
void roll_motions_over();
// Interpolation was switched off: nothing is carried to the next frame.
void forget_motions();

}  // namespace orlith::gfx::frame_interp
