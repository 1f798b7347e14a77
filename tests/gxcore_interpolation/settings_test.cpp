/*
 * Feeds the setting parsers unset, empty and malformed text, then drives the orlith_ functions and
 * the overload hand-off against the module's shared state. Parsers take the raw text, where a null
 * pointer means unset, and have a defined result for every input tried here. The step count, the
 * switch and the totals outlive a test, so the tests that change them save the old values and put
 * them back at the end. A noted overload stays pending until it is taken.
 */
#include "renderer/gxcore/interpolation/settings.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace {

namespace fi = orlith::gfx::frame_interp;

// Only the first character decides: "0yes" is off, while " 0" begins with a blank and is on.
TEST(InterpSettings, SwitchIsOnForAnyTextNotStartingWithZero) {
  EXPECT_FALSE(fi::parse_switch(nullptr));
  EXPECT_FALSE(fi::parse_switch(""));
  EXPECT_FALSE(fi::parse_switch("0"));
  EXPECT_FALSE(fi::parse_switch("0yes"));
  EXPECT_TRUE(fi::parse_switch("1"));
  EXPECT_TRUE(fi::parse_switch("yes"));
  EXPECT_TRUE(fi::parse_switch("x"));
  EXPECT_TRUE(fi::parse_switch(" 0"));
}

TEST(InterpSettings, StepsAreClampedAfterUnsignedConversion) {
  struct Case {
    const char* text;
    int steps;
  };
  // "-1" converts to the largest unsigned value and so clamps to 7, not 1. The last text is 2^64 +
  // 1, which must saturate: wrapping round would give 1. Text without digits reads as 0 and is
  // raised to 1.
  const Case cases[] = {{nullptr, 1}, {"", 1},   {"0", 1},  {"abc", 1}, {"3", 3},   {"7", 7},
                        {"9", 7},     {"-1", 7}, {"-3", 7}, {"5x", 5},  {"  2", 2}, {"18446744073709551617", 7}};
  for (const Case& c : cases) EXPECT_EQ(fi::parse_steps(c.text), c.steps) << (c.text ? c.text : "(unset)");
}

TEST(InterpSettings, TraceRangeSelectsSingleFramesAndSpans) {
  struct Case {
    const char* text;
    std::uint64_t frame;
    bool traced;
  };
  // Both ends of a span are included. Unset text and "0" must not match even frame 0, and a span
  // without an upper end selects nothing, not even its first frame.
  const Case cases[] = {
      {nullptr, 0, false},    {nullptr, 1, false},    {"0", 0, false},         {"0", 1, false},
      {"5", 4, false},        {"5", 5, true},         {"5", 6, false},         {"120-130", 119, false},
      {"120-130", 120, true}, {"120-130", 130, true}, {"120-130", 131, false}, {"120-", 120, false},
      {"7x9", 7, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fi::in_trace_range(fi::parse_trace(c.text), c.frame), c.traced)
        << (c.text ? c.text : "(unset)") << " frame " << c.frame;
  }
}

TEST(InterpSettings, WeightsOfSteps) {
  EXPECT_EQ(fi::parse_weight(nullptr), 0.5);
  EXPECT_EQ(fi::parse_weight(""), 0.5);
  EXPECT_EQ(fi::parse_weight("abc"), 0.0);
  EXPECT_EQ(fi::parse_weight("0.25"), 0.25);
  // A single in-between frame takes the configured weight as it stands, even outside 0..1.
  EXPECT_EQ(fi::weight_of_step(0.25, 1, 0), 0.25);
  EXPECT_EQ(fi::weight_of_step(1.5, 1, 0), 1.5);
  // More in-between frames are spaced evenly whatever the configured weight.
  EXPECT_EQ(fi::weight_of_step(0.25, 2, 0), 1.0 / 3.0);
  // The weight is (step + 1) / (count + 1), here 2 / 3, so the steps never land on either real
  // frame.
  EXPECT_EQ(fi::weight_of_step(0.25, 2, 1), 2.0 / 3.0);
  EXPECT_EQ(fi::weight_of_step(0.5, 3, 0), 0.25);
  EXPECT_EQ(fi::weight_of_step(0.5, 3, 1), 0.5);
  EXPECT_EQ(fi::weight_of_step(0.5, 3, 2), 0.75);
}

TEST(InterpSettings, PacingSwitchHasThreeStates) {
  EXPECT_EQ(fi::parse_pacing(nullptr), -1);
  EXPECT_EQ(fi::parse_pacing(""), -1);
  EXPECT_EQ(fi::parse_pacing("0"), 0);
  EXPECT_EQ(fi::parse_pacing("1"), 1);
  // The word is not interpreted: "off" does not start with 0, so it switches pacing on.
  EXPECT_EQ(fi::parse_pacing("off"), 1);
}

TEST(InterpSettings, DumpNeedsAFolderAndAnUpperBound) {
  const fi::DumpSettings no_upper = fi::parse_dump("/tmp/dump", nullptr, nullptr);
  ASSERT_NE(no_upper.directory, nullptr);
  for (std::uint64_t frame : {1u, 2u, 100u}) EXPECT_FALSE(fi::dump_selects(no_upper, frame));

  const fi::DumpSettings no_folder = fi::parse_dump("", "1", "10");
  EXPECT_EQ(no_folder.directory, nullptr);
  // Frame 5 lies inside 1 to 10, so the missing folder alone has to refuse it.
  EXPECT_FALSE(fi::dump_selects(no_folder, 5));

  const fi::DumpSettings span = fi::parse_dump("/tmp/dump", "3", "5");
  EXPECT_FALSE(fi::dump_selects(span, 2));
  EXPECT_TRUE(fi::dump_selects(span, 3));
  EXPECT_TRUE(fi::dump_selects(span, 5));
  EXPECT_FALSE(fi::dump_selects(span, 6));
}

TEST(InterpInterface, StepSettingIsClamped) {
  const int saved = fi::steps();
  struct Case {
    int in;
    int stored;
  };
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{4, 4}, Case{7, 7}, Case{100, 7}}) {
    orlith_set_frame_interp_steps(c.in);
    EXPECT_EQ(orlith_get_frame_interp_steps(), c.stored) << c.in;
    EXPECT_EQ(fi::steps(), c.stored);
  }
  fi::set_steps(saved);
}

TEST(InterpInterface, SwitchAndTotalsBeforeAnyGameFrame) {
  const bool saved = fi::enabled();
  orlith_set_frame_interpolation(true);
  EXPECT_TRUE(orlith_get_frame_interpolation());
  EXPECT_TRUE(fi::enabled());
  orlith_set_frame_interpolation(false);
  EXPECT_FALSE(fi::enabled());
  fi::set_enabled(saved);

  // The state as loaded, before any game frame, reads as five zeros, every field written.
  const fi::ModuleState loaded;
  EXPECT_EQ(loaded.gameFrame.load(), 1u);
  EXPECT_STREQ(loaded.outcome, "");
  fi::ModuleState& module = fi::state();
  const fi::Counts saved_totals = module.totalCounts;
  const std::uint64_t saved_seen = module.framesSeen, saved_interpolated = module.framesInterpolated;
  // Earlier tests in the same process may have counted frames, so the fresh values are copied into
  // the live state before reading.
  module.totalCounts = loaded.totalCounts;
  module.framesSeen = loaded.framesSeen;
  module.framesInterpolated = loaded.framesInterpolated;
  OrlithFrameInterpTotals totals;
  // The fill pattern makes a field that the call leaves unwritten show up as nonzero.
  std::memset(&totals, 0xAB, sizeof totals);
  orlith_get_frame_interp_totals(&totals);
  EXPECT_EQ(totals.frames, 0u);
  EXPECT_EQ(totals.interpolated, 0u);
  EXPECT_EQ(totals.draws, 0u);
  EXPECT_EQ(totals.rejected, 0u);
  EXPECT_EQ(totals.unmatched, 0u);
  module.totalCounts = saved_totals;
  module.framesSeen = saved_seen;
  module.framesInterpolated = saved_interpolated;
}

TEST(InterpInterface, TotalsReportTheirOwnCounters) {
  fi::ModuleState& module = fi::state();
  const fi::Counts saved = module.totalCounts;
  // Each counter holds 100 plus its index, so a total read from the wrong slot shows which one:
  // 104 is slot 4.
  for (std::size_t i = 0; i < fi::kCounterCount; ++i) module.totalCounts[i] = 100 + i;
  OrlithFrameInterpTotals totals{};
  orlith_get_frame_interp_totals(&totals);
  EXPECT_EQ(totals.draws, 100u);
  EXPECT_EQ(totals.rejected, 104u);
  EXPECT_EQ(totals.unmatched, 106u);
  module.totalCounts = saved;
}

TEST(InterpInterface, OverloadIsTakenOnceWithItsReason) {
  EXPECT_EQ(fi::take_overload(), nullptr);
  fi::note_overload("first");
  fi::note_overload("a drawable came late");
  EXPECT_STREQ(fi::take_overload(), "a drawable came late");
  EXPECT_EQ(fi::take_overload(), nullptr);
}

// The render worker reports overloads while the recording thread takes them: every overload taken carries
// one of the reasons given, never a missing one.
TEST(InterpInterface, OverloadFromAnotherThreadAlwaysCarriesAReason) {
  // The check below compares addresses, not text, so the pointer that was noted must come back
  // itself.
  static const char* const kReasons[] = {"a drawable came late", "the game waited for the GPU"};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) fi::note_overload(kReasons[i % 2]);
    done.store(true);
  });
  int taken = 0;
  bool last_round = false;
  while (!last_round) {
    // The flag is read before taking. Once it reads true, every note has been made, so the take
    // that follows empties the last one; reading it afterwards could miss a note made in between.
    last_round = done.load();
    if (const char* why = fi::take_overload()) {
      ++taken;
      EXPECT_TRUE(why == kReasons[0] || why == kReasons[1]);
    }
  }
  worker.join();
  // Notes overwrite each other until one is taken, so 20000 of them guarantee no more than a
  // single take.
  EXPECT_GE(taken, 1);
  EXPECT_EQ(fi::take_overload(), nullptr);
}

}  // namespace
