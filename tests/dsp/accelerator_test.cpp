/*
 * Exercises the sample decoder through a subclass that serves memory from a vector and counts the
 * end hooks. The tests set registers, read samples, and check the decoded value, the history pair
 * that feeds the next prediction and where the address goes. ADPCM addresses count nibbles in
 * frames of 16, two of them header, while 16-bit PCM addresses count words. After the end hook,
 * reads stay stopped until the second history value is written.
 */
#include "dsp/accelerator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Addresses wrap at the vector's size, so memory must not be empty. Assign memory before calling
// ShareMemory, since a view of the old contents would go stale.
class MemoryAccelerator final : public DSP::Accelerator {
 public:
  std::vector<u8> memory = std::vector<u8>(256, 0);
  int sample_ends = 0;
  bool loops = false;
  // Offers the memory as a direct view, which batched reads use.
  void ShareMemory() { SetDirectMemory(memory, 0); }
  int raw_read_ends = 0;
  int raw_writes = 0;

 protected:
  void OnRawReadEndException() override { ++raw_read_ends; }
  void OnRawWriteEndException() override { ++raw_writes; }
  void OnSampleReadEndException() override {
    ++sample_ends;
    // The value stays the same; the write itself is what lets reads go on after an end.
    if (loops) SetYn2(GetYn2());
  }
  u8 ReadMemory(u32 address) override { return memory[address % memory.size()]; }
  void WriteMemory(u32 address, u8 value) override { memory[address % memory.size()] = value; }
};

constexpr u16 kAdpcm = 0x0000;
constexpr u16 kPcm8 = 0x0019;   // 8-bit, PCM, gain shift 0
constexpr u16 kPcm16 = 0x000A;  // 16-bit, PCM, gain shift 11

// Fills the first pair, which predictor 0 selects, and leaves the rest zero.
DSP::Accelerator::Coefficients coefficients(s16 c1, s16 c2) {
  DSP::Accelerator::Coefficients table{};
  table[0] = c1;
  table[1] = c2;
  return table;
}

// The nibble is signed and scaled by a power of two: 0xF is -1, and -1 * 2^11 = -2048, while 7 *
// 2^2 = 28. The prediction from the history is added before clamping.
TEST(DspAccelerator, DecodesAdpcmNibblesWithScaleAndHistory) {
  struct Case {
    s16 yn1, yn2, c1, c2;
    u8 nibble, scale;
    s16 expected;
  } cases[] = {
      {0, 0, 0, 0, 0x8, 0, -8},
      {0, 0, 0, 0, 0xF, 11, -2048},
      {0, 0, 0, 0, 0x7, 2, 28},
      {1000, 0, 2048, 0, 0x0, 0, 1000},              // (1000 * 2048 + 1024) >> 11
      {30000, 30000, 2048, 2048, 0x7, 0, 32767},     // clamped high
      {-30000, -30000, 2048, 2048, 0x8, 0, -32767},  // clamped at -32767, not -32768
      // 2^30 + 2^30 + 1024 wraps in the 32-bit sum to -2^31 + 1024, which shifts to -2^20.
      {-32768, -32768, -32768, -32768, 0x0, 0, -32767},
      {-32768, -32768, -32768, -32768, 0x7, 15, -32767},
  };
  // Single reads and batched reads from a direct view of memory follow the same rule.
  for (const bool batched : {false, true}) {
    for (const auto& c : cases) {
      MemoryAccelerator acc;
      acc.memory[1] = static_cast<u8>(c.nibble << 4);  // nibble address 2: high nibble of byte 1
      if (batched) acc.ShareMemory();
      acc.SetSampleFormat(kAdpcm);
      acc.SetStartAddress(0);
      acc.SetEndAddress(0x7F);
      acc.SetCurrentAddress(2);
      acc.SetYn1(c.yn1);
      acc.SetYn2(c.yn2);
      acc.SetPredScale(c.scale);
      const auto table = coefficients(c.c1, c.c2);
      s16 sample = 0;
      if (batched) {
        acc.ReadSamples(table.data(), &sample, 1);
      } else {
        sample = acc.ReadSample(table.data());
      }
      EXPECT_EQ(sample, c.expected) << int(c.nibble) << " scale " << int(c.scale) << (batched ? " batched" : "");
      // The clamped result becomes the newest history and the former newest moves back one place.
      EXPECT_EQ(acc.GetYn1(), c.expected);
      EXPECT_EQ(acc.GetYn2(), c.yn1);
      EXPECT_EQ(acc.GetCurrentAddress(), 3u);
    }
  }
}

TEST(DspAccelerator, LoadsTheNextFrameHeaderAfterTheFourteenthSample) {
  MemoryAccelerator acc;
  acc.memory[8] = 0x3A;  // next frame's header: predictor 3, scale 10
  acc.SetSampleFormat(kAdpcm);
  acc.SetEndAddress(0x7F);
  // 0x0F is the last nibble of the first frame. The step to 0x10 meets the header in byte 8, which
  // is loaded, and the address skips its two nibbles to 0x12.
  acc.SetCurrentAddress(0x0F);
  const auto table = coefficients(0, 0);
  acc.ReadSample(table.data());
  EXPECT_EQ(acc.GetCurrentAddress(), 0x12u);
  EXPECT_EQ(acc.GetPredScale(), 0x3A);
}

TEST(DspAccelerator, EndsTheBufferAfterTheSampleAtTheEndAddress) {
  MemoryAccelerator acc;
  acc.memory = {0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08};
  acc.SetSampleFormat(kPcm16);
  // Unity gain, as 0x0800 >> 11 is 1, so samples come out as stored.
  acc.SetGain(0x0800);
  // Word 1 holds 6 and word 2 holds 7.
  acc.SetStartAddress(1);
  acc.SetEndAddress(2);
  acc.SetCurrentAddress(1);
  const auto table = coefficients(0, 0);
  EXPECT_EQ(acc.ReadSample(table.data()), 6);
  EXPECT_EQ(acc.sample_ends, 0);
  EXPECT_EQ(acc.ReadSample(table.data()), 7);
  EXPECT_EQ(acc.sample_ends, 1);
  EXPECT_TRUE(acc.ReadsStopped());
  // The address is already back at the start while reads are stopped, so resuming gives word 1
  // again.
  EXPECT_EQ(acc.GetCurrentAddress(), 1u);
  EXPECT_EQ(acc.ReadSample(table.data()), 0);  // stopped until the history is set again
  acc.SetYn2(acc.GetYn2());
  EXPECT_EQ(acc.ReadSample(table.data()), 6);
}

TEST(DspAccelerator, WrapsAdpcmAtAFrameHeaderEnd) {
  // An end address on a header nibble (low bits 0) wraps to the loop start + 1 without the end hook.
  MemoryAccelerator acc;
  acc.SetSampleFormat(kAdpcm);
  acc.SetStartAddress(0x40);
  acc.SetEndAddress(0x20);
  // The last nibble before the end address, so a single read reaches 0x20.
  acc.SetCurrentAddress(0x1F);
  const auto table = coefficients(0, 0);
  acc.ReadSample(table.data());
  EXPECT_EQ(acc.GetCurrentAddress(), 0x41u);
  EXPECT_EQ(acc.sample_ends, 0);
}

TEST(DspAccelerator, ScalesPcmByGainAndShift) {
  MemoryAccelerator acc;
  acc.memory[0] = 0x12;
  acc.memory[1] = 0x34;
  acc.SetSampleFormat(kPcm16);
  acc.SetGain(0x0800);
  acc.SetEndAddress(0x7F);
  const auto zero = coefficients(0, 0);
  EXPECT_EQ(acc.ReadSample(zero.data()), 0x1234);

  MemoryAccelerator bytes;
  bytes.memory[0] = 0x80;
  bytes.SetSampleFormat(0x0009);  // 8-bit PCM, gain shift 11
  bytes.SetGain(0x0800);
  bytes.SetEndAddress(0x7F);
  // 128 and not -128, since the byte counts as unsigned.
  EXPECT_EQ(bytes.ReadSample(zero.data()), 128);

  // 8-bit with gain shift 0 and gain 0x100 scales a byte to 16 bits: 0x80 becomes -32768.
  MemoryAccelerator scaled;
  scaled.memory[0] = 0x80;
  scaled.SetSampleFormat(kPcm8);
  scaled.SetGain(0x0100);
  scaled.SetEndAddress(0x7F);
  // 128 * 256 = 32768 does not fit in 16 bits and wraps, where ADPCM would clamp.
  EXPECT_EQ(scaled.ReadSample(zero.data()), -32768);
}

// Each term is shifted before the sum, which loses its own fraction. One shift of the whole sum
// would give 9216 >> 11 = 4 instead of 3.
TEST(DspAccelerator, PcmAddsHistoryTermsShiftedOneByOne) {
  MemoryAccelerator acc;
  acc.memory[0] = 0x00;
  acc.memory[1] = 0x01;
  acc.SetSampleFormat(kPcm16);
  acc.SetGain(0x0400);
  acc.SetEndAddress(0x7F);
  acc.SetYn1(3);
  acc.SetYn2(5);
  const auto table = coefficients(0x0400, 0x0400);
  // (5 * 1024) >> 11 = 2, (3 * 1024) >> 11 = 1, (1 * 1024) >> 11 = 0.
  EXPECT_EQ(acc.ReadSample(table.data()), 3);
}

TEST(DspAccelerator, InputRegisterHoldsOrAdvancesTheAddress) {
  const auto zero = coefficients(0, 0);
  // Memory stays zero, so 0x0100 has to come from the input register. The formats differ in the
  // bit 0x0008, which decides whether the address moves.
  for (const auto& [format, advance] : {std::pair<u16, u32>{0x0006, 0}, {0x000E, 1}}) {
    MemoryAccelerator acc;
    acc.SetSampleFormat(format);
    acc.SetInput(0x0100);
    acc.SetGain(0x0800);
    acc.SetEndAddress(0x7F);
    acc.SetCurrentAddress(4);
    EXPECT_EQ(acc.ReadSample(zero.data()), 0x0100) << format;
    EXPECT_EQ(acc.GetCurrentAddress(), 4 + advance) << format;
  }
}

TEST(DspAccelerator, ReadsAndWritesRawWords) {
  MemoryAccelerator acc;
  acc.memory[4] = 0xAB;
  acc.memory[5] = 0xCD;
  acc.SetSampleFormat(kPcm16);
  acc.SetStartAddress(0);
  acc.SetEndAddress(2);
  // Word 2 is bytes 4 and 5, high byte first. It is also the end address, so the read calls the
  // hook and returns to the start.
  acc.SetCurrentAddress(2);
  EXPECT_EQ(acc.ReadRaw(), 0xABCD);
  EXPECT_EQ(acc.raw_read_ends, 1);
  EXPECT_EQ(acc.GetCurrentAddress(), 0u);

  acc.SetCurrentAddress(3);  // no write-direction bit: refused
  acc.WriteRaw(0x1234);
  EXPECT_EQ(acc.memory[6], 0);
  EXPECT_EQ(acc.GetCurrentAddress(), 3u);
  EXPECT_EQ(acc.raw_writes, 0);

  // The top bit permits writing and survives the step to the next word.
  acc.SetCurrentAddress(0x80000003);
  acc.WriteRaw(0x1234);
  EXPECT_EQ(acc.memory[6], 0x12);
  EXPECT_EQ(acc.memory[7], 0x34);
  EXPECT_EQ(acc.GetCurrentAddress(), 0x80000004u);
  EXPECT_EQ(acc.raw_writes, 1);
}

TEST(DspAccelerator, BatchedAdpcmReadsMatchSingleReadsThroughHeadersAndLoops) {
  std::vector<u8> data(4096);
  u32 seed = 12345;
  for (std::size_t i = 0; i < data.size(); ++i) {
    seed = seed * 1664525 + 1013904223;
    // Every eighth byte is a header. The mask keeps its predictor within 0 to 7, matching the
    // eight coefficient pairs in the table.
    data[i] = (i % 8 == 0) ? static_cast<u8>((seed >> 24) & 0x7F) : static_cast<u8>(seed >> 24);
  }
  DSP::Accelerator::Coefficients table{};
  for (int i = 0; i < 16; ++i) table[i] = static_cast<s16>(i % 2 ? -900 - 40 * i : 2500 + 100 * i);
  // End addresses in the middle of a frame and on both header positions.
  for (const u32 end : {0x1F37u, 0x1F40u, 0x1F41u}) {
    MemoryAccelerator single, batched;
    for (auto* acc : {&single, &batched}) {
      acc->memory = data;
      // Without this, both would return zeros after the first end and the comparison would prove
      // little.
      acc->loops = true;
      acc->SetSampleFormat(0);
      acc->SetStartAddress(0x1D02);
      acc->SetEndAddress(end);
      acc->SetCurrentAddress(0x1E02);
      // Reading starts just past a frame header, so that byte is loaded by hand: 0x1E02 / 2 - 1 =
      // 0xF00.
      acc->SetPredScale(data[0x1E02 / 2 - 1]);
    }
    // The other accelerator gets no view and reads through ReadMemory.
    batched.ShareMemory();
    std::vector<s16> expected(3000), got(3000);
    for (auto& sample : expected) sample = single.ReadSample(table.data());
    // 97 is no multiple of 14, so batches begin at different places in a frame. The last one has
    // 3000 - 30 * 97 = 90 samples.
    for (std::size_t i = 0; i < got.size(); i += 97) {
      batched.ReadSamples(table.data(), got.data() + i, std::min<std::size_t>(97, got.size() - i));
    }
    EXPECT_EQ(got, expected) << std::hex << end;
    EXPECT_EQ(batched.GetCurrentAddress(), single.GetCurrentAddress());
    EXPECT_EQ(batched.sample_ends, single.sample_ends);
    if (end == 0x1F37) {
      // The first pass takes 272 samples and each loop from 0x1D02 takes 496, so 3000 samples
      // reach this end six times.
      EXPECT_GT(single.sample_ends, 3);  // the header ends wrap without the hook
    }
  }
}

TEST(DspAccelerator, SnapshotKeepsRegistersButNotGainOrInput) {
  MemoryAccelerator acc;
  acc.SetStartAddress(0x10);
  acc.SetEndAddress(0x20);
  acc.SetCurrentAddress(0x80000015);
  acc.SetSampleFormat(kPcm16);
  acc.SetYn1(-5);
  acc.SetYn2(7);
  acc.SetPredScale(0x35);
  // Any value but 0 would do, so that the 0 in the copy shows the gain was not carried over.
  acc.SetGain(99);
  std::vector<u8> block(64);
  auto writer = PointerWrap::writer(block);
  acc.DoState(writer);
  // 12 + 8 + 1 = 21 bytes.
  EXPECT_EQ(writer.position(), 4u * 3 + 2 * 4 + 1);

  MemoryAccelerator copy;
  // Limited to the bytes written and not the whole block of 64, so loading has to manage with what
  // saving produced.
  auto reader = PointerWrap::reader(std::span<const u8>{block.data(), writer.position()});
  copy.DoState(reader);
  EXPECT_TRUE(reader.IsReadMode());
  EXPECT_EQ(copy.GetStartAddress(), 0x10u);
  EXPECT_EQ(copy.GetCurrentAddress(), 0x80000015u);
  EXPECT_EQ(copy.GetYn1(), -5);
  EXPECT_EQ(copy.GetPredScale(), 0x35);
  EXPECT_EQ(copy.GetGain(), 0);
}

}  // namespace
