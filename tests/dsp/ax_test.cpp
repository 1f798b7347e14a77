/*
 * Plays hand-worked voices through the GameCube AX microcode and compares guest memory with values
 * computed by hand. Each test that needs the microcode builds its own DspMachine, so nothing
 * carries over between tests, while volumes, positions and chained lists do carry over between the
 * lists of one test. Samples go into ARAM and blocks or setup words into guest memory; run_list
 * then sends the list, checks for the done mail and sends the continue mail. A frame is 160 stereo
 * samples in 640 bytes, right before left, so channel 1 is the left one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ax_harness.hpp"
#include "dsp/hle/ax_voice.hpp"

namespace {

using namespace dsp_test;
using DSP::HLE::kGameCubeVoice;

// These selectors are handed to boot through AxHarness. The second picks the variant whose blocks
// are four words shorter and whose mixer control is read differently.
constexpr u32 kAx = 0x3389A79E;
constexpr u32 kAxOldLayout = 0x4E8A8B21;
constexpr u32 kSamplesAt = 0x2000;  // ARAM word address of PCM data

// Samples are stored big-endian. The address counts 16-bit words, so it is doubled for the byte
// offset: word 0x2000 starts at byte 0x4000. Nothing checks the range, so the caller keeps the
// samples inside ARAM.
void put_pcm(DspMachine& machine, u32 word_address, const std::vector<s16>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sablon::store_be16(machine.aram.get() + 2 * (word_address + i), static_cast<u16>(samples[i]));
  }
}

// Returns a copy, so a later list may overwrite the guest buffer without changing the frame
// already taken. Four bytes hold one stereo sample: 160 of them make 640 bytes.
std::vector<u8> output_frame(DspMachine& machine, u32 address, u32 frames = 160) {
  return {machine.guest(address), machine.guest(address) + frames * 4};
}

TEST(AxMicrocode, AHandWorkedPcmVoiceReachesTheLeftAndHalfTheRight) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  std::vector<s16> samples(200);
  // The ramp runs from -6900 to 13000 and crosses zero at index 69, so both signs are mixed. All
  // values are even, so halving them for the right channel loses nothing.
  for (int i = 0; i < 200; ++i) samples[i] = static_cast<s16>(100 * (i + 1) - 7000);
  put_pcm(machine, kSamplesAt, samples);
  Block block{kGameCubeVoice};
  // The end address is inclusive: 200 samples end at start + 199. The resampler value 2 set by
  // pcm16 gives output sample k from input sample k, without the lag of the linear one.
  block.pcm16(kSamplesAt, kSamplesAt + 199, false);
  block.words[6] = 0x0001 | 0x0002;  // main left, main right
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  // A volume of 0x8000 is unity, so 0x4000 halves: sample 0 gives -6900 on the left and -3450 on
  // the right.
  block.volume(DSP::HLE::kMainRight, 0x4000);
  ax.put_block(AxHarness::kBlocks, block);

  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
  const auto frames = output_frame(machine, AxHarness::kOutput);
  const auto right = channel(frames, 0), left = channel(frames, 1);
  for (int k = 0; k < 160; ++k) {
    ASSERT_EQ(left[k], samples[k]) << k;
    ASSERT_EQ(right[k], samples[k] >> 1) << k;
  }
  const Block after = ax.get_block(AxHarness::kBlocks, kGameCubeVoice);
  // The microcode writes its progress back into the guest block, and the next frame starts from
  // there. The address names the next sample to play, while the tail keeps the last one mixed,
  // here 100 * 160 - 7000 = 9000.
  EXPECT_EQ(after.get32(kGameCubeVoice.current_address), kSamplesAt + 160);
  EXPECT_EQ(static_cast<s16>(after.tail(DSP::HLE::kMainLeft)), samples[159]);
  EXPECT_EQ(after.words[kGameCubeVoice.active], 1);

  // The next frame plays the last 40 samples, then the voice stops itself and is silent.
  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput + 640));
  // The second frame is written right behind the first. The block is not put again in between, so
  // these samples depend on the position that the first run wrote back.
  const auto next = channel(output_frame(machine, AxHarness::kOutput + 640), 1);
  for (int k = 0; k < 40; ++k) ASSERT_EQ(next[k], samples[160 + k]) << k;
  for (int k = 40; k < 160; ++k) ASSERT_EQ(next[k], 0) << k;
  EXPECT_EQ(ax.get_block(AxHarness::kBlocks, kGameCubeVoice).words[kGameCubeVoice.active], 0);
}

TEST(AxMicrocode, LinearResamplingAtUnityLagsThreeSamples) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  std::vector<s16> samples(400);
  for (int i = 0; i < 400; ++i) samples[i] = static_cast<s16>(i * 37 - 5000);
  put_pcm(machine, kSamplesAt, samples);
  Block block{kGameCubeVoice};
  block.pcm16(kSamplesAt, kSamplesAt + 399, false);
  // This must follow pcm16, which stores 2 in the same word. With 1, the voice is interpolated
  // even at a ratio of 1.0.
  block.words[kGameCubeVoice.resampler] = 1;
  block.words[6] = 0x0001;
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  ax.put_block(AxHarness::kBlocks, block);
  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
  const auto left = channel(output_frame(machine, AxHarness::kOutput), 1);
  // The first three outputs come from the empty history, then output 3 is samples[0], which is
  // -5000.
  for (int k = 0; k < 160; ++k) ASSERT_EQ(left[k], k < 3 ? 0 : samples[k - 3]) << k;
}

TEST(AxMicrocode, OutputClampsAndPutsRightFirst) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  // Setup: main left starts at 40000 rising by 0, main right at -40000.
  std::vector<u16> setup(27, 0);
  // Each buffer takes three setup words: the high and low half of a 32-bit start value, then the
  // change per sample. Main left uses words 0 to 2 and main right words 3 to 5. 40000 fits the low
  // half, so the high half is 0.
  setup[0] = 0;
  setup[1] = 40000;
  // The cast keeps the two's complement bits, 0xFFFF63C0, so the high half carries the sign.
  // Storing the low half alone would read back as +25536.
  const u32 minus = static_cast<u32>(-40000);
  setup[3] = static_cast<u16>(minus >> 16);
  setup[4] = static_cast<u16>(minus);
  machine.put_words(AxHarness::kSetup, setup);
  // No block list is named or mixed, so the output comes from the setup values alone.
  ax.run_list(CommandList{}
                  .op(0)
                  .address(AxHarness::kSetup)
                  .op(14)
                  .address(AxHarness::kSurround)
                  .address(AxHarness::kOutput)
                  .op(15));
  EXPECT_EQ(machine.gets16(AxHarness::kOutput), -32768);
  EXPECT_EQ(machine.gets16(AxHarness::kOutput + 2), 32767);
  // The surround buffer goes out as 32-bit words: zero here.
  EXPECT_EQ(machine.get32(AxHarness::kSurround), 0u);
}

TEST(AxMicrocode, ListsThatAreTooLongRunNothingButReportDone) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  CapturedOutput output;
  // A valid list first, so that a refused one would otherwise run it again.
  std::vector<u16> setup(27, 0);
  setup[1] = 1234;
  machine.put_words(AxHarness::kSetup, setup);
  ax.run_list(CommandList{}
                  .op(0)
                  .address(AxHarness::kSetup)
                  .op(14)
                  .address(AxHarness::kSurround)
                  .address(AxHarness::kOutput)
                  .op(15));
  EXPECT_EQ(machine.gets16(AxHarness::kOutput + 2), 1234);
  // Clears the sample that the valid list left behind. Otherwise a stale 1234 could not be told
  // from a list that ran again.
  machine.put16(AxHarness::kOutput + 2, 0);

  // The low half of the first mail is the length in words. The mails are sent by hand because
  // run_list takes the length from the words it writes and sends the continue mail itself.
  machine.mails({0xBABE0000 | 512, AxHarness::kList + 0x100});
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10002u});
  EXPECT_TRUE(output.contains("Command list at 00010100 is too large: size=512"));
  EXPECT_EQ(machine.gets16(AxHarness::kOutput + 2), 0);  // nothing ran
  // The refused list reported done like any other, so the microcode needs its continue mail before
  // it takes the next list.
  machine.mails({0xCDD10003});

  // 511 words are copied and run.
  CommandList long_list;
  // 510 words plus the end opcode make 511, the longest list accepted; 512 was refused above.
  for (int i = 0; i < 510; ++i) long_list.op(10);
  long_list.op(15);
  ax.run_list(long_list);
  EXPECT_FALSE(machine.failed());
}

// None of these lists ends in the ordinary way. run_list checks each time that the last mail is
// still the done mail, and because all four share one machine, each list also shows that the one
// before left the microcode able to go on.
TEST(AxMicrocode, ListsEndAtTheBufferAtUnknownOpcodesAndAfterTooManyChains) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  CapturedOutput output;
  // No end opcode at all: 511 words of opcode 12, ended by the buffer.
  CommandList open;
  for (int i = 0; i < 511; ++i) open.op(12);
  ax.run_list(open);
  // An opcode whose arguments would pass the end of the buffer ends the list too.
  CommandList cut;
  for (int i = 0; i < 510; ++i) cut.op(12);
  // Opcode 14 lands in word 510, the last of the 511, and its four address words have no room.
  cut.op(14);
  ax.run_list(cut);

  // The message prints the opcode in hexadecimal: 20 is 0014.
  ax.run_list(CommandList{}.op(20));
  EXPECT_TRUE(output.contains("Unknown command in AX command list: 0014"));

  // A list that loads itself again and again ends after the chain limit.
  ax.run_list(CommandList{}.op(13).address(AxHarness::kList).word(4).op(15));
  EXPECT_TRUE(output.contains("chains more than 1024 lists"));
  EXPECT_FALSE(machine.failed());
}

TEST(AxMicrocode, ChainedListsRestartAtWordZeroOfTheNewList) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  std::vector<u16> setup(27, 0);
  setup[1] = 777;
  machine.put_words(AxHarness::kSetup, setup);
  // The second list lies 0x200 bytes on, well clear of the 17 words of the first.
  const u32 second = AxHarness::kList + 0x200;
  machine.put_words(second, CommandList{}
                                .op(0)
                                .address(AxHarness::kSetup)
                                .op(14)
                                .address(AxHarness::kSurround)
                                .address(AxHarness::kOutput)
                                .op(15)
                                .words);
  // The leading commands push the chain command to word 12 and the word after it to 16. The new
  // list has 9 words, so reading on from word 16 would miss it and 777 would never reach the
  // output. The trailing opcode 20 is unknown and stands where the old list would continue.
  ax.run_list(CommandList{}
                  .op(8)
                  .word(1)
                  .word(2)
                  .word(3)
                  .word(4)
                  .word(5)
                  .word(6)
                  .word(7)
                  .word(8)
                  .word(9)
                  .word(10)
                  .op(11)
                  .op(13)
                  .address(second)
                  .word(9)
                  .op(20));
  EXPECT_EQ(machine.gets16(AxHarness::kOutput + 2), 777);
}

// The compressor keeps its position between lists, so the four runs at the end depend on their
// order.
TEST(AxMicrocode, CompressorAttacksAboveTheThresholdAndReleasesAfter) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  const u32 table = 0x30000;
  // Rows of 160 gains: row r holds the gain 0x8000 >> r... row 0 unity, row 3 one eighth.
  for (u32 row = 0; row < 16; ++row) {
    // A row is 160 gains of two bytes, hence the stride of 320. Every row has its own constant
    // gain, so the first output sample tells which row was used.
    for (u32 k = 0; k < 160; ++k)
      machine.put16(table + row * 320 + 2 * k, static_cast<u16>(0x8000u >> std::min(row, 15u)));
  }
  // Sets main left and main right to one constant level, compresses with threshold 1000 and
  // returns the first left sample.
  auto run = [&](u16 level) {
    std::vector<u16> setup(27, 0);
    setup[1] = level;
    setup[4] = level;
    machine.put_words(AxHarness::kSetup, setup);
    ax.run_list(CommandList{}
                    .op(0)
                    .address(AxHarness::kSetup)
                    .op(18)
                    .word(1000)
                    .word(3)
                    .address(table)
                    .op(14)
                    .address(AxHarness::kSurround)
                    .address(AxHarness::kOutput)
                    .op(15));
    return machine.gets16(AxHarness::kOutput + 2);
  };
  EXPECT_EQ(run(800), 800);        // quiet, position 0: untouched
  EXPECT_EQ(run(1001), 1001);      // loud: the attack row of position 0 (unity); position becomes 3
  // Row 3 holds 0x8000 >> 3, so 1001 becomes 1001 / 8 = 125 after rounding down.
  EXPECT_EQ(run(1001), 125);       // loud again: row 3
  // The position steps down from 3 to 2 and the release rows start at row 11, which gives row 13
  // and an output of 0. Taking row 2 by mistake would give 800 >> 2 = 200.
  EXPECT_EQ(run(800), 800 >> 13);  // quiet: release row 2 + 11
}

TEST(AxMicrocode, MixerControlOfTheOldLayoutSelectsWholeGroups) {
  using DSP::HLE::ConvertMixerControlGameCube;
  // The main pair, 0x5, is on in the old layout even with no control bit set.
  EXPECT_EQ(ConvertMixerControlGameCube(0x0000, true), 0x5u);
  // 0x15555 is the nine even bits from 0 to 16. The next case, with bits 0 and 4 set, lacks bits 4
  // and 16, and 0x0016 has bit 0 clear and adds nothing to the main pair.
  EXPECT_EQ(ConvertMixerControlGameCube(0x0007, true), 0x15555u);
  EXPECT_EQ(ConvertMixerControlGameCube(0x0011, true), 0x5545u);
  EXPECT_EQ(ConvertMixerControlGameCube(0x0016, true), 0x5u);
  EXPECT_EQ(ConvertMixerControlGameCube(0x0008, true), 0x5u | 0xAAAAAAu);
  // The same control word without the old-layout flag sets just the odd bits 1, 3 and 5, where the
  // old layout sets the odd bits up to 23.
  EXPECT_EQ(ConvertMixerControlGameCube(0x0008, false), 0x2Au);
  EXPECT_EQ(ConvertMixerControlGameCube(0xC000, false), 0u);
  // Bits 0, 6 and 11 are set in 0x0841, and each part of the expected value belongs to a different
  // group of channels.
  EXPECT_EQ(ConvertMixerControlGameCube(0x0841, false), 0x1u | 0x280u | 0xA000u);
}

TEST(AxMicrocode, UpdatesApplyPerMillisecondAndIgnoreBadIndicesAndExtraPairs) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  std::vector<s16> samples(400, 1000);
  put_pcm(machine, kSamplesAt, samples);
  Block block{kGameCubeVoice};
  block.pcm16(kSamplesAt, kSamplesAt + 399, false);
  block.words[6] = 0x0001;
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  // Words 34 to 38 count the update pairs for each of the five milliseconds of a frame. A
  // millisecond is 32 samples, so the third begins at sample 64.
  block.words[34 + 2] = 2;       // two updates before the third millisecond
  block.words[34 + 4] = 0xFFFF;  // the last millisecond takes the other 30 of the 32 pairs, and no more
  // Words 39 and 40 hold the guest address of the pairs.
  block.set32(39, AxHarness::kUpdates);
  ax.put_block(AxHarness::kBlocks, block);
  const u16 volume_word = 9;
  // A pair is a block word index and its new value. The index 0xFFFF lies outside the block and is
  // skipped, but still counts as one of the two pairs of the third millisecond; the other sets
  // 0x4000, and 1000 becomes 500.
  machine.put_words(AxHarness::kUpdates, {0xFFFF, 0x1234, volume_word, 0x4000, volume_word, 0x0000});
  // A pair takes 4 bytes, so the 33rd starts at byte 128. Had it been read, the volume would be
  // back at unity and sample 128 would be 1000.
  machine.put_words(AxHarness::kUpdates + 32 * 4, {volume_word, 0x8000});  // a 33rd pair
  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
  const auto left = channel(output_frame(machine, AxHarness::kOutput), 1);
  EXPECT_EQ(left[63], 1000);
  EXPECT_EQ(left[64], 500);  // the third millisecond plays at half volume
  EXPECT_EQ(left[127], 500);
  EXPECT_EQ(left[128], 0);  // the third pair silenced the fifth; the 33rd was not read
  EXPECT_EQ(left[159], 0);
}

// The list, the setup, the update pairs and the mixed-in downloads are only read: a host that refuses
// writes there must still get its frame.
TEST(AxMicrocode, ListSetupUpdatesAndDownloadsAreReadWithoutClaimingAWrite) {
  constexpr u32 kDownload = AxHarness::kUpdates + 0x800;
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  // The first range covers the list and the setup, the second the update pairs and the download.
  // The block at kBlocks stays writable because the microcode writes the voice's progress back
  // there.
  machine.read_only_ranges = {{AxHarness::kList, AxHarness::kBlocks},
                              {AxHarness::kUpdates, AxHarness::kUpdates + 0x1000}};
  put_pcm(machine, kSamplesAt, std::vector<s16>(200, 1000));
  Block block{kGameCubeVoice};
  block.pcm16(kSamplesAt, kSamplesAt + 199, false);
  block.words[6] = 0x0001;
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  block.words[34 + 1] = 1;  // one update before the second millisecond
  block.set32(39, AxHarness::kUpdates);
  ax.put_block(AxHarness::kBlocks, block);
  machine.put_words(AxHarness::kUpdates, {9, 0x4000});
  for (u32 k = 0; k < 160; ++k) machine.put32(kDownload + 4 * k, 7);  // main left of the download
  const auto list = CommandList{}
                        .op(0)
                        .address(AxHarness::kSetup)
                        .op(2)
                        .address(AxHarness::kBlocks)
                        .op(3)
                        .op(1)
                        .address(kDownload)
                        .word(0x8000)
                        .word(0)
                        .word(0)
                        .op(14)
                        .address(AxHarness::kSurround)
                        .address(AxHarness::kOutput)
                        .op(15);
  ax.run_list(list);
  EXPECT_FALSE(machine.failed());
  const auto left = channel(output_frame(machine, AxHarness::kOutput), 1);
  // Sample 31 is 1000 at unity plus 7 from the download. From sample 32 the update halves the
  // voice but not the download: 500 + 7 = 507.
  EXPECT_EQ(left[31], 1007);
  EXPECT_EQ(left[32], 507);
}

TEST(AxMicrocode, ACyclicBlockListEndsItsWalkAndTheListGoesOn) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  CapturedOutput output;
  Block block{kGameCubeVoice};
  // Words 0 and 1 link to the next block. The block is otherwise zero and so inactive, which
  // leaves the walk itself as the thing tested.
  block.set32(0, AxHarness::kBlocks);  // points at itself
  ax.put_block(AxHarness::kBlocks, block);
  std::vector<u16> setup(27, 0);
  setup[1] = 55;
  machine.put_words(AxHarness::kSetup, setup);
  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
  EXPECT_TRUE(output.contains("walks more than 4096 blocks"));
  // The setup value still reaches the output, so the commands after the abandoned walk have run.
  EXPECT_EQ(machine.gets16(AxHarness::kOutput + 2), 55);
}

TEST(AxMicrocode, OldLayoutBlocksLackTheFilterWords) {
  DspMachine machine{false};
  AxHarness ax{machine, kAxOldLayout};
  std::vector<s16> samples(400, 2000);
  put_pcm(machine, kSamplesAt, samples);
  Block block{kGameCubeVoice};
  block.pcm16(kSamplesAt, kSamplesAt + 399, false);
  block.words[6] = 0x0000;  // old layout: main left and right
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  block.volume(DSP::HLE::kMainRight, 0x8000);
  // Guest bytes 186-235 hold host words 97-121: put a marker where word 97 lands.
  std::vector<u16> guest(block.words.begin(), block.words.begin() + 93);
  guest.insert(guest.end(), block.words.begin() + 97, block.words.end());
  guest[93] = 0xBEEF;
  machine.put_words(AxHarness::kBlocks, guest);
  // Writing back the full host length would run four words past the shorter guest block and hit
  // this marker.
  machine.put16(AxHarness::kBlocks + 236, 0x5A5A);  // just past the block: never written
  ax.run_list(AxHarness::gamecube_frame(AxHarness::kOutput));
  EXPECT_EQ(machine.gets16(AxHarness::kOutput), 2000);
  EXPECT_EQ(machine.get16(AxHarness::kBlocks + 186), 0xBEEF);
  EXPECT_EQ(machine.get16(AxHarness::kBlocks + 236), 0x5A5A);
}

TEST(AxMicrocode, TaskMailsResumeContinueResetAndCorrectTheirPrefix) {
  DspMachine machine{false};
  AxHarness ax{machine, kAx};
  CapturedOutput output;
  // A mail that is no command list is reported and dropped; the list sent next is still accepted.
  machine.mails({0x12345678});
  EXPECT_TRUE(output.contains("expected command list: 12345678"));
  machine.mails({0xBABE0001, AxHarness::kList});
  machine.put16(AxHarness::kList, 15);
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10002u});
  // The low half, 0, selects the task, so the mail is handled as 0xCDD10000 and answered with
  // 0xDCD10001.
  machine.mails({0x00000000});  // corrected to the resume task
  EXPECT_TRUE(output.contains("Rendering task without prefix CDD1: 00000000"));
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10001u});
  // A task mail is expected after a finished list, so another one-word list has to run before the
  // reset can be sent.
  machine.mails({0xBABE0001, AxHarness::kList});
  machine.drain();
  machine.mails({0xCDD10002});
  EXPECT_EQ(machine.read_mail(), 0x8071FEEDu);
}

}  // namespace
