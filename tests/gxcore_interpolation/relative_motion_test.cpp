#include "renderer/gxcore/interpolation/relative_motion.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interp_world.hpp"

namespace {

using namespace interp_world;

constexpr std::array<double, 3> kUp = {0, 1, 0};

using Samples = std::array<float, 9>;

Samples moved_by(Samples s, float dx, float dy, float dz) {
  for (std::size_t j = 0; j < 9; j += 3) {
    s[j] += dx;
    s[j + 1] += dy;
    s[j + 2] += dz;
  }
  return s;
}

fi::Vec3d point(const Samples& s, int j) { return {s[3 * j], s[3 * j + 1], s[3 * j + 2]}; }

using RelativeMotion = World;

TEST_F(RelativeMotion, StandingStillUnderNoMotionIsTheCurrentDraw) {
  fi::Motion still;
  still.matrix = fi::kIdentity34;
  ASSERT_TRUE(fi::derive(still));
  const VertexShaderConstants v = constants(turn(30, kUp, {4, 5, -60}));
  VertexShaderConstants before{};
  ASSERT_TRUE(fi::stood_before(still, v, before));
  EXPECT_EQ(std::memcmp(&before, &v, sizeof v), 0);
}

// Vertex data that the game rewrote instead of moving the matrix: a rigid move is found and folded into the
// previous constants, anything else is not.
TEST_F(RelativeMotion, VertexMotionFindsOnlyRigidMoves) {
  const Samples triangle = {0, 0, 0, 10, 0, 0, 0, 10, 0};
  const Samples line = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  const Samples scaled = {-10.0f / 3, -10.0f / 3, 0, 50.0f / 3, -10.0f / 3, 0, -10.0f / 3, 50.0f / 3, 0};
  const struct {
    const char* what;
    Samples before, after;
    bool found;
  } cases[] = {
      {"every point moved by 0.005", triangle, moved_by(triangle, 0.005f, 0, 0), false},
      {"translated by (5, 0, 0)", triangle, moved_by(triangle, 5, 0, 0), true},
      {"scaled by 2 about the centroid", triangle, scaled, false},
      {"collinear points moved together", line, moved_by(line, 3, 1, 0), true},
      {"collinear points spread apart", line, {3, 1, 0, 5, 1, 0, 7, 1, 0}, false},
  };
  const VertexShaderConstants p = constants(turn(30, kUp, {1, 2, -50}));
  for (const auto& c : cases) {
    VertexShaderConstants moved{};
    EXPECT_EQ(fi::vertex_motion(c.before, c.after, p, 0, moved), c.found) << c.what;
  }

  // The translation moves the previous matrix back by 5 along its first linear column.
  VertexShaderConstants moved{};
  ASSERT_TRUE(fi::vertex_motion(triangle, moved_by(triangle, 5, 0, 0), p, 0, moved));
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(moved.posnormalmatrix[r][col], p.posnormalmatrix[r][col]);
    EXPECT_NEAR(moved.posnormalmatrix[r][3], p.posnormalmatrix[r][3] - 5 * p.posnormalmatrix[r][0], 1e-5) << r;
  }
}

TEST_F(RelativeMotion, TurnedVerticesAreDrawnWhereTheyWereBefore) {
  // A quarter turn about the vertical through the centroid of the triangle.
  const Samples before = {0, 0, 0, 9, 0, 3, 3, 6, -3};
  const fi::Vec3d centre = {4, 2, 0};
  const Mat34d quarter = fi::compose(translate(centre[0], centre[1], centre[2]),
                                     fi::compose(turn(90, kUp), translate(-centre[0], -centre[1], -centre[2])));
  Samples after{};
  for (int j = 0; j < 3; ++j) {
    const fi::Vec3d q = fi::apply_point(quarter, point(before, j));
    for (int c = 0; c < 3; ++c) after[static_cast<std::size_t>(3 * j + c)] = static_cast<float>(q[c]);
  }
  const VertexShaderConstants p = constants(turn(20, {1, 0, 0}, {3, -1, -40}));
  VertexShaderConstants moved{};
  ASSERT_TRUE(fi::vertex_motion(before, after, p, 0, moved));
  for (int j = 0; j < 3; ++j) {
    const fi::Vec3d was = fi::apply_point(fi::position_matrix(p), point(before, j));
    const fi::Vec3d now = fi::apply_point(fi::position_matrix(moved), point(after, j));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(now[c], was[c], 1e-4) << "point " << j;
  }

  // A row past the position matrices moves all ten memory groups and their normal matrices.
  VertexShaderConstants grouped = p;
  for (int g = 0; g < 10; ++g) {
    for (int r = 0; r < 3; ++r) {
      grouped.transformmatrices[static_cast<std::size_t>(3 * g + r)] = p.posnormalmatrix[static_cast<std::size_t>(r)];
      grouped.normalmatrices[static_cast<std::size_t>(3 * g + r)] = p.posnormalmatrix[static_cast<std::size_t>(r)];
    }
  }
  ASSERT_TRUE(fi::vertex_motion(before, moved_by(before, 5, 0, 0), grouped, std::uint64_t{1} << 31, moved));
  for (int g = 0; g < 10; ++g) {
    const auto row = static_cast<std::size_t>(3 * g);
    EXPECT_NEAR(moved.transformmatrices[row][3], p.posnormalmatrix[0][3] - 5 * p.posnormalmatrix[0][0], 1e-5) << g;
    EXPECT_EQ(moved.normalmatrices[row][3], p.posnormalmatrix[0][3]) << g;  // a normal matrix keeps its column
  }
  EXPECT_EQ(std::memcmp(&moved.posnormalmatrix, &grouped.posnormalmatrix, sizeof moved.posnormalmatrix), 0);
}

TEST_F(RelativeMotion, CameraTurnIsTakenOutBeforeThePairIsJudged) {
  fi::Motion camera;
  camera.matrix = turn(45, kUp);
  ASSERT_TRUE(fi::derive(camera));
  const VertexShaderConstants p = constants(translate(0, 0, -50));
  const VertexShaderConstants v = constants(fi::compose(camera.matrix, translate(0, 0, -50)));
  EXPECT_FALSE(fi::plausible(v, p, 0, 1.0));
  EXPECT_STREQ(fi::reject_reason(), "rotation");
  EXPECT_TRUE(fi::plausible_relative(camera, v, p, 0, 1.0));
}

// A light that stood still in the world is carried by the camera's partial step alone; the fourth components
// of its position and direction blend as plain numbers.
TEST_F(RelativeMotion, LightsFollowTheCameraAndTheirFourthComponentsBlend) {
  fi::Motion camera;
  camera.matrix = translate(10, 0, 0);
  ASSERT_TRUE(fi::derive(camera));
  VertexShaderConstants p = constants(translate(0, 0, -50));
  VertexShaderConstants v = constants(fi::compose(camera.matrix, translate(0, 0, -50)));
  p.lights[3].pos = {1, 2, 3, 0};
  v.lights[3].pos = {11, 2, 3, 1};
  p.lights[3].dir = {0, 0, 1, 1};
  v.lights[3].dir = {0, 0, 1, 0};
  VertexShaderConstants out{};
  fi::blend_relative(camera, p, v, 0, out, 0);
  EXPECT_EQ(out.lights[3].pos, (gxnative::gxcore::Vec4f{6, 2, 3, 0.5f}));
  EXPECT_EQ(out.lights[3].dir, (gxnative::gxcore::Vec4f{0, 0, 1, 0.5f}));
  expect_near(fi::to_double(fi::position_matrix(out)), translate(5, 0, -50), 1e-6, "position matrix");
}

// Consecutive draws mostly share their lights, and the lights' blend of one draw is taken again for the
// next; a draw's lights must still come out as they would after any other draw, whatever changed between
// the two: the camera's motion, or one number of the previous frame's lights.
TEST_F(RelativeMotion, LightsDoNotDependOnTheDrawBlendedBefore) {
  fi::Motion pan, swing, other;
  pan.matrix = translate(10, 0, 0);
  swing.matrix = turn(30, kUp, {2, 0, -1});
  other.matrix = turn(-20, kUp);
  for (fi::Motion* m : {&pan, &swing, &other}) ASSERT_TRUE(fi::derive(*m));
  VertexShaderConstants p = constants(translate(0, 0, -50));
  const VertexShaderConstants v = constants(translate(3, 0, -50));
  for (std::size_t l = 0; l < 8; ++l) {
    const auto f = static_cast<float>(l);
    p.lights[l].pos = {f, 2, 3 - f, 0};
    p.lights[l].dir = {0, 0.5f, 1, 1};
  }
  VertexShaderConstants nudged = p;
  nudged.lights[5].dir[3] = 0.25f;
  VertexShaderConstants stranger = p;
  stranger.lights[0].pos = {-7, -7, -7, -7};
  struct Blend {
    const fi::Motion* motion;
    const VertexShaderConstants* previous;
  };
  // Each blend alone, with the blend of unrelated lights just before it.
  const auto alone = [&](const Blend& b) {
    VertexShaderConstants out{};
    fi::blend_relative(other, stranger, v, 0, out, 0);
    fi::blend_relative(*b.motion, *b.previous, v, 0, out, 0);
    return out;
  };
  const std::vector<Blend> run = {{&pan, &p}, {&swing, &p}, {&pan, &p}, {&pan, &nudged}, {&pan, &p}};
  std::vector<VertexShaderConstants> expected;
  for (const Blend& b : run) expected.push_back(alone(b));
  ASSERT_NE(expected[0].lights[1].pos, expected[1].lights[1].pos);  // the motions move the lights apart
  ASSERT_NE(expected[0].lights[5].dir, expected[3].lights[5].dir);
  for (std::size_t i = 0; i < run.size(); ++i) {
    VertexShaderConstants out{};
    fi::blend_relative(*run[i].motion, *run[i].previous, v, 0, out, 0);
    EXPECT_EQ(std::memcmp(&out, &expected[i], sizeof out), 0) << "blend " << i;
  }
}

}  // namespace
