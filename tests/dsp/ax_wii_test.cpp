/*
 * Plays voices through several Wii AX variants, which differ in opcode numbering, block layout and
 * filters. A test fills a host block in one common word order, guest_block rearranges it for the
 * variant under test, and wii_frame builds a list with the matching opcodes. Samples lie in guest
 * memory rather than ARAM, and a frame is 96 stereo samples, three milliseconds in 384 bytes. Both
 * helpers must be given the selector the machine was booted with, or the words land in the wrong
 * places. The filter test compares the output with a separate model of the arithmetic.
 */
#include "dsp/hle/ax_wii.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "audio_tools.hpp"
#include "ax_harness.hpp"

namespace {

using namespace dsp_test;
using DSP::HLE::kWiiVoice;

constexpr u32 kNewLayout = 0x4CC52064;     // new numbering, new filters
constexpr u32 kOldLayout = 0x7699AF32;     // old numbering, per-block updates
constexpr u32 kMiddleLayout = 0xADBC06BD;  // new numbering, middle layout, output volume word
constexpr u32 kMiddleNoVolume = 0xD9C4BF34;
constexpr u32 kNoLayout = 0x2EA36CE6;
constexpr u32 kSamplesAt = 0x10200000;  // guest bytes in MEM2; PCM16 addresses are words

// The opcode numbers and the volume word depend on the selector alone, so these two predicates
// must agree with the variant for wii_frame to build a list it can parse.
bool old_numbering(u32 selector) { return selector == kOldLayout || selector == 0xFA450138; }
bool output_volume_word(u32 selector) { return !old_numbering(selector) && selector != kMiddleNoVolume; }

// Builds a list that loads the setup, plays the blocks at kBlocks and writes one frame. The old
// numbering mixes with a separate opcode 5, outputs with 12 and ends with 15; the new one outputs
// with 11 and ends with 14.
CommandList wii_frame(u32 selector, u32 output, u16 volume = 0x8000) {
  CommandList list;
  list.op(0).address(AxHarness::kSetup);
  if (old_numbering(selector)) {
    list.op(4).address(AxHarness::kBlocks).op(5).op(12);
  } else {
    list.op(4).address(AxHarness::kBlocks).op(11);
  }
  // The volume stands between the opcode and its addresses. Sent to a variant that has none, or
  // left out for one that expects it, it would shift both addresses by a word.
  if (output_volume_word(selector)) list.word(volume);
  list.address(AxHarness::kSurround).address(output);
  return list.op(old_numbering(selector) ? 15 : 14);
}

// The guest bytes of a host block under a layout.
std::vector<u16> guest_block(u32 selector, const Block& block) {
  // Words that no segment covers stay 0. The guest offset is in bytes and the host offset in
  // words, hence the halving. Each segment has to end within the 150 words.
  std::vector<u16> guest(150, 0);
  for (const auto& segment : DSP::HLE::AXWiiUCode::BlockLayout(selector)) {
    for (int i = 0; i < segment.words; ++i) guest[segment.guest_byte / 2 + i] = block.words[segment.host_word + i];
  }
  return guest;
}

void put_pcm(DspMachine& machine, u32 address, const std::vector<s16>& samples) {
  // Takes a byte address in guest memory, unlike the ARAM version for the GameCube tests, which
  // counts words.
  for (std::size_t i = 0; i < samples.size(); ++i) machine.put16(address + 2 * u32(i), static_cast<u16>(samples[i]));
}

Block pcm_voice(u32 count, bool loop) {
  Block block{kWiiVoice};
  // PCM16 addresses count words, so byte address 0x10200000 becomes 0x08100000. The end is
  // inclusive, hence count - 1.
  block.pcm16((kSamplesAt & 0x1FFFFFFF) / 2, (kSamplesAt & 0x1FFFFFFF) / 2 + count - 1, loop);
  return block;
}

// Copies 96 samples of four bytes. Right comes first in each pair, so channel 1 is the left one.
std::vector<s16> left_of(DspMachine& machine, u32 output, int frames = 96) {
  return channel({machine.guest(output), machine.guest(output) + frames * 4}, 1);
}

TEST(AxWiiMicrocode, EveryBlockLayoutPlaysAHandWorkedVoice) {
  for (const u32 selector : {kNewLayout, kOldLayout, kMiddleLayout, kMiddleNoVolume}) {
    DspMachine machine{true};
    AxHarness ax{machine, selector};
    std::vector<s16> samples(300);
    for (int i = 0; i < 300; ++i) samples[i] = static_cast<s16>(50 * i - 6000);
    put_pcm(machine, kSamplesAt, samples);
    Block block = pcm_voice(300, false);
    // The mixer control is 32 bits wide here, in words 6 and 7, with one bit each for main left
    // and main right.
    block.set32(6, 0x1 | 0x2);
    block.volume(DSP::HLE::kMainLeft, 0x8000);
    // 0x2000 is a quarter of unity. The shift rounds down: sample 1 is -5950 and gives -1488 on
    // the right.
    block.volume(DSP::HLE::kMainRight, 0x2000);
    machine.put_words(AxHarness::kBlocks, guest_block(selector, block));
    // The markers have to follow the block, whose 300 bytes cover offsets 202 to 211 and would
    // overwrite them with its own words.
    machine.put_words(AxHarness::kBlocks + 202, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555});

    const auto mails = ax.run_list(wii_frame(selector, AxHarness::kOutput));
    // The frame mail comes before the done mail, and both the order and the number of mails are
    // checked.
    EXPECT_EQ(mails, (std::vector<u32>{0xDCD10004u, 0xDCD10002u})) << std::hex << selector;
    const auto frames = std::vector<u8>{machine.guest(AxHarness::kOutput), machine.guest(AxHarness::kOutput) + 384};
    const auto left = channel(frames, 1), right = channel(frames, 0);
    for (int k = 0; k < 96; ++k) {
      ASSERT_EQ(left[k], samples[k]) << std::hex << selector << " " << k;
      ASSERT_EQ(right[k], samples[k] >> 2) << std::hex << selector << " " << k;
    }
    // Host words 66 and 67 hold the current address. It sits 10 bytes lower in the newer layouts,
    // which lack the five words, 53 to 57, that the old format uses for its update counts and
    // their address.
    const u32 current = (u32{machine.get16(AxHarness::kBlocks + 2 * 66 - (selector == kOldLayout ? 0 : 10))} << 16) |
                        machine.get16(AxHarness::kBlocks + 2 * 67 - (selector == kOldLayout ? 0 : 10));
    EXPECT_EQ(current, (kSamplesAt & 0x1FFFFFFF) / 2 + 96) << std::hex << selector;
    if (selector == kMiddleLayout || selector == kMiddleNoVolume) {
      // In the middle layouts these bytes do not belong to the block, so writing the voice back
      // must leave them as they were.
      EXPECT_EQ(machine.get16(AxHarness::kBlocks + 202), 0x1111);
      EXPECT_EQ(machine.get16(AxHarness::kBlocks + 210), 0x5555);
    }
  }
}

TEST(AxWiiMicrocode, OutputVolumeRampsFromTheLastFrame) {
  DspMachine machine{true};
  AxHarness ax{machine, kMiddleLayout};
  std::vector<u16> setup(60, 0);
  // No voice is played; the constant from the setup makes each output sample show the volume
  // applied to it.
  setup[1] = 10000;  // main left constant 10000
  machine.put_words(AxHarness::kSetup, setup);
  CommandList list = CommandList{}
                         .op(0)
                         .address(AxHarness::kSetup)
                         .op(11)
                         .word(0)
                         .address(AxHarness::kSurround)
                         .address(AxHarness::kOutput)
                         .op(14);
  // The first list fades from the initial unity volume to the 0 it asks for. Sample 0 is already
  // one step down: volume 32426 gives 9895.
  ax.run_list(list);
  const auto faded = left_of(machine, AxHarness::kOutput);
  // Ramp 0x8000 -> 0 over 96 samples: the volume after sample k is 32768 - (k + 1) * 341.33.
  for (int k = 0; k < 96; ++k) {
    const int volume = static_cast<int>(32768.0f - (k + 1) * (32768.0f / 96));
    // The tolerance of 1 allows for float rounding in the ramp.
    EXPECT_NEAR(faded[k], (10000 * volume) >> 15, 1) << k;
  }
  EXPECT_EQ(faded[95], 0);
  // The ramp starts from the volume the previous list ended with, so the same list now gives a
  // different result.
  ax.run_list(list);  // from 0 to 0: silent from the start
  EXPECT_EQ(left_of(machine, AxHarness::kOutput)[0], 0);

  u16 ramp[4];
  // The first entry is already one step past the start and the last is exactly the target: 100,
  // 200, 300, 400.
  DSP::HLE::GenerateVolumeRamp(ramp, 0, 400, 4);
  EXPECT_EQ(ramp[0], 100);
  EXPECT_EQ(ramp[3], 400);
}

TEST(AxWiiMicrocode, RemoteStreamsTakeEighteenSamplesAFrame) {
  DspMachine machine{true};
  AxHarness ax{machine, kNewLayout};
  std::vector<s16> samples(200, 3000);
  put_pcm(machine, kSamplesAt, samples);
  Block block = pcm_voice(200, false);
  // With the main mix off, the remote output can come from nothing but the remote flags and
  // volumes.
  block.set32(6, 0);  // no main mix at all
  block.words[DSP::HLE::wii_words::kRemoteOn] = 1;
  block.words[DSP::HLE::wii_words::kRemoteMixFlags] = 0x0002;  // remote 0 main, ramped
  block.words[DSP::HLE::wii_words::kRemoteVolumes] = 0x8000;
  // The delta sits in the word after the volume. 0xFFFF works as -1 because the sum wraps at 16
  // bits.
  block.words[DSP::HLE::wii_words::kRemoteVolumes + 1] = 0xFFFF;  // delta -1 per sample
  machine.put_words(AxHarness::kBlocks, guest_block(kNewLayout, block));
  // Each remote gets a 64-byte area; 18 mono samples of two bytes take 36 of them.
  const u32 remotes = 0x15000;
  ax.run_list(CommandList{}
                  .op(0)
                  .address(AxHarness::kSetup)
                  .op(4)
                  .address(AxHarness::kBlocks)
                  .op(13)
                  .address(remotes)
                  .address(remotes + 64)
                  .address(remotes + 128)
                  .address(remotes + 192)
                  .op(14));
  // Linear resampling of a constant from an empty history: 3000 once the ring is full.
  EXPECT_EQ(machine.gets16(remotes + 2 * 17), 3000 * (0x8000 - 17) >> 15);
  // Remote 1 has no mix flag set and stays silent.
  EXPECT_EQ(machine.gets16(remotes + 64), 0);
  const Block after = ax.get_block(AxHarness::kBlocks, kWiiVoice);
  // All 18 steps are written back, one more than the last sample used. The guest word lies five
  // below the host word because the new layout leaves out the update words ahead of it.
  EXPECT_EQ(machine.get16(AxHarness::kBlocks + 2 * (DSP::HLE::wii_words::kRemoteVolumes - 5)), 0x8000 - 18);
  (void)after;
}

TEST(AxWiiMicrocode, TheBiquadRunsOnlyForNewFilterVariants) {
  // Both variants get the same voice with the biquad switched on, and the middle layout must play
  // it unfiltered.
  for (const u32 selector : {kNewLayout, kMiddleLayout}) {
    DspMachine machine{true};
    AxHarness ax{machine, selector};
    std::vector<s16> samples(200, 8000);
    put_pcm(machine, kSamplesAt, samples);
    Block block = pcm_voice(200, false);
    block.set32(6, 0x1);
    block.volume(DSP::HLE::kMainLeft, 0x8000);
    // The remaining coefficients stay 0, so the output depends on the current sample alone and is
    // constant for constant input.
    block.words[DSP::HLE::wii_words::kBiquadOn] = 1;
    block.words[DSP::HLE::wii_words::kBiquadB0] = 0x2000;  // b0 = 0.5 in the filter's 2.14 scale ... halves
    machine.put_words(AxHarness::kBlocks, guest_block(selector, block));
    ax.run_list(wii_frame(selector, AxHarness::kOutput));
    const auto left = left_of(machine, AxHarness::kOutput);
    // s = 0x2000 * 8000; y = (4 s + 0x7FFF + bit 14 of s) >> 16 = 4000.
    EXPECT_EQ(left[10], selector == kNewLayout ? 4000 : 8000) << std::hex << selector;
  }
}

// The envelope, low-pass and biquad of a voice, one after the other as the data sheet lists them.
struct FilterModel {
  // The feedback coefficient is stored unsigned, as in the block, but used as a signed number. The
  // volume is the one at the start of the current frame, and the caller moves it on between
  // frames.
  u16 volume, delta, lpf_input, lpf_feedback;
  // The coefficients have 14 fraction bits, so 0x4000 is 1.0. The feedback terms a1 and a2 are
  // added, not subtracted.
  std::array<s32, 5> b;  // b0, b1, b2, a1, a2
  // These values are the filters' memory. They live on across frames, so one model must see every
  // sample once and in order.
  s32 lpf_y = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Here k is the sample's index within its frame, not within the whole run.
  s16 step(s16 x, int k) {
    const auto clamp16 = [](s64 v) { return static_cast<s32>(std::clamp<s64>(v, -32768, 32767)); };
    // The volume wraps at 16 bits before it is used. In the ramp case the second frame starts at
    // 48416 and rises by 291 per sample, so sample 59 is played at 65585 - 65536 = 49.
    const s32 enveloped = clamp16((s32{x} * static_cast<u16>(volume + k * delta)) >> 15);
    // The low-pass feeds back its own clamped output. The sum is cut to 32 bits before the shift,
    // which loses nothing with the test's coefficients: 32768 * (0x6000 + 0x2800) is about 1.14 *
    // 10^9, below 2^31.
    lpf_y = clamp16(
        static_cast<s32>(static_cast<u32>(enveloped * s64{lpf_input} + lpf_y * s64{static_cast<s16>(lpf_feedback)})) >>
        15);
    const s64 sum = s64{b[0]} * lpf_y + s64{b[1]} * x1 + s64{b[2]} * x2 + s64{b[3]} * y1 + s64{b[4]} * y2;
    // Rounds to the nearest integer, with halves going to the even one. A sum of 0x2000, or 0.5,
    // gives 0xFFFF >> 16 = 0, while 0x6000, or 1.5, gets the extra bit and gives 0x20000 >> 16 =
    // 2.
    const s32 y = clamp16((4 * sum + 0x7FFF + ((sum >> 14) & 1)) >> 16);
    // The older slot has to take the previous value before that is overwritten. The biquad's input
    // history holds low-pass outputs, not raw samples.
    x2 = x1;
    x1 = lpf_y;
    y2 = y1;
    y1 = y;
    return static_cast<s16>(y);
  }
};

TEST(AxWiiMicrocode, EnvelopeLowPassAndBiquadChainSampleForSampleAcrossFrames) {
  struct Envelope {
    u16 volume, delta;
  };
  // A ramp, a steady 1.0 (whose products never need the clamp) and a steady gain above 1.0 (which does).
  for (const Envelope envelope : {Envelope{0x5000, 0x0123}, Envelope{0x8000, 0}, Envelope{0xC000, 0}}) {
    DspMachine machine{true};
    AxHarness ax{machine, kNewLayout};
    std::vector<s16> samples(200);
    u32 seed = 99;
    for (s16& sample : samples) {
      // The seed is fixed and unsigned arithmetic wraps, so the noise is the same on every run.
      // The upper 16 bits become the sample.
      seed = seed * 1664525 + 1013904223;
      sample = static_cast<s16>(seed >> 16);  // full-scale noise, so that the clamps are reached
    }
    // Makes sure the most negative sample occurs. At volume 0x8000 it stays -32768 without a
    // clamp; at 0xC000 it becomes -49152 and is clamped.
    samples[5] = -32768;
    put_pcm(machine, kSamplesAt, samples);
    Block block = pcm_voice(200, false);
    block.set32(6, 0x1);
    block.volume(DSP::HLE::kMainLeft, 0x8000);
    FilterModel model{envelope.volume, envelope.delta, 0x6000, 0x2800, {0x3000, -0x1800, 0x0C00, 0x2000, -0x0E00}};
    // The block is filled from the model, so both sides start from the same parameters.
    block.words[kWiiVoice.envelope_volume] = model.volume;
    block.words[kWiiVoice.envelope_delta] = model.delta;
    block.words[kWiiVoice.lpf_on] = 1;
    block.words[kWiiVoice.lpf_input_coef] = model.lpf_input;
    block.words[kWiiVoice.lpf_feedback_coef] = model.lpf_feedback;
    block.words[DSP::HLE::wii_words::kBiquadOn] = 1;
    for (int i = 0; i < 5; ++i) block.words[DSP::HLE::wii_words::kBiquadB0 + i] = static_cast<u16>(model.b[i]);
    machine.put_words(AxHarness::kBlocks, guest_block(kNewLayout, block));
    // Two frames use 192 of the 200 samples. The block is not put again, so the second frame
    // matches only if volume and filter histories survived the write-back.
    for (int frame = 0; frame < 2; ++frame) {
      ax.run_list(wii_frame(kNewLayout, AxHarness::kOutput));
      const auto left = left_of(machine, AxHarness::kOutput);
      for (int k = 0; k < 96; ++k) {
        // Each call to step advances the model's history, so it must run exactly once per sample.
        ASSERT_EQ(left[k], model.step(samples[96 * frame + k], k))
            << "envelope " << std::hex << envelope.volume << " frame " << frame << " sample " << std::dec << k;
      }
      // Moves the envelope on by a whole frame, wrapping at 16 bits as the block word does.
      model.volume = static_cast<u16>(model.volume + 96 * model.delta);
    }
  }
}

TEST(AxWiiMicrocode, VariantsWithoutAKnownLayoutPlayNothingAndGoOn) {
  DspMachine machine{true};
  AxHarness ax{machine, kNoLayout};
  CapturedOutput output;
  std::vector<u16> setup(60, 0);
  setup[1] = 321;
  machine.put_words(AxHarness::kSetup, setup);
  ax.run_list(wii_frame(kNoLayout, AxHarness::kOutput));
  // The same list runs twice so that the count below can show the error is logged once per machine
  // and not once per list.
  ax.run_list(wii_frame(kNoLayout, AxHarness::kOutput));
  // The setup value still comes out, so the commands after the skipped blocks are carried out.
  EXPECT_EQ(left_of(machine, AxHarness::kOutput)[0], 321);
  int errors = 0;
  for (const auto& line : output.lines) errors += line.find("layout unknown") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

TEST(AxWiiMicrocode, OldFormatBlocksApplyUpdatesPerMillisecond) {
  DspMachine machine{true};
  AxHarness ax{machine, kOldLayout};
  std::vector<s16> samples(200, 1000);
  put_pcm(machine, kSamplesAt, samples);
  Block block = pcm_voice(200, false);
  block.set32(6, 0x1);
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  // Words 53 to 55 count the pairs for the three milliseconds of a frame, and words 56 and 57 hold
  // the address of the pairs.
  block.words[53 + 1] = 1;  // one update before the second millisecond
  block.set32(56, AxHarness::kUpdates);
  // Main left volume is block word 10 here, one higher than on the GameCube, as the mixer control
  // takes two words. A quarter of unity turns 1000 into 250 from sample 32 on.
  machine.put_words(AxHarness::kUpdates, {10, 0x2000});
  machine.put_words(AxHarness::kBlocks, guest_block(kOldLayout, block));
  ax.run_list(wii_frame(kOldLayout, AxHarness::kOutput));
  const auto left = left_of(machine, AxHarness::kOutput);
  EXPECT_EQ(left[31], 1000);
  EXPECT_EQ(left[32], 250);
}

TEST(AxWiiMicrocode, UpdatePairsAndTheSetupAreReadWithoutClaimingAWrite) {
  DspMachine machine{true};
  AxHarness ax{machine, kOldLayout};
  // The second range is 128 bytes, room for 32 pairs of four bytes. The block between the two
  // ranges must stay writable for the voice's progress.
  machine.read_only_ranges = {{AxHarness::kList, AxHarness::kBlocks}, {AxHarness::kUpdates, AxHarness::kUpdates + 128}};
  put_pcm(machine, kSamplesAt, std::vector<s16>(200, 1000));
  Block block = pcm_voice(200, false);
  block.set32(6, 0x1);
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  block.words[53 + 1] = 1;
  block.set32(56, AxHarness::kUpdates);
  machine.put_words(AxHarness::kUpdates, {10, 0x2000});
  machine.put_words(AxHarness::kBlocks, guest_block(kOldLayout, block));
  ax.run_list(wii_frame(kOldLayout, AxHarness::kOutput));
  EXPECT_FALSE(machine.failed());
  EXPECT_EQ(left_of(machine, AxHarness::kOutput)[32], 250);
}

TEST(AxWiiSound, LoopingAdpcmWithAuxAndCompressorForASecond) {
  DspMachine machine{true};
  AxHarness ax{machine, kNewLayout};
  // Seven periods of 64 samples are 448, exactly 32 ADPCM frames of 14 samples, so the loop ends
  // on a frame boundary.
  const int count = 64 * 7;
  const auto samples = sine(500, 32000, count, 9000);
  const double w = 2 * std::numbers::pi * 500 / 32000;
  // The last two samples serve as the history before sample 0, so the predictor runs across the
  // loop point without a jump.
  const auto data = encode_adpcm(samples, static_cast<s16>(std::lround(2 * std::cos(w) * 2048)), -2048,
                                 samples[count - 1], samples[count - 2]);
  const u32 base = 0x10300000;
  std::copy(data.bytes.begin(), data.bytes.end(), machine.guest(base));
  Block block{kWiiVoice};
  block.adpcm(data, base & 0x1FFFFFFF, true);
  block.set32(6, 0x1 | 0x2 | 0x10000);  // main left, main right, AUXA left
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  block.volume(DSP::HLE::kMainRight, 0x8000);
  block.volume(DSP::HLE::kAuxALeft, 0x8000);
  block.words[kWiiVoice.lpf_on] = 1;
  block.words[kWiiVoice.lpf_input_coef] = 0x7FFF;  // a filter that passes the signal
  machine.put_words(AxHarness::kBlocks, guest_block(kNewLayout, block));

  // AUXA goes out to the guest and comes back through the main bus at half volume (an echo-free send).
  const u32 aux_out = 0x16000, aux_in = 0x17000, table = 0x18000;
  // With every gain at unity the compressor cannot change the level, whichever row it picks.
  for (u32 k = 0; k < 2 * 96 * 14; ++k) machine.put16(table + 2 * k, 0x8000);  // unity gains
  std::vector<u8> out;
  // 333 frames of 96 samples make 31968, just under a second at 32 kHz.
  for (int frame = 0; frame < 333; ++frame) {
    // The guest returns last frame's AUXA left as its left input.
    std::vector<u8> returned(machine.guest(aux_out), machine.guest(aux_out) + 384);
    // The input area holds three channels of 96 32-bit words, 384 bytes each. Clearing them all
    // first leaves the left one as the only channel with sound.
    std::fill(machine.guest(aux_in), machine.guest(aux_in) + 3 * 384, 0);
    std::copy(returned.begin(), returned.end(), machine.guest(aux_in));
    ax.run_list(CommandList{}
                    .op(0)
                    .address(AxHarness::kSetup)
                    .op(4)
                    .address(AxHarness::kBlocks)
                    .op(5)
                    .word(0x4000)
                    .address(aux_out)
                    .address(aux_in)
                    .op(10)
                    .word(30000)
                    .word(2)
                    .address(table)
                    .op(11)
                    .word(0x8000)
                    .address(AxHarness::kSurround)
                    .address(AxHarness::kOutput)
                    .op(14));
    out.insert(out.end(), machine.guest(AxHarness::kOutput), machine.guest(AxHarness::kOutput) + 384);
  }
  const auto left = channel(out, 1), right = channel(out, 0);
  // The pitch and level are measured on the right channel because the returned send goes to the
  // left alone.
  EXPECT_NEAR(crossing_frequency(right, 32000), 500, 0.5);
  EXPECT_NEAR(sox_stat(right, 32000).rms, 9000 / std::sqrt(2.0) / 32768, 0.01);
  EXPECT_LE(largest_step({right.begin() + 4, right.end()}), sine_step_bound(9000, 500, 32000) * 1.05 + 8);
  // Left carries the voice plus its AUXA send one frame (96 samples, one and a half periods) later at half
  // volume: the send arrives inverted and leaves half the level.
  const double left_rms = sox_stat({left.begin() + 200, left.end()}, 32000).rms;
  EXPECT_NEAR(left_rms, sox_stat(right, 32000).rms / 2, 0.005);
}

}  // namespace
