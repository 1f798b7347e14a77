#include <gtest/gtest.h>

#include <string>

#include "interp_world.hpp"

namespace {

using namespace interp_world;
using fi::Counter;

constexpr std::array<double, 3> kUp = {0, 1, 0};
constexpr std::array<double, 3> kToward = {0, 0, 1};

using Matching = World;

TEST_F(Matching, FirstFrameHasNoCounterpartsAndKeyZeroTakesNoPart) {
  const VertexShaderConstants c = constants(translate(0, 0, -50));
  EXPECT_EQ(offer(0, c), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "no key");
  EXPECT_EQ(offer(5, c), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "no previous frame");
  EXPECT_EQ(counter(Counter::draws), 1u);
  EXPECT_EQ(counter(Counter::unmatched), 1u);
  EXPECT_EQ(fi::frame_store().current().records.size(), 1u);
}

TEST_F(Matching, OrthographicAndPerspectiveDrawsNeverMatch) {
  offer(5, constants(translate(0, 0, -50), false));
  next_frame();
  EXPECT_EQ(offer(5, constants(translate(1, 0, -50), true)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "unmatched");
  EXPECT_NE(offer(5, constants(translate(1, 0, -50), false)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "blended");
}

TEST_F(Matching, UnchangedDrawIsIdenticalAndRunsOfSameConstantsBlendOnce) {
  const VertexShaderConstants before = constants(translate(0, 0, -50));
  const VertexShaderConstants after = constants(translate(4, 0, -50));
  offer(9, before);
  offer(3, before);
  offer(3, before, true);  // two copies sharing one pooled entry
  next_frame();
  EXPECT_EQ(offer(9, before), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "identical");
  EXPECT_EQ(counter(Counter::matched), 1u);
  EXPECT_EQ(counter(Counter::identical), 1u);

  ASSERT_NE(offer(3, after), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "blended");
  EXPECT_FALSE(fi::last_blend_repeated());
  expect_near(blended_position(0), translate(2, 0, -50), 1e-6, "first copy");
  ASSERT_NE(offer(3, after, true), nullptr);
  EXPECT_TRUE(fi::last_blend_repeated());
  EXPECT_EQ(fi::frame_store().current().constants.size(), 2u);
}

// A single pair may turn far, up to the tolerance of 7.46; a turn past it is refused as such, since the
// draw's own motion cannot rescue a turn above 70 degrees.
TEST_F(Matching, SinglePairTurnsUpToItsToleranceAndNoFurther) {
  for (const auto& [degrees, outcome] : {std::pair{140.0, "blended"}, {160.0, "rotation"}}) {
    start(1);
    offer(2, constants(translate(0, 0, -50)));
    next_frame();
    const bool blended = offer(2, constants(turn(degrees, kToward, {0, 0, -50}))) != nullptr;
    EXPECT_STREQ(fi::last_outcome(), outcome) << degrees;
    EXPECT_EQ(blended, std::string(outcome) == "blended");
    if (blended) {
      // Half way is a turn by 70 degrees at full scale, not a shrunken element blend.
      expect_near(blended_position(0), turn(degrees / 2, kToward, {0, 0, -50}), 1e-5, "half turn");
    }
  }
}

// A single draw that turned by more than the pair tolerance on its own, within 70 degrees, is blended along
// its own screw.
TEST_F(Matching, RigidMoverBeyondThePairToleranceIsBlendedByItsOwnMotion) {
  const Mat34d before = translate(0, 0, -50);
  offer(4, constants(before));
  next_frame();
  // A 60 degree turn with a shift of 350 units, too far for the plain translation test.
  const Mat34d after = turn(60, kUp, {30, 0, -400});
  ASSERT_NE(offer(4, constants(after)), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "blended by its own motion");
  EXPECT_EQ(counter(Counter::matched), 1u);
  EXPECT_EQ(counter(Counter::blended), 1u);
  EXPECT_EQ(counter(Counter::rejected), 0u);
  // The half step applied twice gives the whole motion: B P^-1 B = V.
  const Mat34d half = blended_position(0);
  const Mat34d undo_before = translate(0, 0, 50);
  expect_near(fi::compose(half, fi::compose(undo_before, half)), after, 1e-3, "twice the half step");
}

TEST_F(Matching, MoverWithRewrittenVerticesStartsFromTheMovedConstants) {
  const VertexShaderConstants c = constants(translate(0, 0, -50));
  fi::DrawInput in = keyed(6);
  in.haveSamples = true;
  in.samples = {0, 0, 0, 10, 0, 0, 0, 10, 0};
  fi::blend_draw(in, c, false, nullptr);
  next_frame();
  for (std::size_t i = 0; i < 9; i += 3) in.samples[i] += 5;  // the game moved the vertex data by (5, 0, 0)
  ASSERT_NE(fi::blend_draw(in, c, false, nullptr), nullptr);
  EXPECT_STREQ(fi::last_outcome(), "blended");
  EXPECT_EQ(counter(Counter::moved), 1u);
  // Drawn with the previous constants moved back by 5, the current data sat where it was; half way back.
  expect_near(blended_position(0), translate(-2.5, 0, -50), 1e-6, "moved previous");
  EXPECT_FALSE(fi::last_blend_repeated());
}

TEST_F(Matching, TaggedDrawsMatchOnlyWithinTwoAges) {
  for (const auto& [age, outcome] : {std::pair{12u, "blended"}, {13u, "unmatched"}, {9u, "unmatched"}}) {
    start(1);
    fi::DrawInput in = keyed(8);
    in.tagged = true;
    in.age = 10;
    fi::blend_draw(in, constants(translate(0, 0, -50)), false, nullptr);
    next_frame();
    in.age = age;
    fi::blend_draw(in, constants(translate(1, 0, -50)), false, nullptr);
    EXPECT_STREQ(fi::last_outcome(), outcome) << age;
  }
}

fi::DrawInput sprite(float x, float y, float width, float height) {
  fi::DrawInput in = keyed(21);
  in.screen = true;
  in.box = {x, y, width, height};
  return in;
}

TEST_F(Matching, ScreenSpritesMatchNearbyPreviousSpritesOnce) {
  const VertexShaderConstants flat = constants(translate(0, 0, 0), false);
  fi::blend_draw(sprite(100, 100, 10, 10), flat, false, nullptr);
  fi::blend_draw(sprite(300, 100, 0, 10), flat, false, nullptr);
  next_frame();
  struct Case {
    fi::DrawInput in;
    const char* outcome;
  };
  const Case cases[] = {
      {sprite(102, 100, 10, 10), "screen sprite identical"},             // within the 2-unit radius
      {sprite(101, 100, 10, 10), "screen sprite new or discontinuous"},  // already taken
      {sprite(300, 100, 0, 10), "screen sprite new or discontinuous"},   // no width
  };
  for (const Case& c : cases) {
    fi::blend_draw(c.in, flat, false, nullptr);
    EXPECT_STREQ(fi::last_outcome(), c.outcome);
  }
  start(1);
  fi::blend_draw(sprite(100, 100, 10, 10), flat, false, nullptr);
  next_frame();
  fi::blend_draw(sprite(103, 100, 10, 10), flat, false, nullptr);
  EXPECT_STREQ(fi::last_outcome(), "screen sprite new or discontinuous");
}

// Copies far apart along one line, drawn in another order without a voted camera: each is first checked
// against the copy of its own place in the order, and a failed check scans the first 256 copies only.
TEST_F(Matching, CopiesWithoutCameraMotionScanTheFirstCopiesOnly) {
  for (int i = 0; i < 300; ++i) offer(30, constants(translate(1000.0 * i, 0, -50)));
  next_frame();
  const fi::Match& match = fi::match_state().match;
  offer(30, constants(translate(200000, 0, -50)));  // copy 0 is too far: the scan finds copy 200 itself
  EXPECT_STREQ(fi::last_outcome(), "identical");
  ASSERT_NE(match.record, nullptr);
  EXPECT_EQ(match.record->translation[0], 200000.0f);
  offer(30, constants(translate(280000, 0, -50)));  // copy 280 lies past the scan: the nearest scanned wins
  EXPECT_STREQ(fi::last_outcome(), "blended");
  ASSERT_NE(match.record, nullptr);
  EXPECT_EQ(match.record->translation[0], 255000.0f);
  offer(30, constants(translate(2000, 0, -50)));  // the order holds: copy 2 is where it was
  EXPECT_STREQ(fi::last_outcome(), "identical");
  EXPECT_EQ(match.record->translation[0], 2000.0f);
}

}  // namespace
