#include "renderer/gxcore/interpolation/blend_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interp_world.hpp"

namespace {

using namespace interp_world;
using fi::Counter;
using gxnative::gxcore::PixelShaderConstants;

// A draw whose vertex data the processor may blend: its positions (three floats each), and optionally its
// texture coordinates under `mask`.
fi::DrawInput with_vertices(std::uint64_t key, std::vector<float> positions, std::uint8_t mask = 0,
                            std::vector<float> texcoords = {}) {
  fi::DrawInput in = keyed(key);
  in.positions = std::move(positions);
  in.texcoordMask = mask;
  in.texcoords = std::move(texcoords);
  return in;
}

std::vector<float> shifted(std::vector<float> positions, float dx) {
  for (std::size_t i = 0; i < positions.size(); i += 3) positions[i] += dx;
  return positions;
}

const std::vector<float> kQuad = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};

// Where step `step` draws vertex v: the step's blend target applied to its blended position.
fi::Vec3d drawn(const Mat34f& target, int step, std::size_t v) {
  const float* p = fi::blended_positions(step);
  return fi::apply_point(target, std::array<float, 3>{p[3 * v], p[3 * v + 1], p[3 * v + 2]});
}

using BlendDraw = World;

TEST_F(BlendDraw, VerticesMeetHalfWayInTheWorldUnderTheBlendedMatrix) {
  const VertexShaderConstants before = constants(translate(0, 0, -50));
  const VertexShaderConstants after = constants(translate(4, 0, -50));
  fi::blend_draw(with_vertices(1, kQuad), before, false, nullptr);
  next_frame();
  // The matrix moved by 4 and the vertex data by 2 more: the world moved by 6, so half way is 3.
  ASSERT_NE(fi::blend_draw(with_vertices(1, shifted(kQuad, 2)), after, false, nullptr), nullptr);
  ASSERT_NE(fi::blended_positions(0), nullptr);
  EXPECT_EQ(counter(Counter::positions), 1u);
  const Mat34f target = fi::position_matrix(*fi::blended_step(0));
  for (std::size_t v = 0; v < 4; ++v) {
    const fi::Vec3d world = drawn(target, 0, v);
    EXPECT_NEAR(world[0], kQuad[3 * v] + 3, 1e-5);
    EXPECT_NEAR(world[1], kQuad[3 * v + 1], 1e-5);
    EXPECT_NEAR(world[2], -50, 1e-5);
  }
  EXPECT_EQ(fi::blended_positions(1), nullptr);  // one step only
  EXPECT_EQ(fi::blended_positions(-1), nullptr);
  EXPECT_EQ(fi::blended_step(9), fi::blended_step(6));
}

TEST_F(BlendDraw, PositionsStayUnblendedWhenTheyCannotBeFollowed) {
  const VertexShaderConstants still = constants(translate(0, 0, -50));
  const std::vector<float> six = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> now;
    VertexShaderConstants constants;
  };
  const Case cases[] = {
      {"vertex count changed", six, still},
      {"matrix moved, vertices did not", kQuad, constants(translate(3, 0, -50))},
      {"a vertex jumped 150 units", shifted(kQuad, 150), still},
      {"a vertex is not a number", shifted(kQuad, nan), still},
  };
  for (const Case& c : cases) {
    start(1);
    fi::blend_draw(with_vertices(1, kQuad), still, false, nullptr);
    next_frame();
    fi::blend_draw(with_vertices(1, c.now), c.constants, false, nullptr);
    EXPECT_EQ(fi::blended_positions(0), nullptr) << c.what;
    EXPECT_EQ(counter(Counter::positions), 0u) << c.what;
  }
}

// A pair that mirrors its depth axis blends element by element and passes through a flat matrix half way.
// That step cannot place vertices: the draw gets no blended positions at all, rather than the step keeping
// the positions of whatever draw was blended before it.
TEST_F(BlendDraw, SingularStepTargetLeavesTheDrawWithoutPositions) {
  start(3);
  const VertexShaderConstants before = constants(translate(0, 0, -50));
  Mat34d mirrored = translate(0, 0, -50);
  mirrored[10] = -1;
  fi::blend_draw(with_vertices(1, kQuad), before, false, nullptr);
  fi::blend_draw(with_vertices(2, kQuad), before, false, nullptr);
  next_frame();
  ASSERT_NE(fi::blend_draw(with_vertices(1, shifted(kQuad, 1)), constants(translate(1, 0, -50)), false, nullptr),
            nullptr);
  ASSERT_NE(fi::blended_positions(1), nullptr);  // the slots now hold an earlier draw's four vertices

  ASSERT_NE(fi::blend_draw(with_vertices(2, shifted(kQuad, 1)), constants(mirrored), false, nullptr), nullptr);
  EXPECT_FLOAT_EQ(fi::blended_step(1)->posnormalmatrix[2][2], 0.0f);
  for (int step = 0; step < 3; ++step) EXPECT_EQ(fi::blended_positions(step), nullptr) << step;
}

TEST_F(BlendDraw, ColourRegistersBlendAsRoundedIntegers) {
  start(3);
  const VertexShaderConstants c = constants(translate(0, 0, -50));
  PixelShaderConstants before{}, after{};
  after.colors[1][2] = 255;
  after.alpha_ref = {7, 7, 7, 7};
  before.fogcolor[0] = -10;
  fi::blend_draw(keyed(1), c, false, &before);
  next_frame();
  fi::blend_draw(keyed(1), c, false, &after);
  const int want[3] = {64, 128, 191};  // 63.75 and 191.25 round to the nearest
  for (int step = 0; step < 3; ++step) {
    const PixelShaderConstants* p = fi::blended_pixel(step);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colors[1][2], want[step]);
    EXPECT_EQ(p->alpha_ref[0], 7);  // not a colour: the current value
    EXPECT_EQ(p->fogcolor[0], static_cast<int>(std::round(-10 + 10 * 0.25 * (step + 1))));
  }
  EXPECT_EQ(fi::blended_pixel(3), nullptr);
  // Only the alpha reference differs: nothing to blend.
  next_frame();
  PixelShaderConstants other = after;
  other.alpha_ref = {9, 9, 9, 9};
  fi::blend_draw(keyed(1), c, false, &other);
  EXPECT_EQ(fi::blended_pixel(0), nullptr);
}

// Set 0 scrolls past the edge of its texture (0.98 to 0.02) and keeps its current values; set 2 moves
// smoothly and blends.
TEST_F(BlendDraw, TextureCoordinatesBlendUnlessTheyWrap) {
  const VertexShaderConstants c = constants(translate(0, 0, -50));
  const std::vector<float> points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  auto coords = [](float u0, float v0, float u2, float v2) {
    return std::vector<float>{u0, v0, u2, v2, u0, v0, u2, v2, u0, v0, u2, v2};
  };
  fi::blend_draw(with_vertices(1, points, 0b101, coords(0.98f, 0.5f, 0.1f, 0.2f)), c, false, nullptr);
  next_frame();
  EXPECT_EQ(fi::blend_draw(with_vertices(1, points, 0b101, coords(0.02f, 0.5f, 0.3f, 0.4f)), c, false, nullptr),
            nullptr);
  EXPECT_EQ(fi::blended_texcoord_mask(), 0b101);
  const float* t = fi::blended_texcoords(0);
  ASSERT_NE(t, nullptr);
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(t[4 * v + 0], 0.02f);
    EXPECT_FLOAT_EQ(t[4 * v + 1], 0.5f);
    EXPECT_FLOAT_EQ(t[4 * v + 2], 0.2f);
    EXPECT_FLOAT_EQ(t[4 * v + 3], 0.3f);
  }
  EXPECT_EQ(counter(Counter::blended), 1u);
}

// One scene with each kind of mover; each gets its own outcome and midpoint, and a requested cut refuses
// exactly the verdict of the frame it was requested in.
TEST_F(BlendDraw, SceneOfMoversAndACut) {
  const VertexShaderConstants flat = constants(translate(0, 0, 0), false);
  const VertexShaderConstants at_rest = constants(translate(0, 0, -50));
  fi::DrawInput sprite = with_vertices(4, {100, 100, 0, 110, 100, 0, 110, 110, 0});
  sprite.screen = true;
  auto frame = [&](int n) {
    const float x = 2.0f * static_cast<float>(n);
    offer(1, constants(translate(10.0 * n, 0, -50)));               // rigid mover
    fi::DrawInput rewritten = with_vertices(2, shifted(kQuad, x));  // vertices rewritten in place
    rewritten.haveSamples = true;
    rewritten.samples = {rewritten.positions[0], 0, 0, rewritten.positions[6], 10, 0, rewritten.positions[9], 10, 0};
    fi::blend_draw(rewritten, at_rest, false, nullptr);
    sprite.positions = shifted({100, 100, 0, 110, 100, 0, 110, 110, 0}, x);
    sprite.box = {105 + x, 105, 10, 10};
    fi::blend_draw(sprite, flat, false, nullptr);
    VertexShaderConstants scrolling = at_rest;
    scrolling.texmatrices[0][3] = 0.1f * static_cast<float>(n);  // a scrolling texture
    offer(3, scrolling);
  };
  frame(0);
  next_frame();

  offer(1, constants(translate(10, 0, -50)));
  EXPECT_STREQ(fi::last_outcome(), "blended");
  expect_near(blended_position(0), translate(5, 0, -50), 1e-6, "rigid mover");

  fi::DrawInput rewritten = with_vertices(2, shifted(kQuad, 2));
  rewritten.haveSamples = true;
  rewritten.samples = {rewritten.positions[0], 0, 0, rewritten.positions[6], 10, 0, rewritten.positions[9], 10, 0};
  ASSERT_NE(fi::blend_draw(rewritten, at_rest, false, nullptr), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "blended");
  EXPECT_EQ(counter(Counter::moved), 1u);
  // The moved constants alone carry the current vertices half way back: vertex 1 went from 10 to 12.
  EXPECT_EQ(fi::blended_positions(0), nullptr);
  const fi::Vec3d vertex = fi::apply_point(fi::position_matrix(*fi::blended_step(0)), std::array<float, 3>{12, 0, 0});
  EXPECT_NEAR(vertex[0], 11, 1e-5);

  sprite.positions = shifted({100, 100, 0, 110, 100, 0, 110, 110, 0}, 2);
  sprite.box = {107, 105, 10, 10};
  EXPECT_EQ(fi::blend_draw(sprite, flat, false, nullptr), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "screen sprite identical");
  ASSERT_NE(fi::blended_positions(0), nullptr);
  EXPECT_FLOAT_EQ(fi::blended_positions(0)[0], 101);

  VertexShaderConstants scrolling = at_rest;
  scrolling.texmatrices[0][3] = 0.1f;
  ASSERT_NE(offer(3, scrolling), nullptr);
  EXPECT_FLOAT_EQ(fi::blended_step(0)->texmatrices[0][3], 0.05f);

  EXPECT_EQ(counter(Counter::blended), 4u);
  fi::request_cut();
  EXPECT_FALSE(fi::frame_verdict());
  next_frame();
  frame(2);
  EXPECT_TRUE(fi::frame_verdict());
}

}  // namespace
