#include "dsp/engine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "dsp/emulator_services.hpp"
#include "dsp_machine.hpp"
#include "platform/environment.hpp"

namespace {

using dsp_test::CapturedOutput;
using dsp_test::DspMachine;

constexpr u32 kGba = 0xDD7E72D5;

TEST(DspEngine, RefusesBadHostContextsAndASecondEngine) {
  DspMachine machine{false};
  ASSERT_NE(machine.engine, nullptr);
  DspMachine second{false};
  EXPECT_EQ(second.engine, nullptr);
  EXPECT_EQ(gcn_dsp_engine_create(nullptr), nullptr);
  EXPECT_EQ(gcn_dsp_engine_run(second.engine, 10), 0);
}

TEST(DspEngine, RefusesAramAndCoefficientMismatches) {
  auto base = [] {
    static u8 memory[64];
    DspEngineHostContext c{};
    c.mem1_base = memory;
    c.mem1_size = sizeof(memory);
    c.aram_base = memory;
    c.aram_size = 0x1000000;
    c.prepare = [](void*, u32, u32, bool) { return true; };
    c.written = [](void*, u32, u32) { return true; };
    c.timebase = [](void*) -> u64 { return 0; };
    c.interrupt = [](void*) {};
    return c;
  };
  static const u8 coef[4096] = {};
  auto aram = base();
  aram.aram_size = 0x800000;
  auto coef_without_image = base();
  coef_without_image.coef_size = 4096;
  auto image_without_size = base();
  image_without_size.coef = coef;
  auto wii_without_mem2 = base();
  wii_without_mem2.wii = 1;
  auto no_callback = base();
  no_callback.timebase = nullptr;
  for (const auto& context : {aram, coef_without_image, image_without_size, wii_without_mem2, no_callback}) {
    EXPECT_EQ(gcn_dsp_engine_create(&context), nullptr);
  }
  auto good = base();
  GcnDspEngine* engine = gcn_dsp_engine_create(&good);
  EXPECT_NE(engine, nullptr);
  gcn_dsp_engine_destroy(engine);
}

TEST(DspEngine, RomGreetingAppearsOnceTheHaltIsLifted) {
  DspMachine machine{false};
  EXPECT_EQ(machine.read_mail(), 0u);
  u16 control = 0;
  ASSERT_TRUE(gcn_dsp_engine_read_control(machine.engine, &control));
  EXPECT_EQ(control, 0x0804);
  ASSERT_TRUE(gcn_dsp_engine_write_control(machine.engine, 0x0800));
  EXPECT_EQ(machine.read_mail(), 0x8071FEEDu);
  EXPECT_EQ(gcn_dsp_engine_peek_mail_high(machine.engine, false), 0x0071);
}

TEST(DspEngine, ClearingInitStartsTheInitCodeForAWhile) {
  DspMachine machine{false};
  ASSERT_TRUE(gcn_dsp_engine_write_control(machine.engine, 0x0000));
  EXPECT_EQ(machine.read_mail(), 0x80544348u);
  u16 control = 0;
  machine.time = 129;
  ASSERT_TRUE(gcn_dsp_engine_read_control(machine.engine, &control));
  EXPECT_EQ(control, 0x0400);
  machine.time = 130;
  ASSERT_TRUE(gcn_dsp_engine_read_control(machine.engine, &control));
  EXPECT_EQ(control, 0x0000);
}

TEST(DspEngine, RomAnswersUnknownMailsAndBootsATask) {
  DspMachine machine{false};
  machine.start();
  machine.mail(0x12345678);
  EXPECT_EQ(machine.read_mail(), 0xFEEE9234u);
  CapturedOutput output;
  ASSERT_TRUE(machine.boot(kGba));
  EXPECT_TRUE(output.contains("[native-dsp-hle] task crc=dd7e72d5 bytes=11 source=80001000"));
  EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
  EXPECT_FALSE(machine.failed());
}

TEST(DspEngine, UnknownChecksumLatchesTheFault) {
  DspMachine machine{false};
  CapturedOutput output;
  EXPECT_FALSE(machine.boot(0x12345678));
  EXPECT_TRUE(machine.failed());
  EXPECT_TRUE(output.contains("[native-dsp-hle] Unsupported DSP HLE microcode"));
  u16 control = 0;
  EXPECT_EQ(gcn_dsp_engine_read_control(machine.engine, &control), 0);
  EXPECT_EQ(gcn_dsp_engine_run(machine.engine, 1), 0);
  GcnDspEngineStats stats;
  gcn_dsp_engine_stats(&stats, machine.engine);
  EXPECT_EQ(stats.failed, 1u);
  EXPECT_EQ(stats.provider, 1u);
  EXPECT_EQ(stats.control, 0x0800);  // still read for the report
  EXPECT_EQ(gcn_dsp_engine_update_pending(machine.engine), 1);
}

TEST(DspEngine, TheAbsentMicrocodeMarkerIsNoChecksumToBoot) {
  DspMachine machine{false};
  CapturedOutput output;
  EXPECT_FALSE(machine.boot(0xFFFFFFFF));
  EXPECT_TRUE(machine.failed());
  EXPECT_TRUE(output.contains("Unsupported DSP HLE microcode"));
}

TEST(DspEngine, GuestRangesOutsideMemoryLatchTheFault) {
  DspMachine machine{false};
  machine.start();
  CapturedOutput output;
  // A boot task whose code lies past the end of MEM1.
  machine.mails({0x80F3A001, 0x817FFFF0, 0x80F3A002, 0x100, 0x80F3D001});
  EXPECT_FALSE(machine.mail(0));
  EXPECT_TRUE(output.contains("[native-dsp-hle] DSP host memory observation/write rejected"));
  EXPECT_TRUE(machine.failed());
}

TEST(DspEngine, LatchedHighHalfReadsBackWithTheMailboxValidBit) {
  DspMachine machine{false};
  machine.start();
  ASSERT_TRUE(gcn_dsp_engine_write_mail(machine.engine, false, 0x8123));
  u16 high = 0;
  ASSERT_TRUE(gcn_dsp_engine_read_mail(machine.engine, true, false, &high));
  EXPECT_EQ(high, 0x0123);  // the previous mail was taken, so bit 15 is clear
  EXPECT_EQ(gcn_dsp_engine_peek_mail_high(machine.engine, true), 0x0123);
  // Two low halves after one high half send two mails with the same high half.
  ASSERT_TRUE(gcn_dsp_engine_write_mail(machine.engine, true, 0x0001));
  EXPECT_EQ(machine.read_mail(), 0xFEEE8123u);
  ASSERT_TRUE(gcn_dsp_engine_write_mail(machine.engine, true, 0x0002));
  EXPECT_EQ(machine.read_mail(), 0xFEEE8123u);
}

TEST(DspEngine, RunsAnyCount) {
  DspMachine machine{false};
  EXPECT_EQ(gcn_dsp_engine_run(machine.engine, 0), 1);
  EXPECT_EQ(gcn_dsp_engine_run(machine.engine, 0x80000000u), 1);
  EXPECT_EQ(gcn_dsp_engine_run(machine.engine, 0xFFFFFFFFu), 1);
  EXPECT_EQ(machine.interrupts, 0);
}

TEST(DspEngine, RestoreRefusesMalformedHeadersWithoutTouchingTheDsp) {
  DspMachine machine{false};
  ASSERT_TRUE(machine.boot(kGba));
  u8* block = nullptr;
  u32 size = 0;
  ASSERT_TRUE(gcn_dsp_engine_capture(machine.engine, &block, &size));
  ASSERT_GT(size, 8u);
  u64 header;
  std::memcpy(&header, block, 8);
  EXPECT_EQ(static_cast<u32>(header), size - 8);

  std::vector<u8> wrong_length(block, block + size);
  wrong_length[0] ^= 1;
  std::vector<u8> bit_49(block, block + size);
  bit_49[6] |= 0x02;
  for (const auto& bad : {wrong_length, bit_49}) {
    EXPECT_EQ(gcn_dsp_engine_restore(machine.engine, bad.data(), static_cast<u32>(bad.size())), 0);
  }
  EXPECT_EQ(gcn_dsp_engine_restore(machine.engine, block, 7), 0);
  EXPECT_FALSE(machine.failed());
  EXPECT_EQ(machine.read_mail(), 0xDCD10000u);  // the greeting is still waiting
  std::free(block);
}

}  // namespace

namespace {

using dsp_test::DspMachine;

TEST(DspEngine, InterruptsRequestedDuringARunReachTheHostOnce) {
  DspMachine machine{false};
  ASSERT_TRUE(machine.boot(0x3389A79E));  // the AX greeting requests one
  EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
  machine.put16(0x10000, 15);
  machine.mails({0xBABE0001, 0x10000});  // the list's done mail requests another
  EXPECT_EQ(machine.interrupts, 0);
  ASSERT_TRUE(machine.run());
  EXPECT_EQ(machine.interrupts, 1);
  ASSERT_TRUE(machine.run());
  EXPECT_EQ(machine.interrupts, 1);
}

TEST(DspEngine, ResetBitReturnsARunningMicrocodeToTheRom) {
  DspMachine machine{false};
  ASSERT_TRUE(machine.boot(0x3389A79E));
  ASSERT_TRUE(gcn_dsp_engine_write_control(machine.engine, 0x0801));  // reset, init kept
  EXPECT_EQ(machine.drain(), std::vector<u32>{0x8071FEEDu});
  u16 control = 0;
  ASSERT_TRUE(gcn_dsp_engine_read_control(machine.engine, &control));
  EXPECT_EQ(control, 0x0800);
}

TEST(DspEngine, ClockRatesFollowTheConsole) {
  for (const bool wii : {false, true}) {
    DspMachine machine{wii};
    EXPECT_EQ(Core::System::GetInstance().GetSystemTimers().GetTicksPerSecond(), wii ? 729000000u : 486000000u);
  }
}

}  // namespace

namespace {

TEST(DspEngine, TheTraceBudgetBoundsTheTraceLines) {
  ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_DSP_HLE_TRACE", "2"));
  dsp_test::CapturedOutput output;
  {
    dsp_test::DspMachine machine{false};
    machine.start();
    machine.mails({0x11110000, 0x22220000, 0x33330000});
  }
  ASSERT_TRUE(sablon::platform::set_environment_variable("FERRANT_DSP_HLE_TRACE", std::nullopt));
  std::vector<std::string> traced;
  for (const auto& line : output.lines) {
    if (line.starts_with("[dsp-hle] ")) traced.push_back(line);
  }
  // The first two events: the CPU reading the ROM's greeting, then its first mail.
  EXPECT_EQ(traced, (std::vector<std::string>{"[dsp-hle] dsp->cpu 8071feed", "[dsp-hle] cpu->dsp 11110000"}));
}

}  // namespace
