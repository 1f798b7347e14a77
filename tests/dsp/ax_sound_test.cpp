#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio_tools.hpp"
#include "ax_harness.hpp"

namespace {

using namespace dsp_test;
using DSP::HLE::kGameCubeVoice;

constexpr u32 kAx = 0x3389A79E;
constexpr u32 kAdpcmBase = 0x40000;  // ARAM byte address
constexpr int kFrames = 200;         // one second of 5 ms frames

// A looping ADPCM sine of exactly `periods` periods of 64 samples (500 Hz at 32 kHz).
Adpcm looping_sine(int periods, double amplitude) {
  const int count = 64 * periods;  // a whole number of frames when periods is a multiple of 7
  const auto samples = sine(500, 32000, count, amplitude);
  const double w = 2 * std::numbers::pi * 500 / 32000;
  const s16 c1 = static_cast<s16>(std::lround(2 * std::cos(w) * 2048));
  // The history before sample 0 is the signal's own last two samples, so the loop joins without a seam.
  return encode_adpcm(samples, c1, -2048, samples[count - 1], samples[count - 2]);
}

std::vector<u8> play(AxHarness& ax, int frames) {
  std::vector<u8> out;
  for (int f = 0; f < frames; ++f) {
    ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
    const u8* frame = ax.machine.guest(AxHarness::kOutput);
    out.insert(out.end(), frame, frame + 640);
  }
  return out;
}

TEST(AxSound, LoopingAdpcmPlaysASecondAtPitchAndLevelWithoutClicks) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  const Adpcm data = looping_sine(7, 12000);
  std::copy(data.bytes.begin(), data.bytes.end(), machine.aram.get() + kAdpcmBase);
  Block block{kGameCubeVoice};
  block.adpcm(data, kAdpcmBase, true);
  block.words[6] = 0x0001 | 0x0002;
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  block.volume(DSP::HLE::kMainRight, 0x4000);
  ax.put_block(AxHarness::kBlocks, block);

  const auto out = play(ax, kFrames);
  const auto left = channel(out, 1), right = channel(out, 0);
  ASSERT_EQ(left.size(), 32000u);
  const SoxStat l = sox_stat(left, 32000), r = sox_stat(right, 32000);
  EXPECT_NEAR(l.rough_frequency, 500, 5);
  EXPECT_NEAR(crossing_frequency(left, 32000), 500, 0.5);
  // A sine of peak 12000 has an RMS of 12000 / sqrt 2 of full scale; the right channel is at half volume.
  EXPECT_NEAR(l.rms, 12000 / std::sqrt(2.0) / 32768, 0.01);
  EXPECT_NEAR(r.rms, l.rms / 2, 0.005);
  // The linear resampler's three-sample lag starts from silence; after it, no step exceeds the sine's.
  const std::vector<s16> settled(left.begin() + 4, left.end());
  EXPECT_LE(largest_step(settled), sine_step_bound(12000, 500, 32000) * 1.05 + 8);
  EXPECT_EQ(ax.get_block(AxHarness::kBlocks, kGameCubeVoice).words[kGameCubeVoice.active], 1);
}

TEST(AxSound, LoopingPcmAtOneAndAHalfTimesRateSoundsAFifthHigher) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  const auto samples = sine(500, 32000, 64 * 4, 10000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sablon::store_be16(machine.aram.get() + 2 * (0x8000 + i), static_cast<u16>(samples[i]));
  }
  Block block{kGameCubeVoice};
  block.pcm16(0x8000, 0x8000 + 255, true);
  block.words[kGameCubeVoice.resampler] = 1;
  block.set32(kGameCubeVoice.ratio, 0x18000);
  block.words[6] = 0x0002;
  block.volume(DSP::HLE::kMainRight, 0x8000);
  ax.put_block(AxHarness::kBlocks, block);
  const auto out = play(ax, kFrames);
  const auto right = channel(out, 0), left = channel(out, 1);
  EXPECT_NEAR(crossing_frequency(right, 32000), 750, 0.5);
  EXPECT_NEAR(sox_stat(right, 32000).rms, 10000 / std::sqrt(2.0) / 32768, 0.01);
  EXPECT_EQ(sox_stat(left, 32000).maximum, 0.0);
  EXPECT_LE(largest_step({right.begin() + 4, right.end()}), sine_step_bound(10000, 750, 32000) * 1.05 + 8);
}

}  // namespace
