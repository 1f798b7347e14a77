/*
 * Checks two filters that change a frame in place: one averages it with the frame before, the
 * other limits how far the picture's mean level may move from one frame to the next. Each filter
 * object remembers an earlier frame, so the order of calls matters and the first frame given to a
 * new object passes unchanged. A return of 1 means the frame was changed, 0 that it was passed or
 * refused. The noise test compares both filters with a plain per-byte calculation, while the
 * others use flat frames whose results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "launcher/frame_filters/flash_guard.hpp"
#include "launcher/frame_filters/frame_blend.hpp"

namespace {

// A frame of one grey level in bytes 0 to 2 and 0x80 in byte 3, with a padded stride.
struct Frame {
  // The stride is in bytes and leaves two spare words after each row. Width, height and stride
  // must stay declared before words, since its size is computed from stride.
  Frame(int w, int h, u8 level)
      : width(w), height(h), stride(w * 4 + 8), words(static_cast<std::size_t>(stride / 4) * h) {
    fill(level);
  }
  void fill(u8 level) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        u8* px = reinterpret_cast<u8*>(&words[static_cast<std::size_t>(y) * (stride / 4) + x]);
        px[0] = px[1] = px[2] = level;
        px[3] = 0x80;
      }
  }
  u8 byte(int x, int y, int c) const {
    return reinterpret_cast<const u8*>(&words[static_cast<std::size_t>(y) * (stride / 4) + x])[c];
  }
  int width, height, stride;
  std::vector<u32> words;
};

// Random pixels in rows with a padded stride, for comparing the filters with a plain byte-by-byte model.
struct NoisyFrame {
  // Takes the generator by reference, so each new frame continues one random sequence and the
  // order in which frames are built decides their contents.
  NoisyFrame(int w, int h, std::mt19937& random, int low, int high)
      : width(w), height(h), stride(w * 4 + 12), bytes(static_cast<std::size_t>(stride) * h) {
    // The distribution draws int because the standard does not allow it to draw u8.
    std::uniform_int_distribution<int> level(low, high);
    for (u8& b : bytes) b = static_cast<u8>(level(random));
  }
  u32* pixels() { return reinterpret_cast<u32*>(bytes.data()); }
  u8 at(int x, int y, int c) const { return bytes[static_cast<std::size_t>(y) * stride + 4 * x + c]; }
  int width, height, stride;
  std::vector<u8> bytes;
};

// The channel means as the filter takes them: every fourth pixel of every second row.
std::array<int, 3> sampled_means(const NoisyFrame& f) {
  long long sums[3] = {}, samples = 0;
  for (int y = 0; y < f.height; y += 2)
    for (int x = 0; x < f.width; x += 4, ++samples)
      for (int c = 0; c < 3; ++c) sums[c] += f.at(x, y, c);
  // The means are cut to whole numbers before they are compared, which the alpha below depends on.
  // A frame 13 wide and 5 high gives columns 0, 4, 8 and 12 of rows 0, 2 and 4, so 12 samples;
  // pixel (0, 0) always counts, so the divisor is not zero for a frame with pixels.
  return {static_cast<int>(sums[0] / samples), static_cast<int>(sums[1] / samples),
          static_cast<int>(sums[2] / samples)};
}

TEST(FrameFilters, AgreeWithAByteModelOnNoiseOfAnyWidth) {
  std::mt19937 random(7);
  // Only 4 is a multiple of four, so the other widths leave pixels over for code that works in
  // groups of four.
  for (const int width : {1, 3, 4, 7, 13, 37}) {
    const int height = 5;
    TrelkFrameBlend* blend = trelk_frame_blend_create();
    TrelkFlashGuard* guard = trelk_flash_guard_create();
    NoisyFrame first(width, height, random, 0, 255);
    // The filters overwrite their input, so a copy goes in and the original stays for the model to
    // use.
    NoisyFrame blended = first;
    trelk_frame_blend_apply(blend, blended.pixels(), width, height, blended.stride);
    NoisyFrame shown(width, height, random, 0, 60);
    trelk_flash_guard_apply(guard, shown.pixels(), width, height, shown.stride);
    NoisyFrame previous = first;
    for (int round = 0; round < 3; ++round) {
      NoisyFrame input(width, height, random, 0, 255);
      NoisyFrame out = input;
      ASSERT_EQ(trelk_frame_blend_apply(blend, out.pixels(), width, height, out.stride), 1);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out.at(x, y, c), (input.at(x, y, c) + previous.at(x, y, c)) / 2)
                << "blend, width " << width << " at " << x << "," << y << "," << c;
      EXPECT_TRUE(
          std::equal(out.bytes.begin() + 4 * width, out.bytes.begin() + out.stride, input.bytes.begin() + 4 * width))
          << "the padding after a row stays";
      // The next round averages with this input as it came, not with the blended result that was
      // shown.
      previous = input;

      // Bright noise after dark: each frame is limited towards it from the frame shown before.
      NoisyFrame bright(width, height, random, 190, 255);
      const auto in_means = sampled_means(bright), shown_means = sampled_means(shown);
      int distance = 0;
      for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(in_means[c] - shown_means[c]));
      // The guard passes a frame within its limit of 12, and the check for a return of 1 would
      // then fail. In the first round the means are at least 190 - 60 = 130 apart.
      ASSERT_GT(distance, 12);
      // One factor serves all three colour channels, taken from the one whose mean is furthest
      // off. At a distance of 130 it is 3072 / 130 = 23, so a channel going from 50 to 200 steps
      // (150 * 23) >> 8 = 13. Distances from 13 to 255 give 236 down to 12, inside the clamp.
      const int alpha = std::clamp(12 * 256 / distance, 1, 255);
      NoisyFrame limited = bright;
      ASSERT_EQ(trelk_flash_guard_apply(guard, limited.pixels(), width, height, limited.stride), 1) << width;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c) {
            const int from = shown.at(x, y, c), to = bright.at(x, y, c);
            const int expected = c == 3 ? to : from + (((to - from) * alpha) >> 8);
            ASSERT_EQ(limited.at(x, y, c), expected)
                << "guard, width " << width << " round " << round << " at " << x << "," << y << "," << c;
          }
      shown = limited;
      // A dark frame next to the limited one keeps the guard inside its limit or limits it again; either
      // way what it shows is the frame the next bright one is limited from.
      NoisyFrame dark(width, height, random, 0, 60);
      trelk_flash_guard_apply(guard, dark.pixels(), width, height, dark.stride);
      // The call above may have changed dark in place, so this is the guard's output and not the
      // raw noise.
      shown = dark;
    }
    trelk_frame_blend_destroy(blend);
    trelk_flash_guard_destroy(guard);
  }
}

TEST(FrameBlend, AveragesWithTheStoredFrame) {
  TrelkFrameBlend* blend = trelk_frame_blend_create();
  u32 black[2] = {0x00000000u, 0x00000000u};
  u32 white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(trelk_frame_blend_apply(blend, black, 2, 1, 8), 0) << "the first frame passes";
  EXPECT_EQ(black[0], 0u);
  EXPECT_EQ(trelk_frame_blend_apply(blend, white, 2, 1, 8), 1);
  // (0 + 255) / 2 rounds down to 127, or 7F, in each byte, the fourth included.
  EXPECT_EQ(white[0], 0x7F7F7F7Fu);
  u32 again[2] = {0xFFFFFFFFu, 0x01020304u};
  EXPECT_EQ(trelk_frame_blend_apply_holding(blend, again, 2, 1, 8), 1) << "the stored frame is the unblended white";
  EXPECT_EQ(again[0], 0xFFFFFFFFu);
  // Each byte is averaged on its own with FF: 01 and 02 give 80, 03 and 04 give 81. Had the
  // blended 7F been stored instead of the white, the first word would have come out as BF.
  EXPECT_EQ(again[1], 0x80808181u);

  u32 wide[3] = {1, 2, 3};
  EXPECT_EQ(trelk_frame_blend_apply_holding(blend, wide, 3, 1, 12), 0) << "a new size restarts";
  EXPECT_EQ(trelk_frame_blend_apply_holding(blend, wide, 3, 1, 12), 0) << "and holding stores nothing";
  EXPECT_EQ(trelk_frame_blend_apply(blend, wide, 3, 1, 12), 0);
  EXPECT_EQ(trelk_frame_blend_apply(blend, wide, 3, 1, 12), 1);
  // A row of 3 pixels needs 12 bytes.
  EXPECT_EQ(trelk_frame_blend_apply(blend, wide, 3, 1, 11), 0) << "a stride below the row";
  EXPECT_EQ(trelk_frame_blend_apply(nullptr, wide, 3, 1, 12), 0);
  trelk_frame_blend_reset(blend);
  // After a reset nothing is stored, so the frame passes as the first one did, even though the
  // size is the same.
  EXPECT_EQ(trelk_frame_blend_apply(blend, wide, 3, 1, 12), 0);
  trelk_frame_blend_destroy(blend);
  trelk_frame_blend_destroy(nullptr);
}

TEST(FlashGuard, EasesASceneCutOverTwoFrames) {
  TrelkFlashGuard* guard = trelk_flash_guard_create();
  ASSERT_EQ(trelk_flash_guard_get_limit(guard), 12);
  Frame frame(16, 8, 0);
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 16, 8, frame.stride), 0);
  // A jump of 100: alpha = 12 * 256 / 100 = 30, each channel steps (100 * 30) >> 8 = 11.
  frame.fill(100);
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 16, 8, frame.stride), 1);
  EXPECT_EQ(frame.byte(5, 3, 0), 11);
  EXPECT_EQ(frame.byte(5, 3, 3), 0x80) << "byte 3 comes from the input";
  // Still 89 away: alpha = 3072 / 89 = 34, step (89 * 34) >> 8 = 11.
  frame.fill(100);
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 16, 8, frame.stride), 1);
  EXPECT_EQ(frame.byte(0, 0, 1), 22);
  frame.fill(100);
  // The shown level is 22, still 78 away and well over the limit, yet the frame passes: after two
  // limited frames a steady new picture is let through.
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 16, 8, frame.stride), 0);
  EXPECT_EQ(frame.byte(0, 0, 2), 100);
  // Going darker steps towards minus infinity: from 100 towards 0 by (-100 * 30) >> 8 = -12.
  frame.fill(0);
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 16, 8, frame.stride), 1);
  EXPECT_EQ(frame.byte(0, 0, 0), 88);
  TrelkFlashGuardStats stats;
  trelk_flash_guard_get_stats(guard, &stats);
  // Counts each frame given, including the two that passed. The limited ones are the two steps up
  // and the one step down.
  EXPECT_EQ(stats.frames, 5u);
  EXPECT_EQ(stats.limited_frames, 3u);
  EXPECT_EQ(stats.max_delta, 100u);
  trelk_flash_guard_destroy(guard);
}

// Every pixel of a limited frame takes the same step, whatever the row's width and however many rows
// there are; the second step needs the shown frame's mean taken right.
TEST(FlashGuard, EveryPixelOfOddSizedFramesTakesTheStep) {
  for (const int width : {3, 13, 21}) {
    TrelkFlashGuard* guard = trelk_flash_guard_create();
    Frame frame(width, 5, 0);
    trelk_flash_guard_apply(guard, frame.words.data(), width, 5, frame.stride);
    for (const u8 expected : {11, 22}) {
      // The guard left its own output in the buffer, so the bright level has to be written again
      // for the second step from 11 to 22.
      frame.fill(100);
      EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), width, 5, frame.stride), 1) << width;
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(frame.byte(x, y, c), c == 3 ? 0x80 : expected) << width << " " << x << "," << y << "," << c;
    }
    trelk_flash_guard_destroy(guard);
  }
}

TEST(FlashGuard, AFlashingPatternStaysLimitedThroughItsWindow) {
  TrelkFlashGuard* guard = trelk_flash_guard_create();
  Frame frame(8, 4, 0);
  trelk_flash_guard_apply(guard, frame.words.data(), 8, 4, frame.stride);
  // Each white frame is far from the dark frame shown and is held to a step of 11; each black one lies
  // within the limit of it and passes.
  int limited = 0;
  // White is 255 away, so alpha is 3072 / 255 = 12 and the step (255 * 12) >> 8 = 11. Black is
  // then 11 from what is shown, under the limit of 12, and brings the shown level back to 0 for
  // the next white.
  for (int i = 1; i <= 20; ++i) {
    frame.fill(i % 2 ? 255 : 0);
    const int changed = trelk_flash_guard_apply(guard, frame.words.data(), 8, 4, frame.stride);
    EXPECT_EQ(changed, i % 2) << i;
    if (i % 2) {
      EXPECT_EQ(frame.byte(0, 0, 0), 11) << i;
    }
    limited += changed;
  }
  TrelkFlashGuardStats stats;
  trelk_flash_guard_get_stats(guard, &stats);
  EXPECT_EQ(stats.flash_episodes, 1u) << "reversals inside the window open no new episode";
  EXPECT_EQ(stats.flash_window_active, 1u);
  EXPECT_EQ(limited, 10) << "inside the window every far frame is limited";

  // A limit above 255 is held at 255.
  trelk_flash_guard_set_limit(guard, 300);
  EXPECT_EQ(trelk_flash_guard_get_limit(guard), 255);
  trelk_flash_guard_set_limit(guard, 0);
  // The last black frame left 0 on show, so 17 would be over a limit of 12; with the limit at 0 it
  // passes untouched.
  frame.fill(17);
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 8, 4, frame.stride), 0);
  EXPECT_EQ(frame.byte(0, 0, 0), 17);
  trelk_flash_guard_set_limit(guard, 12);
  // A row of 8 pixels needs 32 bytes, so a stride of 31 is refused.
  EXPECT_EQ(trelk_flash_guard_apply(guard, frame.words.data(), 8, 4, 31), 0);
  // The earlier call left a count of frames in stats, so reading zero here shows that a null guard
  // clears the struct.
  trelk_flash_guard_get_stats(nullptr, &stats);
  EXPECT_EQ(stats.frames, 0u);
  trelk_flash_guard_destroy(guard);
}

}  // namespace
