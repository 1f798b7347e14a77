// The cover button's serial choice, its per-frame read of the download job and the box-art fit.
#include "launcher/screens/game/cover_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using launcher_cover::DiscChoice;
using Serials = std::vector<std::string>;

// A download job that finishes with "saved" (2) at a moment the test picks, as the shell's thread would.
struct FakeJob {
  int state = 1;  // running
  bool finished_mark = false;
  bool end_after_next_call = false;
  void maybe_end() {
    if (end_after_next_call) {
      end_after_next_call = false;
      state = 2;
      finished_mark = true;
    }
  }
  bool take_finished() {
    const bool mark = finished_mark;
    finished_mark = false;
    maybe_end();
    return mark;
  }
  int poll() {
    const int s = state;
    maybe_end();
    return s;
  }
};

TEST(CoverLogic, AJobEndingBetweenTheTwoReadsIsReportedWithItsOutcome) {
  FakeJob job;
  std::vector<int> reported;
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 1) job.end_after_next_call = true;  // ends right after the first of the frame's two reads
    const auto read = launcher_cover::read_job([&] { return job.take_finished(); }, [&] { return job.poll(); });
    if (read.finished) reported.push_back(read.state);
  }
  EXPECT_EQ(reported, std::vector<int>{2});
}

TEST(CoverLogic, SerialsForOneDiscAndForALaterDiscOfASet) {
  std::vector<std::string> asked;
  bool zeroed = true;
  const auto reader = [&](const char* path, char* out) {
    asked.emplace_back(path);
    zeroed = zeroed && std::all_of(out, out + launcher_cover::kSerialReaderRoom, [](char c) { return c == 0; });
    std::memset(out, 'S', 20);  // longer than a serial keeps
    return true;
  };
  const std::string fifteen(15, 'S');
  const struct {
    const char* verified;
    DiscChoice discs;
    Serials expected;
  } cases[] = {
      {"SLUS-00594", {1, 0, "/d/1.cue"}, {"SLUS-00594"}},
      {"SLUS-00594", {3, 1, "/d/1.cue"}, {"SLUS-00594", fifteen}},
      {"SLUS-00594", {3, 0, "/d/1.cue"}, {"SLUS-00594"}},
      {"", {3, 2, "/d/1.cue"}, {fifteen}},
      {nullptr, {3, 2, ""}, {}},
      {nullptr, {1, 0, "/d/1.cue"}, {}},
      {"SCUS-94163-LONGER-THAN-FIFTEEN", {1, 0, nullptr}, {"SCUS-94163-LONG"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_cover::serials(c.verified, c.discs, reader), c.expected)
        << (c.verified ? c.verified : "(none)") << " " << c.discs.disc_count << "/" << c.discs.selected;
  }
  EXPECT_EQ(asked, std::vector<std::string>(2, "/d/1.cue"));
  EXPECT_TRUE(zeroed);
  // A reader that finds nothing, or none at all, adds nothing.
  EXPECT_EQ(launcher_cover::serials(nullptr, {2, 1, "/d/1.cue"}, [](const char*, char*) { return false; }), Serials{});
  EXPECT_EQ(launcher_cover::serials(nullptr, {2, 1, "/d/1.cue"}, nullptr), Serials{});
}

TEST(CoverLogic, BoxArtFitsTheHeightOrTheWidth) {
  const struct {
    float tw, th, max_h, width;
    float w, h, indent;
  } cases[] = {
      {100, 400, 200, 300, 50, 200, 125},  // tall art in a wide space fits the height
      {400, 100, 200, 300, 300, 75, 0},    // wide art in a narrow space fits the width
      {300, 200, 200, 300, 300, 200, 0},   // exactly fills both
  };
  for (const auto& c : cases) {
    const auto f = launcher_cover::fit(c.tw, c.th, c.max_h, c.width);
    ASSERT_TRUE(f.has_value());
    EXPECT_FLOAT_EQ(f->width, c.w);
    EXPECT_FLOAT_EQ(f->height, c.h);
    EXPECT_FLOAT_EQ(f->indent, c.indent);
  }
  EXPECT_FALSE(launcher_cover::fit(100, 0, 200, 300).has_value());
  EXPECT_FALSE(launcher_cover::fit(0, 100, 200, 300).has_value());
}

}  // namespace
