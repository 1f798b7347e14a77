/*
 * Drives the DSP adapter through its plain functions as a console's CPU side would: shared memory,
 * control register, two mailboxes and DMA registers. The main test puts microcode and samples into
 * the harness's memory, releases the core, mails two addresses in turn and compares the result
 * with arithmetic done in C++. The other tests cover refused arguments, the FERRANT_DSP_BATCH
 * setting and single calls on a started core. A started console is held in INIT and HALT, so
 * nothing executes until 0 is written to control. Environment variables and stderr capture belong
 * to the whole process, so their order around a start matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dsp/lle/lle_state.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

using dsp_lle_test::Console;

// The filter as plain arithmetic: 32-bit sums of products of signed 16-bit values.
std::vector<u16> reference_filter(const std::vector<u16>& x, const std::vector<u16>& c) {
  // Reads x[n + k] up to n = 15 and k = 3, so x needs at least 19 values and c at least 4. Returns
  // 32 words, two for each of the 16 outputs.
  std::vector<u16> out;
  for (int n = 0; n < 16; ++n) {
    // Four products of up to 0x40000000 can reach 0x100000000, one bit too many for 32, so the sum
    // is kept in 64 bits and cut to its low 32 on output. The high word goes first: a sum of -2
    // gives 0xFFFF, 0xFFFE.
    s64 sum = 0;
    for (int k = 0; k < 4; ++k) sum += s64{static_cast<s16>(x[n + k])} * static_cast<s16>(c[k]);
    out.push_back(static_cast<u16>(static_cast<u64>(sum) >> 16));
    out.push_back(static_cast<u16>(sum));
  }
  return out;
}

TEST(DspLowLevelAdapter, BootsOurRomAndRunsAFilterMicrocodeThroughThePlainFunctions) {
  const std::vector<u16> rom = dsp_lle_test::assemble(dsp_lle_test::kBootRom);
  const std::vector<u16> microcode = dsp_lle_test::assemble(dsp_lle_test::kFilterMicrocode);
  // The assembled image counts from address 0, and start gets the words from 0x8000 on. subspan
  // with an offset past the end is undefined, hence a fatal check before it.
  ASSERT_GT(rom.size(), 0x8000u);
  ASSERT_FALSE(microcode.empty());
  ASSERT_LE(microcode.size(), 256u);

  Console console;
  ASSERT_TRUE(console.start(std::span(rom).subspan(0x8000)));
  EXPECT_EQ(ferrant_dsp_adapter_is_hle(console.adapter), 0);
  EXPECT_EQ(ferrant_dsp_adapter_read_control(console.adapter), 0x0804);  // INIT and HALT until released
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(console.adapter, 100), 0);

  std::vector<u16> x(20);
  // Negative for i = 0 to 8, positive from i = 9 (0x88EF + 0x8123 = 0x10A12, kept as 0x0A12) and
  // negative again from i = 17, so samples of both signs meet coefficients of both signs.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<u16>(i * 0x0F37 + 0x8123);  // wraps into negatives
  const std::vector<u16> c{0x7FFF, 0x8000, 0x1234, 0xFEDC};
  console.put(dsp_lle_test::kMicrocodeAddress, microcode);
  // Addresses count bytes: the 20 samples take 0x28 bytes and end well before the coefficients at
  // +0x80; the 32 result words are read from +0x100.
  console.put(dsp_lle_test::kBlockAddress, x);
  console.put(dsp_lle_test::kBlockAddress + 0x80, c);

  ferrant_dsp_adapter_write_control(console.adapter, 0);
  // One mailbox carries both mails, first the microcode address and then the block address. The
  // test of bit 31 has to come between them, because a second write would replace a mail not yet
  // taken.
  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kMicrocodeAddress);
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(console.adapter, 2000), 0);
  EXPECT_EQ(ferrant_dsp_adapter_peek_cpu_mailbox(console.adapter) >> 31, 0u);  // the ROM took its mail

  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kBlockAddress);
  ferrant_dsp_adapter_run_cycles(console.adapter, 5000);

  EXPECT_EQ(console.get(dsp_lle_test::kBlockAddress + 0x100, 32), reference_filter(x, c));
  EXPECT_EQ(console.bytes_reported, 64u);
  EXPECT_EQ(console.interrupts, 1);
  // Peeking leaves the mail in place, while reading the low half takes it and clears bit 31, so
  // 0xDCD1 in the high half turns into 0x5CD1.
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(console.adapter), 0xDCD10000u);
  EXPECT_EQ(ferrant_dsp_adapter_read_dsp_mailbox_low(console.adapter), 0x0000);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(console.adapter), 0x5CD10000u);  // read: valid bit gone
  EXPECT_NE(ferrant_dsp_adapter_read_control(console.adapter) & 0x0004, 0);       // halted
}

TEST(DspLowLevelAdapter, RefusesWhatItCannotRun) {
  const std::vector<u16> rom{0x0021};
  Console console;
  EXPECT_EQ(ferrant_dsp_adapter_create(nullptr, "x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // A pair that nobody accepted: the images are fine in size but unknown.
  DSP::ClearAddedRomDigests();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dsp-lle-missing";
  EXPECT_EQ(
      ferrant_dsp_adapter_create(
          sablon::platform::path_to_utf8((folder / "none.bin")).c_str(),
          sablon::platform::path_to_utf8((folder / "none.bin")).c_str(), nullptr, [](void*, u32) -> u8 { return 0; },
          [](void*, u32, u8) {}, [](void*, u32) -> u8 { return 0; }, [](void*, u32, u8) {}, nullptr, nullptr),
      nullptr);
  EXPECT_TRUE(console.start(rom));
  EXPECT_EQ(ferrant_dsp_adapter_save_state(console.adapter, nullptr), 0u);
}

TEST(DspLowLevelAdapter, BatchSettingTakesOnlyAWholeNumberFrom1To4096) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Decimal with leading zeros allowed, so 0008 is 8. A value just outside either end, a trailing
  // letter, a sign or an empty text is quoted in the message and passed over, and the start still
  // succeeds.
  const std::vector<Case> cases{
      {"8", "[dsp-lle] batch limit=8\n"},
      {"0008", "[dsp-lle] batch limit=8\n"},
      {"4096", "[dsp-lle] batch limit=4096\n"},
      {"0", "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"0\"\n"},
      {"4097", "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"4097\"\n"},
      {"12x", "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"12x\"\n"},
      {"-8", "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"-8\"\n"},
      {"", "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"\"\n"},
  };
  const std::vector<u16> rom{0x0021};
  for (const auto& c : cases) {
#ifdef _WIN32
    if (*c.text == 0) continue;  // Windows cannot hold a variable with an empty value
#endif
    ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_DSP_BATCH", std::string(c.text)));
    Console console;
    // The line is printed during start. Its result is asserted only after the capture is closed,
    // since an assert that returned earlier would leave it open and gtest allows one stderr
    // capturer at a time.
    testing::internal::CaptureStderr();
    const bool started = console.start(rom);
    const std::string text = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_EQ(text, c.line) << c.text;
  }
  // The limit is process-wide: put the usual one back.
  ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_DSP_BATCH", std::string("128")));
  {
    Console console;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(console.start(rom));
    testing::internal::GetCapturedStderr();
  }
  // Removed only now, because the start above had to read it.
  ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_DSP_BATCH", std::nullopt));
}

TEST(DspLowLevelAdapter, CpuSideCallsOnARunningCore) {
  const std::vector<u16> rom{0x0021};
  Console console;
  ASSERT_TRUE(console.start(rom));
  FerrantDspAdapter* adapter = console.adapter;
  DSP::SDSP& dsp = adapter->lle->core.dsp;
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(adapter, -5), 0);  // still held in INIT: nothing runs
  ferrant_dsp_adapter_write_control(adapter, 0);
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(adapter, 0), 0);
  // On a released core a budget of zero or less comes back unchanged; while held, the same -5 gave
  // 0.
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(adapter, -5), -5);

  // The length register keeps fifteen bits: 0x8010 moves 0x10 bytes.
  std::vector<u16> block(16);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<u16>(0x5100 + i);
  console.put(0x3000, block);
  // Source address, DSP address and control must be in place before the length at 0xCB, because
  // writing the length performs the whole copy; the register reads 0 afterwards. Control 0 copies
  // into data memory. 0x10 bytes are eight words, so dram[7] gets 0x5107 and dram[8] stays 0
  // although the block has sixteen words.
  ferrant_dsp_adapter_write_ifx(adapter, 0xCE, 0x0000);
  ferrant_dsp_adapter_write_ifx(adapter, 0xCF, 0x3000);
  ferrant_dsp_adapter_write_ifx(adapter, 0xCD, 0x0000);
  ferrant_dsp_adapter_write_ifx(adapter, 0xC9, 0x0000);
  ferrant_dsp_adapter_write_ifx(adapter, 0xCB, 0x8010);
  EXPECT_EQ(dsp.dram[7], 0x5107);
  EXPECT_EQ(dsp.dram[8], 0x0000);
  EXPECT_EQ(ferrant_dsp_adapter_read_ifx(adapter, 0xCB), 0);

  // Code from an empty source stops the core, although the copy itself was made.
  ferrant_dsp_adapter_write_ifx(adapter, 0xCF, 0x4000);
  // Control 2 sends the copy to instruction memory. The source's high half and the DSP address are
  // still 0 from the first copy.
  ferrant_dsp_adapter_write_ifx(adapter, 0xC9, 0x0002);
  testing::internal::CaptureStderr();
  ferrant_dsp_adapter_write_ifx(adapter, 0xCB, 0x0020);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[dsp-lle] DSP IMEM DMA source empty at 0x00004000\n"),
            std::string::npos);
  // Instruction memory starts out filled with 0x0021, so a 0 here proves that the copy took place.
  EXPECT_EQ(dsp.iram[0], 0x0000);
  const u16 pc = dsp.pc;
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(adapter, 100), 0);
  EXPECT_EQ(dsp.pc, pc);

  // A low half read of a mailbox that holds no mail gives the half and changes nothing.
  dsp.WriteMailboxHigh(DSP::SDSP::kDspMailbox, 0x1234);
  EXPECT_EQ(ferrant_dsp_adapter_read_dsp_mailbox_low(adapter), 0x0000);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(adapter), 0x12340000u);
  // Writing the low half makes the mail valid by setting bit 31, which turns 0x1234 into 0x9234;
  // the low read below clears it again.
  dsp.WriteMailboxLow(DSP::SDSP::kDspMailbox, 0x5678);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(adapter), 0x92345678u);
  EXPECT_EQ(ferrant_dsp_adapter_read_dsp_mailbox_low(adapter), 0x5678);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(adapter), 0x12345678u);
}

}  // namespace
