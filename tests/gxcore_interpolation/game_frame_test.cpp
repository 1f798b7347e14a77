/*
 * Checks the bookkeeping of a game frame: the verdict on whether it may be interpolated, and the
 * end of the frame, which turns recorded draws into the previous frame and adds up the counters.
 * The switches, counters, frame store and camera motions are shared by the whole process, so the
 * fixture resets most of them around each test. Tests write the counters directly, ask for the
 * verdict and, where the roll-over matters, end the frame afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace {

namespace fi = orlith::gfx::frame_interp;
using fi::Counter;

// Interpolation switched on with a previous frame of one record; everything is switched off again after.
class GameFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    fi::ModuleState& s = fi::state();
    s.enabled = true;
    s.log = false;
    s.logFrames = false;
    s.frameCounts = {};
    fi::frame_store().forget();
    fi::Record record;
    record.key = 7;
    fi::frame_store().current().records.push_back(record);
    // Rolling over makes the record just pushed the previous frame; without one the verdict is
    // false whatever the counters say.
    fi::frame_store().roll_over();
  }
  void TearDown() override {
    fi::ModuleState& s = fi::state();
    s.enabled = false;
    s.log = false;
    s.logFrames = false;
    s.frameCounts = {};
    s.frameSkipped = false;
    fi::frame_store().forget();
  }
  static void set(Counter c, std::uint64_t value) { fi::state().frameCounts[static_cast<std::size_t>(c)] = value; }
};

TEST_F(GameFrame, VerdictRefusesFramesWithTooManyRejections) {
  struct Case {
    std::uint64_t matched, rejected, blended;
    bool verdict;
  };
  // Judged draws are matched plus rejected. From 16 on, a frame is refused when 4 * judged < 10 *
  // rejected, that is when more than 40 percent were rejected: 7 of 17 is too many, 6 of 16 is
  // not. With 15 judged, even 10 rejections pass.
  const Case cases[] = {
      {10, 0, 0, false},  // nothing blended
      {10, 7, 1, false},  // 17 judged, 68 < 70
      {10, 6, 1, true},   // 16 judged, 64 < 60 fails
      {5, 10, 1, true},   // fewer than 16 judged
      {30, 0, 1, true},
  };
  for (const Case& c : cases) {
    set(Counter::matched, c.matched);
    set(Counter::rejected, c.rejected);
    set(Counter::blended, c.blended);
    EXPECT_EQ(fi::frame_verdict(), c.verdict) << c.matched << " " << c.rejected << " " << c.blended;
    EXPECT_EQ(fi::state().lastVerdict, c.verdict);
  }
}

// Draws newly in view are expected while the camera moves: under a derived camera motion they are not held
// against the frame, and a leading motion that does not derive gives no such allowance.
TEST_F(GameFrame, VerdictForgivesFreshDrawsOnlyUnderADerivedCamera) {
  set(Counter::matched, 10);
  set(Counter::rejected, 7);
  set(Counter::fresh, 7);
  set(Counter::blended, 10);
  // Without a camera motion the seven fresh draws count as rejections in full, 7 of 17, which is
  // over the limit.
  EXPECT_FALSE(fi::frame_verdict());
  fi::CameraMotions& cam = fi::camera();
  // The counters stay the same in both rounds and only the shift differs: 5 units derive as a
  // camera motion and excuse the fresh draws, 5000 do not.
  for (const auto& [shift, verdict] : {std::pair{5.0, true}, {5000.0, false}}) {
    cam.count = 1;
    cam.leading = 0;
    cam.motions[0] = fi::Motion{};
    cam.motions[0].matrix = {1, 0, 0, shift, 0, 1, 0, 0, 0, 0, 1, 0};
    cam.motions[0].votes = 4;
    EXPECT_EQ(fi::frame_verdict(), verdict) << shift;
  }
  // The fixture does not reset the motions, so a leading one left here would sway later verdicts.
  fi::forget_motions();
}

TEST_F(GameFrame, CutRefusesExactlyOneVerdict) {
  set(Counter::matched, 4);
  set(Counter::blended, 4);
  // The first verdict uses the request up, so the second, on unchanged counters, passes.
  fi::request_cut();
  EXPECT_FALSE(fi::frame_verdict());
  EXPECT_TRUE(fi::frame_verdict());
  fi::frame_store().forget();
  EXPECT_FALSE(fi::frame_verdict());  // no previous frame
}

TEST_F(GameFrame, EndRollsTheStoreOverAndSumsTheCounters) {
  fi::ModuleState& s = fi::state();
  // Frame numbers and totals run on from test to test, so the checks compare with values read
  // beforehand.
  const std::uint64_t seen = s.framesSeen, interpolated = s.framesInterpolated, frame = fi::game_frame_number();
  const fi::Counts totals = s.totalCounts;
  for (std::uint64_t key : {9u, 3u, 9u, 5u}) {
    fi::Record r;
    r.key = key;
    // Each record notes its recording position, 0 to 3, so the two records of key 9 can be told
    // apart after sorting: they must come out as 0 and then 2.
    r.constantsIndex = static_cast<std::uint32_t>(fi::frame_store().current().records.size());
    fi::frame_store().current().records.push_back(r);
  }
  set(Counter::draws, 4);
  set(Counter::matched, 3);
  set(Counter::blended, 2);
  set(Counter::fresh, 1);
  s.logFrames = true;
  // The verdict has to come before the end of the frame, which logs it, counts the frame as
  // interpolated and then resets it.
  ASSERT_TRUE(fi::frame_verdict());
  testing::internal::CaptureStderr();
  fi::end_game_frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[frame-interp-frame] frame=" + std::to_string(frame + 1) +
                     " verdict=1 draws=4 blended=2 rejected=0 unmatched=0 camera=none turn=0.0 votes=0 fresh=1 "
                     "moved=0 positions=0\n"),
            std::string::npos)
      << err;

  EXPECT_EQ(fi::game_frame_number(), frame + 1);
  EXPECT_EQ(s.framesSeen, seen + 1);
  EXPECT_EQ(s.framesInterpolated, interpolated + 1);
  EXPECT_FALSE(s.lastVerdict);
  EXPECT_EQ(s.totalCounts[0], totals[0] + 4);
  EXPECT_EQ(s.totalCounts[5], totals[5]);  // fresh is not totalled
  EXPECT_EQ(s.frameCounts, fi::Counts{});

  // The recorded frame is now the previous one, sorted by key with equal keys in recording order.
  const fi::FrameStore& store = fi::frame_store();
  ASSERT_TRUE(store.have_previous());
  const auto index = store.previous_index();
  ASSERT_EQ(index.size(), 4u);
  EXPECT_EQ(index[0].key, 3u);
  EXPECT_EQ(index[1].key, 5u);
  EXPECT_EQ(index[2].constantsIndex, 0u);
  EXPECT_EQ(index[3].constantsIndex, 2u);
  // The sorted keys are 3, 5, 9, 9, so the run of 9 starts at 2 and holds two; a key that was not
  // recorded gives a run of length 0.
  const fi::FrameStore::Run run = store.run_of(9);
  EXPECT_EQ(run.first, 2u);
  EXPECT_EQ(run.count, 2u);
  EXPECT_EQ(store.run_of(4).count, 0u);
  EXPECT_EQ(store.previous().records.size(), 4u);
  EXPECT_TRUE(fi::frame_store().current().records.empty());
  EXPECT_GE(fi::frame_steps(), 1);

  // An empty frame leaves the next without a previous frame.
  s.logFrames = false;
  fi::end_game_frame();
  EXPECT_FALSE(fi::frame_store().have_previous());
}

// With interpolation off the frame number still advances, but the frame is not counted as seen.
// Counters and previous frame are dropped, so switching on again cannot match draws against an old
// frame.
TEST_F(GameFrame, SwitchedOffTheFrameStillAdvancesAndForgets) {
  fi::ModuleState& s = fi::state();
  s.enabled = false;
  const std::uint64_t frame = fi::game_frame_number(), seen = s.framesSeen;
  set(Counter::draws, 12);
  fi::end_game_frame();
  EXPECT_EQ(fi::game_frame_number(), frame + 1);
  EXPECT_EQ(s.framesSeen, seen);
  EXPECT_EQ(s.frameCounts, fi::Counts{});
  EXPECT_FALSE(fi::frame_store().have_previous());
}

}  // namespace
