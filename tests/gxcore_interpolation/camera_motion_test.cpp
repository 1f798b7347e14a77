#include "renderer/gxcore/interpolation/camera_motion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "interp_world.hpp"

namespace {

using namespace interp_world;
using fi::Counter;

constexpr std::array<double, 3> kUp = {0, 1, 0};

// A screw: a turn by `degrees` about the axis through `centre`, then a slide of `slide` along the axis.
Mat34d screw(double degrees, std::array<double, 3> axis, std::array<double, 3> centre, double slide) {
  const Mat34d r = turn(degrees, axis);
  Mat34d m = fi::compose(translate(centre[0], centre[1], centre[2]),
                         fi::compose(r, translate(-centre[0], -centre[1], -centre[2])));
  for (int i = 0; i < 3; ++i) m[static_cast<std::size_t>(4 * i + 3)] += slide * axis[static_cast<std::size_t>(i)];
  return m;
}

using CameraMotion = World;

TEST_F(CameraMotion, DerivedStepsFollowTheScrew) {
  // A pure translation halves; a turn about the vertical through (10, 0, 0) keeps that point fixed for one
  // step and for two.
  for (int steps : {1, 2}) {
    start(steps);
    fi::Motion m;
    m.matrix = screw(60, kUp, {10, 0, 0}, 0);
    ASSERT_TRUE(fi::derive(m));
    for (int i = 0; i < steps; ++i) {
      const double u = fi::step_weight(i);
      const fi::Vec3d fixed = fi::apply_point(m.steps[static_cast<std::size_t>(i)], std::array<double, 3>{10, 0, 0});
      EXPECT_NEAR(fixed[0], 10, 1e-5);
      EXPECT_NEAR(fixed[2], 0, 1e-5);
      expect_near(m.steps[static_cast<std::size_t>(i)], screw(60 * u, kUp, {10, 0, 0}, 0), 1e-5, "partial turn");
    }
  }
  start(1);
  fi::Motion shift;
  shift.matrix = translate(3, 0, 4);
  ASSERT_TRUE(fi::derive(shift));
  expect_near(shift.steps[0], translate(1.5, 0, 2), 1e-12, "half translation");
}

TEST_F(CameraMotion, ImplausibleMotionsAreNotValid) {
  Mat34d scaled = turn(10, kUp);
  for (int r = 0; r < 3; ++r) scaled[static_cast<std::size_t>(4 * r)] *= 1.01;
  const Mat34d cases[] = {turn(80, kUp), scaled, translate(1200, 0, 0), Mat34d{}};
  for (const Mat34d& matrix : cases) {
    fi::Motion m;
    m.matrix = matrix;
    EXPECT_FALSE(fi::derive(m));
    EXPECT_TRUE(m.derived);
    EXPECT_FALSE(m.valid);
  }
  // 350 degrees one way is 10 degrees the other.
  fi::Motion back;
  back.matrix = turn(350, kUp);
  ASSERT_TRUE(fi::derive(back));
  EXPECT_NEAR(fi::turn_degrees(back), 10, 1e-9);
  expect_near(back.steps[0], turn(-5, kUp), 1e-9, "half of -10 degrees");
}

TEST_F(CameraMotion, FourAgreeingPairsMakeAVotedMotion) {
  const Mat34d pan = turn(5, kUp, {2, 0, 0});
  for (int pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(fi::leading_with(fi::kVotedMotion), nullptr) << pair;
    const Mat34d before = translate(10.0 * pair, 3, -60);
    fi::vote(fi::to_float(fi::compose(pan, before)), fi::to_float(before));
  }
  const fi::Motion* voted = fi::leading_with(fi::kVotedMotion);
  ASSERT_NE(voted, nullptr);
  EXPECT_EQ(voted->votes, 4u);
  expect_near(voted->matrix, pan, 1e-4, "voted pan");
  EXPECT_EQ(fi::camera().count, 1);

  // A singular previous matrix proposes nothing.
  fi::vote(fi::to_float(pan), Mat34f{});
  EXPECT_EQ(fi::camera().count, 1);
}

TEST_F(CameraMotion, SeventhProposalReplacesTheLightest) {
  const Mat34f before = fi::to_float(translate(0, 0, -60));
  for (int i = 0; i < 6; ++i) {
    const Mat34f after = fi::to_float(translate(10.0 * i, 0, -60));
    for (int v = 0; v <= (i == 2 ? 0 : 1); ++v) fi::vote(after, before);  // proposal 2 is the lightest
  }
  fi::CameraMotions& cam = fi::camera();
  ASSERT_EQ(cam.count, 6);
  EXPECT_EQ(cam.leading, 0);
  const std::uint64_t generation = cam.generation;
  fi::vote(fi::to_float(translate(90, 0, -60)), before);
  EXPECT_EQ(cam.count, 6);
  EXPECT_NEAR(cam.motions[2].matrix[3], 90, 1e-9);
  EXPECT_EQ(cam.motions[2].votes, 1u);
  EXPECT_GT(cam.generation, generation);
  EXPECT_EQ(cam.leading, 0);
}

// A world of copies of one mesh seen by a camera that screws forward between two game frames. The copies
// are drawn in another order in the second frame; every copy finds its own previous copy and every
// in-between matrix is the analytic pose under the partial screw, and a copy that came into view stands
// still in the world.
TEST_F(CameraMotion, ShuffledCopiesUnderAScrewGetTheAnalyticPose) {
  start(3);
  const Mat34d motion = screw(20, kUp, {5, 0, -80}, 6);
  std::vector<Mat34d> copies;
  for (int i = 0; i < 400; ++i) {
    const Mat34d model = turn(3.0 * i, {0.6, 0.8, 0});
    copies.push_back(
        fi::compose(translate(12.0 * (i % 20) - 120, 12.0 * (i / 20 % 20) - 100, -60 - 15.0 * (i / 20)), model));
  }
  std::vector<Mat34d> singles;
  for (int j = 0; j < 6; ++j) singles.push_back(translate(30.0 * j - 80, 40, -150 - 7.0 * j));

  for (std::size_t j = 0; j < singles.size(); ++j) offer(100 + j, constants(singles[j]));
  for (const Mat34d& c : copies) offer(50, constants(c));
  next_frame();

  for (std::size_t j = 0; j < singles.size(); ++j) offer(100 + j, constants(fi::compose(motion, singles[j])));
  const fi::Motion* voted = fi::leading_with(fi::kVotedMotion);
  ASSERT_NE(voted, nullptr);
  EXPECT_EQ(voted->votes, singles.size());

  std::vector<std::size_t> order(copies.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin() + 100, order.end(), std::mt19937(7));  // the first hundred keep their order
  for (std::size_t source : order) {
    const Mat34d now = fi::compose(motion, copies[source]);
    ASSERT_NE(offer(50, constants(now)), nullptr) << source;
    ASSERT_STREQ(fi::last_outcome(), "blended") << source;
    const fi::Record* matched = fi::match_state().match.record;
    ASSERT_NE(matched, nullptr);
    EXPECT_FLOAT_EQ(matched->translation[0], static_cast<float>(copies[source][3])) << source;
    EXPECT_FLOAT_EQ(matched->translation[2], static_cast<float>(copies[source][11])) << source;
    for (int i = 0; i < 3; ++i) {
      const double u = 0.25 * (i + 1);
      const Mat34d pose = fi::compose(screw(20 * u, kUp, {5, 0, -80}, 6 * u), copies[source]);
      expect_near(blended_position(i), pose, 2e-3, "copy pose");
    }
  }

  // Far from every previous copy: new in view, and stood still in the world.
  const Mat34d arrived = translate(400, 300, -700);
  ASSERT_NE(offer(50, constants(arrived)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "new in view");
  EXPECT_EQ(counter(Counter::fresh), 1u);
  EXPECT_EQ(counter(Counter::rejected), 1u);
  Mat34d undo;
  ASSERT_TRUE(fi::affine_inverse(motion, undo));
  for (int i = 0; i < 3; ++i) {
    const double u = 0.25 * (i + 1);
    const Mat34d pose = fi::compose(screw(20 * u, kUp, {5, 0, -80}, 6 * u), fi::compose(undo, arrived));
    expect_near(blended_position(i), pose, 2e-3, "arrived pose");
  }
  // A draw with no counterpart at all is taken as standing still too.
  const Mat34d unmatched = translate(-30, 10, -90);
  ASSERT_NE(offer(777, constants(unmatched)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "unmatched, stood still");
  const Mat34d half_pose = fi::compose(screw(10, kUp, {5, 0, -80}, 3), fi::compose(undo, unmatched));
  expect_near(blended_position(1), half_pose, 2e-3, "stood still");

  // The newcomer is forgiven under the voted camera, and the frame's line names that camera.
  EXPECT_TRUE(fi::frame_verdict());
  fi::state().logFrames = true;
  testing::internal::CaptureStderr();
  next_frame();
  const std::string line = testing::internal::GetCapturedStderr();
  fi::state().logFrames = false;
  EXPECT_NE(line.find(" verdict=1 draws=408 blended=406 rejected=1 unmatched=1 camera=voted turn=20.0 votes=6 fresh=1 "
                      "moved=0 positions=0\n"),
            std::string::npos)
      << line;

  // The next frame, with no votes of its own, blends a newcomer under the predicted camera.
  ASSERT_NE(offer(778, constants(unmatched)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "unmatched, stood still");
}

}  // namespace
