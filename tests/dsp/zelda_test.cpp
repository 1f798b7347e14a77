#include <gtest/gtest.h>

#include <cmath>

#include "audio_tools.hpp"
#include "zelda_harness.hpp"

namespace {

using namespace dsp_test;
using W = ZeldaWords;

constexpr u32 kPlain = 0x86840740;      // default protocol, no flags
constexpr u32 kFrameSync = 0x267FD05A;  // default protocol, sync by frame
constexpr u32 kLight = 0x6BA3B3EA;      // light protocol, four channels
constexpr u32 kWiiDac = 0xD643001F;     // default protocol, extra render words, pan shift 15

TEST(ZeldaMicrocode, DefaultProtocolRendersUpToEachSyncLimit) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kPlain, false, false};
  EXPECT_EQ(zelda.configure(32), (std::vector<u32>{0xDCD10004u, 0xF3558100u}));
  // Voices 30 and 31 only play; mark them so that we see them stored back.
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 1;  // sawtooth
  voice.words[W::ratio] = 2;
  for (u16 id : {0, 30, 31}) zelda.put_voice(id, voice);

  EXPECT_TRUE(zelda.command({0x82010000u | 0x1000, ZeldaHarness::kLeft, ZeldaHarness::kRight}).empty());
  machine.mails({0x00000000, 0x0000FFFF});  // limit 16, voices 0-15 admitted
  EXPECT_TRUE(machine.drain().empty());
  EXPECT_EQ(zelda.voice_word(0, W::fraction), 80);  // the sawtooth moved on by 80 * (2 >> 1)
  machine.mails({0x00000000, 0x00010003});          // limit 32, voices 30 and 31
  EXPECT_EQ(machine.drain(), (std::vector<u32>{0xDCD10004u, 0xF355FF00u, 0xDCD10005u}));
  EXPECT_EQ(zelda.voice_word(30, W::fraction), 80);
  EXPECT_EQ(zelda.voice_word(31, W::fraction), 80);
}

TEST(ZeldaMicrocode, LightProtocolRendersOnTheZeroMail) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kLight, true, false};
  EXPECT_EQ(zelda.configure(16), std::vector<u32>{0x80000064u});
  EXPECT_EQ(zelda.command({0x82010000u | 0x1000, ZeldaHarness::kLeft, ZeldaHarness::kRight}),
            std::vector<u32>{0x80000062u});
  const int before = machine.interrupts;
  machine.mails({0});
  ASSERT_TRUE(machine.run());
  EXPECT_EQ(machine.interrupts, before + 1);
  // Back to waiting: the next command is taken.
  EXPECT_EQ(zelda.command({0x80000000}), std::vector<u32>{0x80000062u});
}

TEST(ZeldaMicrocode, HaltsOnStraySyncMailsAndOnlyLogsAfterwards) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kPlain, false, false};
  CapturedOutput output;
  machine.mails({0x00000000});
  EXPECT_TRUE(output.contains("received when rendering was not active. Halting."));
  machine.mails({0x00000003});
  EXPECT_TRUE(output.contains("Received mail 00000003 while we're halted."));
  EXPECT_TRUE(machine.drain().empty());
}

TEST(ZeldaMicrocode, ALightZeroThreeWordTakesTheNextCommandsCount) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kLight, true, false};
  CapturedOutput output;
  machine.mails({0x83000000});  // stored, counted as no command
  machine.mails({0x80000000});  // runs the 0x03 word instead: an alert and no acknowledgement
  EXPECT_TRUE(output.contains("Received a 03 command on light protocol."));
  EXPECT_TRUE(machine.drain().empty());
  machine.mails({0x80000000});  // now the first NOP runs
  EXPECT_EQ(machine.drain(), std::vector<u32>{0x80000062u});
}

TEST(ZeldaMicrocode, CommandsThatReadPastTheRingEndTheRun) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kPlain, false, false};
  CapturedOutput output;
  // A render of one frame with no voices ends at once and stops commands until the guest continues.
  zelda.command({0x82010000u | 0x1000, ZeldaHarness::kLeft, ZeldaHarness::kRight});
  // Two queued commands: a 0x01 sent without its four parameters, then a NOP.
  zelda.command({0x81000000});
  zelda.command({0x80000000});
  machine.mails({0xCDD10003});
  // The 0x01 takes the NOP's word and three zeros; the NOP's count is left with no word.
  EXPECT_TRUE(output.contains("Reading too many command params"));
  EXPECT_EQ(machine.drain(), (std::vector<u32>{0xDCD10004u, 0xF3558100u}));
  EXPECT_FALSE(machine.failed());
}

// A 16-bit PCM voice from ARAM, 80 samples of 8000, with a direct and a reverb channel; the reverb
// block sends its delay line back to the left output at half volume two frames later.
TEST(ZeldaRenderer, PcmVoiceAndItsReverbEchoMatchHandWorkedSamples) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kPlain, false, false};
  // The mixing tables, the AFC coefficients and the reverb blocks are only read: a host that refuses
  // writes there gives the same frames.
  machine.read_only_ranges = {{ZeldaHarness::kTables, ZeldaHarness::kReverb + 4 * 32}};
  for (int i = 0; i < 80; ++i) sablon::store_be16(machine.aram.get() + 0x1000 + 2 * i, 8000);
  const u32 delay_line = 0x00130000;
  machine.put_words(ZeldaHarness::kReverb, {0x0001, 2, static_cast<u16>(delay_line >> 16), static_cast<u16>(delay_line),
                                            0x0D00, 0x4000, 0, 0, 0x7FFF});
  zelda.configure(16, ZeldaHarness::kReverb);
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 16;
  voice.words[W::ratio] = 0x1000;
  voice.words[W::restart] = 1;
  voice.set32(W::base, 0x1000);
  voice.set32(W::end, 80);
  voice.channel(0, 0x0D00, 0x7FFF, 0x7FFF);
  voice.channel(1, 0x0DC0, 0x7FFF, 0x7FFF);
  zelda.put_voice(0, voice);

  zelda.render(1, 16);
  // Output k is raw sample k - 3 (the history opens the working buffer) through the pass-through row:
  // (8000 * 32767) >> 15 = 7999, then the channel's 0x7FFF: (32767 * 7999) >> 16 = 3999.
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.left(k), k < 3 ? 0 : 3999) << k;
  zelda.render(1, 16);
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.left(k), k < 3 ? 3999 : 0) << k;
  EXPECT_EQ(zelda.voice_word(0, W::finished), 1);
  zelda.render(1, 16);
  // The delay line returns frame 0 after two frames and the eight-sample tail, filtered by
  // 0x7FFF (3999 -> 3998) and sent at 0x4000 (-> 1999).
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.left(k), k < 11 ? 0 : 1999) << k;
}

TEST(ZeldaRenderer, AfcDecodesWithScaleAndCoefficients) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kPlain, false, false};
  // AFC coefficient pair 1 = (0x0800, 0): each sample adds the previous one.
  machine.put_words(ZeldaHarness::kAfcCoefs, {0, 0, 0x0800, 0});
  zelda.configure(16);
  // Block 0: header 0xB1 (scale 2048, pair 1), nibbles +1 then zeros; block 1: header 0x00, zeros.
  const u8 blocks[18] = {0xB1, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(blocks), std::end(blocks), machine.aram.get() + 0x2000);
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 9;
  voice.words[W::ratio] = 0x1000;
  voice.words[W::restart] = 1;
  voice.set32(W::base, 0x2000);
  voice.set32(W::end, 20);  // not looping: 20 samples, then silence
  voice.channel(0, 0x0D00, 0x7FFF, 0x7FFF);
  zelda.put_voice(0, voice);
  zelda.render(1, 16);
  // Sample 0 = (2048 * 2048) >> 11 = 2048, and the predictor holds it through block 0: (0x0800 * 2048) >> 11.
  // Block 1 (pair 0, zero values) decodes to zeros, and after the 20 valid samples the rest is silence.
  const s16 through = static_cast<s16>((32767 * ((2048 * 32767) >> 15)) >> 16);
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.left(k), (k >= 3 && k < 19) ? through : 0) << k;
  EXPECT_EQ(zelda.voice_word(0, W::finished), 1);
}

// One second of a looping AFC sine in each protocol.
class ZeldaSound : public ::testing::TestWithParam<u32> {};

TEST_P(ZeldaSound, LoopingAfcPlaysASecondAtPitchAndLevelWithoutClicks) {
  const u32 selector = GetParam();
  const bool light = selector == kLight;
  DspMachine machine{false};
  ZeldaHarness zelda{machine, selector, light, selector == kWiiDac, selector == kFrameSync};
  zelda.configure(16);
  // 4-bit AFC with no prediction and scale 2048: each nibble n plays as n * 2048.
  const int count = 64 * 14;
  const auto samples = sine(500, 32000, count, 7 * 2048);
  std::vector<u8> data;
  for (int b = 0; b < count / 16; ++b) {
    data.push_back(0xBF);  // scale 2048, coefficient pair 15 (zero)
    for (int i = 0; i < 16; i += 2) {
      const auto nibble = [&](int n) { return static_cast<u8>(std::lround(samples[16 * b + n] / 2048.0) & 0xF); };
      data.push_back(static_cast<u8>(nibble(i) << 4 | nibble(i + 1)));
    }
  }
  std::copy(data.begin(), data.end(), machine.aram.get() + 0x4000);
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 9;
  voice.words[W::looping] = 1;
  voice.words[W::ratio] = 0x1000;
  voice.words[W::restart] = 1;
  voice.set32(W::base, 0x4000);
  voice.set32(W::end, count);
  voice.channel(0, 0x0D00, 0x7FFF, 0x7FFF);
  voice.channel(1, 0x0D60, 0x4000, 0x4000);
  zelda.put_voice(0, voice);

  std::vector<s16> left, right;
  for (int frame = 0; frame < 400; ++frame) {
    zelda.render(1, 16);
    for (int k = 0; k < 80; ++k) {
      left.push_back(zelda.left(k));
      right.push_back(zelda.right(k));
    }
  }
  EXPECT_NEAR(crossing_frequency(left, 32000), 500, 0.5);
  // Full volume on the channel halves the level ((v >> 16) scaling), the right channel half again.
  const double expected = 7 * 2048 / std::sqrt(2.0) / 2 / 32768;
  EXPECT_NEAR(sox_stat(left, 32000).rms, expected, 0.01);
  EXPECT_NEAR(sox_stat(right, 32000).rms, expected / 2, 0.005);
  EXPECT_LE(largest_step({left.begin() + 4, left.end()}), sine_step_bound(7 * 1024, 500, 32000) * 1.2 + 600);
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, ZeldaSound, ::testing::Values(kPlain, kLight, kWiiDac, kFrameSync));

}  // namespace

namespace {

using namespace dsp_test;

TEST(ZeldaRenderer, PositionalMixingAtFullLeftFrontFeedsOnlyTheLeftBuffers) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, 0x86840740, false, false};
  // Sine table: entry 0x7F full scale, entry 0 silent.
  machine.put16(ZeldaHarness::kTables + 1024 + 2 * 0x7F, 0x7FFF);
  machine.put16(ZeldaHarness::kTables + 1024, 0);
  zelda.configure(16);
  for (int i = 0; i < 80; ++i) sablon::store_be16(machine.aram.get() + 0x1000 + 2 * i, 8000);
  ZeldaVoice voice;
  voice.words[ZeldaWords::active] = 1;
  voice.words[ZeldaWords::source] = 16;
  voice.words[ZeldaWords::ratio] = 0x1000;
  voice.words[ZeldaWords::restart] = 1;
  voice.set32(ZeldaWords::base, 0x1000);
  voice.set32(ZeldaWords::end, 80);
  voice.words[ZeldaWords::pan_mode] = 1;
  voice.words[ZeldaWords::pan_position] = 0x0000;
  voice.words[ZeldaWords::pan_current] = 0x7FFF;
  voice.words[ZeldaWords::pan_target] = 0x7FFF;
  zelda.put_voice(0, voice);
  zelda.render(1, 16);
  // q0 = (32767 * 32767) >> 16 = 16383; volume = (16383 * 32767) >> 16 = 8191; (8191 * 7999) >> 16 = 999.
  for (int k = 0; k < 80; ++k) {
    ASSERT_EQ(zelda.left(k), k < 3 ? 0 : 999) << k;
    ASSERT_EQ(zelda.right(k), 0) << k;
  }
}

TEST(ZeldaRenderer, ChannelVolumesRampToTheirTargetAndReleaseHalves) {
  for (const bool release : {false, true}) {
    DspMachine machine{false};
    ZeldaHarness zelda{machine, 0x86840740, false, false};
    zelda.configure(16);
    ZeldaVoice voice;
    voice.words[ZeldaWords::active] = 1;
    voice.words[ZeldaWords::hold_last] = 1;  // a constant input of last_sample
    voice.words[ZeldaWords::last_sample] = 0x4000;
    voice.words[ZeldaWords::release] = release ? 1 : 0;
    voice.channel(0, 0x0D00, 0x4000, 0x2000);
    zelda.put_voice(0, voice);
    zelda.render(1, 16);
    // step = -(0x2000 * 65536) / 80 = -6710886; the gain falls from 0.25 and ends at 0x2000.
    EXPECT_EQ(zelda.voice_word(0, ZeldaWords::channels + 2), 0x2000);
    EXPECT_EQ(zelda.left(0), (0x4000 * 0x4000) >> 16);
    s32 volume = 0x4000 * 65536;
    for (int k = 0; k < 79; ++k) volume -= 6710886;
    EXPECT_EQ(zelda.left(79), static_cast<s16>(((volume >> 16) * 0x4000) >> 16));
  }
}

}  // namespace
