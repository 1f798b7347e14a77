#include "renderer/gxcore/interpolation/copy_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

namespace fi = orlith::gfx::frame_interp;
using fi::Mat34d;

constexpr std::uint64_t kKey = 0x1234;

// A screw motion: a turn by `degrees` about the y axis and a push of `advance` along it, then a shift.
Mat34d screw(double degrees, double advance, double shift_x) {
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  return {c, 0, s, shift_x, 0, 1, 0, advance, -s, 0, c, 0};
}

std::array<float, 3> apply(const Mat34d& m, const std::array<float, 3>& t) {
  std::array<float, 3> p{};
  for (int r = 0; r < 3; ++r) {
    p[r] = static_cast<float>(m[4 * r] * t[0] + m[4 * r + 1] * t[1] + m[4 * r + 2] * t[2] + m[4 * r + 3]);
  }
  return p;
}

std::vector<fi::Record> lattice(std::size_t n, float spacing) {
  std::vector<fi::Record> records(n);
  for (std::size_t i = 0; i < n; ++i) {
    records[i].key = kKey;
    records[i].translation = {spacing * static_cast<float>(i % 20) - 95.0f, spacing * static_cast<float>(i / 20 % 20),
                              -spacing * static_cast<float>(i / 400) - 30.0f};
  }
  return records;
}

// Hundreds of copies of one mesh, drawn in a shuffled order after the camera screwed forward: each current
// copy finds exactly the previous copy it came from.
TEST(CopyGrid, ShuffledCopiesFindTheirCarriedCounterparts) {
  const std::vector<fi::Record> previous = lattice(800, 10.0f);
  const Mat34d motion = screw(7.0, 3.5, -12.25);
  std::vector<std::size_t> order(previous.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(42));

  fi::CopyGrid grid;
  for (std::size_t source : order) {
    const std::array<float, 3> anchor = apply(motion, previous[source].translation);
    const double tau = std::hypot(anchor[0], anchor[1], anchor[2]) * 0.00002 + 1.0;
    const fi::CopyGrid::Search found = grid.nearest(kKey, motion, previous, 0, previous.size(), anchor, tau);
    ASSERT_TRUE(found.found.has_value()) << source;
    EXPECT_EQ(*found.found, source);
  }
  // Offsets are counted from the start of the key's run.
  const fi::CopyGrid::Search offset =
      grid.nearest(kKey, motion, previous, 0, previous.size(), apply(motion, previous[25].translation), 1.0);
  EXPECT_EQ(offset.found, std::optional<std::size_t>(25));
}

TEST(CopyGrid, NothingBeyondTheToleranceAndLaterCopiesWinTies) {
  std::vector<fi::Record> previous(3);
  for (auto& r : previous) r.key = kKey;
  previous[0].translation = {0, 0, 0};
  previous[1].translation = {2, 0, 0};
  previous[2].translation = {2, 0, 0};
  previous[0].followsCamera = 1;
  const Mat34d identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  fi::CopyGrid grid;
  // A cell lists its later copies first, so of two equally near copies the one met last, the earlier, wins.
  const fi::CopyGrid::Search tie = grid.nearest(kKey, identity, previous, 0, 3, {1.5f, 0, 0}, 1.0);
  EXPECT_EQ(tie.found, std::optional<std::size_t>(1));
  EXPECT_DOUBLE_EQ(tie.flaggedDistance, 1.5);
  const fi::CopyGrid::Search none = grid.nearest(kKey, identity, previous, 0, 3, {4.5f, 0, 0}, 1.0);
  EXPECT_FALSE(none.found.has_value());
  EXPECT_DOUBLE_EQ(none.flaggedDistance, 4.5);  // a flagged copy counts even beyond the tolerance

  // The copies were gridded with the first motion of the frame; a later motion does not move them.
  const Mat34d shifted = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(grid.nearest(kKey, shifted, previous, 0, 3, {0, 0, 0}, 1.0).found, std::optional<std::size_t>(0));
  grid.clear();
  EXPECT_EQ(grid.nearest(kKey, shifted, previous, 0, 3, {100, 0, 0}, 1.0).found, std::optional<std::size_t>(0));
}

TEST(CopyGrid, CopiesFromAnotherKeyRunAreNoResult) {
  std::vector<fi::Record> previous(4);
  previous[0].key = previous[1].key = 1;
  previous[2].key = previous[3].key = 2;
  previous[1].translation = {5, 5, 5};
  previous[3].translation = {40, 0, 0};
  const Mat34d identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  fi::CopyGrid grid;
  EXPECT_EQ(grid.nearest(2, identity, previous, 2, 2, {40, 0, 0}, 1.0).found, std::optional<std::size_t>(1));
  EXPECT_FALSE(grid.nearest(2, identity, previous, 2, 2, {5, 5, 5}, 1.0).found.has_value());
}

// Translations that are not finite or too large for a cell number stay out of the grid, and so does a
// search from such a point, without undefined conversions.
TEST(CopyGrid, NonFiniteAndHugeTranslationsAreNotGridded) {
  const float kHuge = 4.0e19f;  // an eighth of it is above 2^62
  const float values[] = {NAN, INFINITY, -INFINITY, kHuge, -kHuge, 3.0e38f};
  const Mat34d identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (float bad : values) {
    std::vector<fi::Record> previous(2);
    previous[0].key = previous[1].key = kKey;
    previous[0].translation = {bad, 0, 0};
    previous[1].translation = {0, 0, 0};
    fi::CopyGrid grid;
    EXPECT_FALSE(grid.nearest(kKey, identity, previous, 0, 2, {bad, 0, 0}, 1.0).found.has_value()) << bad;
    EXPECT_EQ(grid.nearest(kKey, identity, previous, 0, 2, {0.25f, 0, 0}, 1.0).found, std::optional<std::size_t>(1));
  }
  // A motion that throws finite copies out of range leaves them ungridded too.
  std::vector<fi::Record> previous(1);
  previous[0].key = kKey;
  previous[0].translation = {1, 1, 1};
  const Mat34d blow_up = {1e300, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  fi::CopyGrid grid;
  EXPECT_FALSE(grid.nearest(kKey, blow_up, previous, 0, 1, {1, 1, 1}, 1.0).found.has_value());
}

}  // namespace
