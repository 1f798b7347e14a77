// The audio road: the DSP engine answers through the mailbox registers, ARAM DMA moves bytes both ways,
// the audio DMA streams 32-byte blocks at the chosen rate and asks for each next buffer by interrupt, and
// the audio interface's counter interrupts at its programmed count.
#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.hpp"
#include "runtime/reservation.hpp"

namespace sablon::machine {
namespace {

constexpr u32 kDsp = 0xCC005000;
constexpr u32 kAi = 0xCD006C00;

// Each callback appends to samples, so its size counts the delivered blocks at 32 bytes apiece,
// while rate keeps only the latest value.
class AudioTest : public testing::MachineFixture {
 protected:
  AudioTest() {
    machine()->dsp.sink = [](void* context, const u8* frames, u32 count, u32 rate) {
      auto* self = static_cast<AudioTest*>(context);
      // count is in frames of 4 bytes, so a 32-byte block arrives as 8 frames.
      self->samples.insert(self->samples.end(), frames, frames + 4 * count);
      self->rate = rate;
    };
    machine()->dsp.sink_context = this;
  }
  // Splits a 32-bit value over two 16-bit registers, high half at the lower address and low half
  // last. The ARAM test writes the count after both addresses, because the transfer is already
  // done when the next line reads the control register.
  void write_wide(u32 offset, u32 value) {
    write16(kDsp + offset, static_cast<u16>(value >> 16));
    write16(kDsp + offset + 2, static_cast<u16>(value));
  }
  std::vector<u8> samples;
  u32 rate = 0;
};

TEST_F(AudioTest, TheEngineGreetsThroughTheMailboxRegisters) {
  ASSERT_TRUE(gcn_dsp_start(machine(), nullptr, 0, nullptr, 0));
  write16(kDsp + kDspControl, 0x0800);
  advance_to(cpu()->cycles + kDspRunInterval);
  ASSERT_NE(read16(kDsp + kDspMailToCpuHigh) & 0x8000, 0) << "a mail waits";
  const u32 mail = (u32{read16(kDsp + kDspMailToCpuHigh)} << 16) | read16(kDsp + kDspMailToCpuLow);
  // The top bit of 0x8071 is the same waiting flag that was tested above, so it is part of the
  // expected word.
  EXPECT_EQ(mail, 0x8071FEEDu);
  EXPECT_EQ(read16(kDsp + kDspMailToCpuHigh) & 0x8000, 0) << "taken by the low read";
}

TEST_F(AudioTest, TheEngineRunsASixthOfTheProcessorsCyclesWhateverTheSlices) {
  struct Case {
    u64 step;  // processor cycles between ticks
    u32 ticks;
    u64 dsp_cycles;
  };
  // The remainder of the division has to carry from tick to tick. Six ticks of 5 make 30 cycles
  // and 5 DSP cycles, but rounding each tick down would give 0; six ticks of 7 would give 6 in
  // place of 7.
  for (const Case c : {Case{5, 6, 5}, Case{7, 6, 7}, Case{1, 12, 2}, Case{600, 1, 100}}) {
    gcn_dsp_stop(machine());
    ASSERT_TRUE(gcn_dsp_start(machine(), nullptr, 0, nullptr, 0));
    // The engine is restarted for each case, so the test measures the difference from here and
    // does not count on a zeroed counter.
    const u64 from = machine()->dsp.dsp_cycles;
    for (u32 i = 0; i < c.ticks; ++i) {
      cpu()->cycles += c.step;
      ASSERT_TRUE(gcn_dsp_tick(machine(), cpu()->cycles));
    }
    EXPECT_EQ(machine()->dsp.dsp_cycles - from, c.dsp_cycles) << c.ticks << " ticks of " << c.step;
  }
}

TEST_F(AudioTest, TheEnginesDmaStaysInGuestRamAndBreaksTheReservationOfALineItWrites) {
  const DspEngineHostContext host = gcn_dsp_host_context(machine(), nullptr, 0, nullptr, 0);
  struct Range {
    u32 address;
    u32 length;
    bool inside;
  };
  // MEM1 ends at 0x01800000, so 16 bytes from 0x017FFFF0 just fit and 17 do not. MEM2 is accepted
  // whole, up to 0x14000000. 0x80000000 is an effective address, not a physical one, and
  // 0xFFFFFFF0 + 32 would wrap to 0x10 in 32 bits and look small.
  for (const Range r : {Range{0x017FFFF0, 16, true}, Range{0x017FFFF0, 17, false}, Range{0x10000000, 64u << 20, true},
                        Range{0x13FFFFFF, 2, false}, Range{0x80000000, 4, false}, Range{0xFFFFFFF0, 32, false}}) {
    EXPECT_EQ(host.prepare(host.host, r.address, r.length, true), r.inside) << std::hex << r.address;
    EXPECT_EQ(host.written(host.host, r.address, r.length), r.inside) << std::hex << r.address;
  }
  struct Write {
    u32 reserved;  // the lwarx's effective address
    u32 address;   // the DSP's physical store
    u32 length;
    bool kept;
  };
  // 0x80001024 lies in the line at physical 0x1020 to 0x103F. A store of 0x20 bytes at 0x1000
  // stops just short of it, while one byte at 0x103F hits its last byte. The 0xC0001024 case
  // reserves the same line through the uncached mirror.
  for (const Write w : {Write{0x80001024, 0x00001000, 0x20, true}, Write{0x80001024, 0x0000103F, 1, false},
                        Write{0xC0001024, 0x00001020, 4, false}, Write{0x90000040, 0x10000000, 0x40, true},
                        Write{0x90000040, 0x10000020, 0x40, false}}) {
    // Armed again for each case, since a store that hits the line clears it.
    cpu()->reserve_valid = 1;
    cpu()->reserve_address = w.reserved & ~31u;
    ASSERT_TRUE(host.written(host.host, w.address, w.length));
    EXPECT_EQ(cpu()->reserve_valid, w.kept ? 1 : 0) << std::hex << w.reserved << " " << w.address;
  }
}

TEST_F(AudioTest, AramDmaMovesBytesBothWaysAndInterrupts) {
  write32(0xCC003004, kPiCauseDsp);
  // Each word carries its own offset, so a word read back later tells where it came from.
  for (u32 i = 0; i < 64; i += 4) write32(0x80100000 + i, 0xA0000000 + i);
  write16(kDsp + kDspControl, kDspAramMask);
  write_wide(kDspAramMemoryAddress, 0x00100000);
  write_wide(kDspAramAddress, 0x00004000);
  write_wide(kDspAramCount, 64);
  EXPECT_EQ(read16(kDsp + kDspControl) & kDspAramInterrupt, kDspAramInterrupt);
  EXPECT_EQ(cpu()->external_interrupt, 1);
  // The interrupt bit is acknowledged by writing it as 1; the mask is written along with it to
  // stay set.
  write16(kDsp + kDspControl, kDspAramMask | kDspAramInterrupt);
  EXPECT_EQ(cpu()->external_interrupt, 0);

  runtime::reservation_take(cpu(), 0x80200000);
  write_wide(kDspAramMemoryAddress, 0x00200000);
  write_wide(kDspAramAddress, 0x00004020);
  // The top bit of the count turns the transfer round, from ARAM to memory. It starts 0x20 into
  // the block stored above, so the first word back is 0xA0000020 and the last, at 0x1C, is
  // 0xA000003C.
  write_wide(kDspAramCount, 0x80000000 | 32);
  EXPECT_EQ(read32(0x80200000), 0xA0000020u);
  EXPECT_EQ(read32(0x8020001C), 0xA000003Cu);
  EXPECT_EQ(cpu()->reserve_valid, 0) << "the DMA into memory wrote the reserved line";
}

TEST_F(AudioTest, AudioDmaStreamsBlocksAtItsRateAndAsksForEachBuffer) {
  write32(0xCC003004, kPiCauseDsp);
  write16(kDsp + kDspControl, kDspAiMask);
  for (u32 i = 0; i < 64; ++i) mem_write8_legacy(cpu(), 0x80300000 + i, static_cast<u8>(i));
  write_wide(kDspAudioStart, 0x00300000);
  // Two blocks make the 64-byte buffer filled above.
  write16(kDsp + kDspAudioControl, kAudioDmaEnable | 2);
  EXPECT_EQ(read16(kDsp + kDspControl) & kDspAiInterrupt, kDspAiInterrupt) << "the buffer was taken";
  write16(kDsp + kDspControl, kDspAiMask | kDspAiInterrupt);

  // 8 frames at 32 kHz: 182250 cycles a block.
  const u64 block = 8 * 729'000'000ull / 32000;
  advance_to(block - 1);
  EXPECT_TRUE(samples.empty());
  advance_to(block);
  ASSERT_EQ(samples.size(), 32u);
  EXPECT_EQ(rate, 32000u);
  EXPECT_EQ(read16(kDsp + kDspAudioBlocksLeft), 1u);
  EXPECT_EQ(read16(kDsp + kDspControl) & kDspAiInterrupt, 0u);
  advance_to(2 * block);
  ASSERT_EQ(samples.size(), 64u);
  EXPECT_EQ(samples[63], 63);
  EXPECT_EQ(read16(kDsp + kDspControl) & kDspAiInterrupt, kDspAiInterrupt) << "the next buffer began";
  EXPECT_EQ(cpu()->external_interrupt, 1);
  advance_to(3 * block);
  EXPECT_EQ(samples[64], 0) << "the buffer plays again from its start";

  // A block at 48 kHz lasts 121500 cycles, less than the 182250 that pass next, so a block is due
  // at the new rate.
  write32(kAi + kAiControl, kAiDma48k);
  advance_to(4 * block);
  EXPECT_EQ(rate, 48000u);
}

TEST_F(AudioTest, TheSampleCounterInterruptsAtItsTarget) {
  write32(0xCC003004, kPiCauseAi);
  write32(kAi + kAiInterruptTiming, 480);
  write32(kAi + kAiControl, kAiPlay | kAiInterruptMask | kAiCounterReset);
  // 480 samples at 48 kHz: 10 ms.
  advance_to(7'290'000 - 20000);
  // A sample lasts 15187.5 cycles, so 20000 cycles early the counter stands at 478.
  EXPECT_LT(read32(kAi + kAiSampleCounter), 480u);
  EXPECT_EQ(cpu()->external_interrupt, 0);
  advance_to(7'290'000);
  EXPECT_EQ(read32(kAi + kAiSampleCounter), 480u);
  EXPECT_EQ(read32(kAi + kAiControl) & kAiInterrupt, kAiInterrupt);
  EXPECT_EQ(cpu()->external_interrupt, 1);
  write32(kAi + kAiControl, kAiPlay | kAiInterruptMask | kAiInterrupt);
  EXPECT_EQ(cpu()->external_interrupt, 0);
}

}  // namespace
}  // namespace sablon::machine
