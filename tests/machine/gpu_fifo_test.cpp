// The GPU's FIFO road: gather-pipe stores of any width become 32-byte bursts in memory at the FIFO write
// pointer, the command processor hands each chunk to the GPU in order and wraps at the FIFO's end, and the
// pixel engine's events come back as interrupts.
#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.hpp"

namespace sablon::machine {
namespace {

constexpr u32 kFifoBase = 0x00200000;
// The address of the last chunk itself, not the end of the FIFO: the chunks lie at +0x00, +0x20
// and +0x40.
constexpr u32 kFifoLastChunk = kFifoBase + 0x40;  // a FIFO of three chunks

class GpuFifoTest : public testing::MachineFixture {
 protected:
  // The FIFO is described twice, to the processor interface, which writes the bursts, and to the
  // command processor, which reads them. Both must name the same base, end and starting pointer,
  // or the GPU would read where nothing was written.
  GpuFifoTest() {
    machine()->fifo_sink = [](void* context, const u8* chunk) {
      // Copies the 32 bytes, so the test can still compare a chunk after the wrap has overwritten
      // it in memory.
      static_cast<GpuFifoTest*>(context)->chunks.emplace_back(chunk, chunk + 32);
      return true;
    };
    machine()->fifo_sink_context = this;
    write32(0xCC00300C, kFifoBase);
    write32(0xCC003010, kFifoLastChunk);
    write32(0xCC003014, kFifoBase);
    // The command processor takes the low half at the lower address, the reverse of the DSP's
    // register pairs.
    const auto wide = [this](u32 offset, u32 value) {
      write16(0xCC000000 + offset, static_cast<u16>(value));
      write16(0xCC000002 + offset, static_cast<u16>(value >> 16));
    };
    wide(kCpFifoBase, kFifoBase);
    wide(kCpFifoEnd, kFifoLastChunk);
    wide(kCpWritePointer, kFifoBase);
    wide(kCpReadPointer, kFifoBase);
    // Linked but with reading still off, so bursts gather in memory until a test enables the read.
    write16(0xCC000002, kCpLinked);
  }
  // Stores the bytes n, n+1, ... through the pipe with a mix of widths, as a program's GX library does.
  void gather(u8 first, u32 count) {
    for (u32 i = 0; i < count;) {
      // Widths run 8, 4, 2, 1, 1 and fill 16 bytes, so a count that is a multiple of 16 is met
      // exactly. The callers use 64, which makes two bursts.
      const u32 width = (i % 16 == 0) ? 8 : (i % 16 == 8) ? 4 : (i % 16 == 12) ? 2 : 1;
      u64 value = 0;
      // Packs the first byte highest, so that a big-endian store puts the bytes into the pipe in
      // counting order.
      for (u32 k = 0; k < width; ++k) value = (value << 8) | static_cast<u8>(first + i + k);
      if (width == 8) mem_write64_legacy(cpu(), 0xCC008000, value);
      if (width == 4) write32(0xCC008000, static_cast<u32>(value));
      if (width == 2) write16(0xCC008000, static_cast<u16>(value));
      if (width == 1) mem_write8_legacy(cpu(), 0xCC008000, static_cast<u8>(value));
      i += width;
    }
  }
  std::vector<std::vector<u8>> chunks;
};

TEST_F(GpuFifoTest, BurstsLandInMemoryAndReachTheGpuInOrderAcrossTheWrap) {
  // With no time passing in between, the bursts are already in memory afterwards. Only the GPU's
  // side needs the clock to advance.
  gather(0, 64);
  EXPECT_EQ(read32(0xCC003014), kFifoBase + 64) << "two bursts written";
  EXPECT_EQ(read32(0x80000000 | kFifoBase), 0x00010203u);
  EXPECT_EQ(read32(0x80000000 | (kFifoBase + 60)), 0x3C3D3E3Fu);
  EXPECT_EQ(gcn_cp_fifo_rw_distance(&machine()->cp), 64u);
  EXPECT_TRUE(chunks.empty()) << "the GPU reads only while the FIFO read is enabled";

  write16(0xCC000002, kCpLinked | kCpReadEnable);
  advance_to(cpu()->cycles + 16);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1][0], 32);
  EXPECT_EQ(gcn_cp_fifo_rw_distance(&machine()->cp), 0u);
  EXPECT_EQ(gcn_cp_fifo_read_pointer(&machine()->cp), kFifoBase + 64);

  // The third burst fills the last chunk; the fourth wraps to the base.
  gather(64, 64);
  // The third burst goes to +0x40 and sends the pointer back to the base, and the fourth moves it
  // on to +0x20. The flag shares the register with the address, so a reader must mask it off.
  EXPECT_EQ(read32(0xCC003014), (kFifoBase + 32) | kPiFifoWrapped);
  advance_to(cpu()->cycles + 16);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[2][0], 64);
  EXPECT_EQ(chunks[3][0], 96);
  EXPECT_EQ(read32(0x80000000 | kFifoBase), 0x60616263u) << "the wrapped burst overwrote the first";
}

TEST_F(GpuFifoTest, TheBreakpointHoldsTheGpuAndRaisesTheCommandProcessorInterrupt) {
  write32(0xCC003004, kPiCauseCp);
  // Low half first, as in the fixture's own setup.
  write16(0xCC000000 + kCpBreakpoint, static_cast<u16>(kFifoBase + 32));
  write16(0xCC000002 + kCpBreakpoint, static_cast<u16>((kFifoBase + 32) >> 16));
  write16(0xCC000002, kCpLinked | kCpReadEnable | kCpBreakpointEnable | kCpBreakpointInterrupt);
  gather(0, 64);
  advance_to(cpu()->cycles + 16);
  // The first chunk moves the read pointer to +0x20, where it meets the breakpoint; the chunk at
  // that address is not handed over.
  EXPECT_EQ(chunks.size(), 1u) << "stopped on the breakpoint";
  EXPECT_EQ(gcn_cp_at_breakpoint(&machine()->cp), 1);
  EXPECT_EQ(read16(0xCC000000) & kCpAtBreakpoint, kCpAtBreakpoint);
  EXPECT_EQ(cpu()->external_interrupt, 1);
  // Leaving out the breakpoint bits lets the GPU go on to the held chunk and drops the interrupt.
  write16(0xCC000002, kCpLinked | kCpReadEnable);
  advance_to(cpu()->cycles + 16);
  EXPECT_EQ(chunks.size(), 2u);
  EXPECT_EQ(cpu()->external_interrupt, 0);
}

TEST_F(GpuFifoTest, PixelEngineEventsBecomeInterruptsUntilAcknowledged) {
  write32(0xCC003004, kPiCausePeToken | kPiCausePeFinish);
  write16(0xCC00100A, kPeTokenEnable | kPeFinishEnable);
  gcn_pe_bp_write(machine(), kBpToken, 0x1234);
  EXPECT_EQ(read16(0xCC00100E), 0x1234) << "the token alone raises nothing";
  EXPECT_EQ(cpu()->external_interrupt, 0);
  gcn_pe_bp_write(machine(), kBpTokenInterrupt, 0xBEEF);
  // Only the finish value raises the finish event, so the next read shows the token's bit alone
  // beside the enables.
  gcn_pe_bp_write(machine(), kBpDrawDone, 1);  // not the finish value
  EXPECT_EQ(read16(0xCC00100A), kPeTokenEnable | kPeFinishEnable | kPeTokenRaised);
  EXPECT_EQ(read32(0xCC003000) & (kPiCausePeToken | kPiCausePeFinish), kPiCausePeToken);
  gcn_pe_bp_write(machine(), kBpDrawDone, kBpDrawDoneFinish);
  EXPECT_EQ(read32(0xCC003000) & kPiCausePeFinish, kPiCausePeFinish);
  // The raised bits are cleared by writing them as 1. The enables go in the same write because the
  // register takes both.
  write16(0xCC00100A, kPeTokenEnable | kPeFinishEnable | kPeTokenRaised | kPeFinishRaised);
  EXPECT_EQ(read16(0xCC00100A), kPeTokenEnable | kPeFinishEnable);
  EXPECT_EQ(cpu()->external_interrupt, 0);
}

TEST_F(GpuFifoTest, AGraphicsOwnerIsClaimedOnlyBeforeAnyGatherWriteAndRefusesThemAfter) {
  EXPECT_EQ(wii_machine_claim_native_graphics(machine(), ""), 0);
  EXPECT_EQ(wii_machine_claim_native_graphics(machine(), "menu"), 1);
  EXPECT_EQ(wii_machine_claim_native_graphics(machine(), "game"), 0) << "owned already";
  ::testing::internal::CaptureStderr();
  write32(0xCC008000, 0x61000000);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Native graphics owner menu rejected CPU gather write"), std::string::npos) << report;
  // A refused store stops the processor, and the pipe's fill stays at 0 because the word never
  // enters it.
  EXPECT_EQ(cpu()->halt, 1);
  EXPECT_EQ(machine()->gp.fill, 0u);
}

TEST_F(GpuFifoTest, NoOwnerCanBeClaimedOnceTheCpuHasGathered) {
  // One byte is far short of a burst and reaches neither memory nor the GPU, yet it is enough to
  // rule out a later claim.
  mem_write8_legacy(cpu(), 0xCC008000, 0);
  EXPECT_EQ(wii_machine_claim_native_graphics(machine(), "menu"), 0);
}

}  // namespace
}  // namespace sablon::machine
