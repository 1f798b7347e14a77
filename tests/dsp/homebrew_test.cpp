#include <gtest/gtest.h>

#include "dsp_machine.hpp"

namespace {

using dsp_test::CapturedOutput;
using dsp_test::DspMachine;

constexpr u32 kAesndNew = 0x2E5E4100;    // new flag masks, pair order
constexpr u32 kAesndOld = 0x008366AF;    // neither
constexpr u32 kAesndPairs = 0x078066AB;  // pair order only
constexpr u32 kAsndNew = 0xFA9C576F;     // new flag masks, no pair order
constexpr u32 kAsndPairs = 0x8D69A19B;   // old masks, pair order

constexpr u32 kBlock = 0x3000;
constexpr u32 kOutput = 0x6000;
constexpr u32 kSamples = 0x40000;

struct Aesnd {
  explicit Aesnd(u32 selector) : machine(true) {
    EXPECT_TRUE(machine.boot(selector));
    EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
    machine.mails({0xFACE0080, kBlock});
  }
  // A 16-bit mono voice over `count` samples starting at kSamples, looping.
  void voice(u32 flags, u32 frequency, u32 count, u32 delay = 0) {
    machine.put32(kBlock + 0, kOutput);
    machine.put32(kBlock + 4, kSamples / 2);
    machine.put32(kBlock + 8, kSamples / 2 + count - 1);
    machine.put32(kBlock + 12, kSamples / 2);
    machine.put32(kBlock + 22, frequency);
    machine.put16(kBlock + 32, 0x0100);
    machine.put16(kBlock + 34, 0x0100);
    machine.put32(kBlock + 36, delay);
    machine.put32(kBlock + 40, flags);
  }
  std::vector<u32> mix(u32 command = 0xFACE0010) {
    machine.mails({command});
    auto mails = machine.drain();
    machine.mails({0xFACE0100});
    auto copied = machine.drain();
    mails.insert(mails.end(), copied.begin(), copied.end());
    return mails;
  }
  s16 out(int frame, int slot) { return machine.gets16(kOutput + 4 * frame + 2 * slot); }
  DspMachine machine;
};

TEST(AesndMicrocode, PlaysAMonoVoiceOneSampleLateAndLoopsAtTheEnd) {
  Aesnd aesnd{kAesndNew};
  for (u32 i = 0; i < 50; ++i) aesnd.machine.put16(kSamples + 2 * i, static_cast<u16>(100 + i));
  aesnd.voice(0x40000002, 0x10000, 50);
  EXPECT_EQ(aesnd.mix(), (std::vector<u32>{0xDCD10004u, 0xDCD10004u}));
  EXPECT_EQ(aesnd.out(0, 0), 0);  // the held samples from before the request
  for (int f = 1; f < 96; ++f) {
    const int expected = 100 + (f - 1) % 50;
    ASSERT_EQ(aesnd.out(f, 0), expected) << f;
    ASSERT_EQ(aesnd.out(f, 1), expected) << f;
  }
  EXPECT_NE(aesnd.machine.get32(kBlock + 40) & 0x100000, 0u);
  EXPECT_EQ(aesnd.machine.get32(kBlock + 12), kSamples / 2 + 95 % 50 + 1);
}

TEST(AesndMicrocode, HalfRateRepeatsEachSampleAndDelayHoldsFramesBack) {
  Aesnd aesnd{kAesndNew};
  for (u32 i = 0; i < 200; ++i) aesnd.machine.put16(kSamples + 2 * i, static_cast<u16>(1000 + i));
  aesnd.voice(0x40000002, 0x8000, 200);
  aesnd.mix();
  EXPECT_EQ(aesnd.out(2, 0), 1000);
  EXPECT_EQ(aesnd.out(3, 0), 1000);
  EXPECT_EQ(aesnd.out(4, 0), 1001);

  aesnd.voice(0x40000002, 0x10000, 200, 1);  // delay 1: frames 0 to 94, not 95
  aesnd.mix();
  EXPECT_EQ(aesnd.out(94, 0), 1093);
  EXPECT_EQ(aesnd.out(95, 0), 0);
  aesnd.voice(0x40000002, 0x10000, 200, 200);
  aesnd.mix();
  EXPECT_EQ(aesnd.machine.get32(kBlock + 36), 104u);
  EXPECT_EQ(aesnd.out(50, 0), 0);

  aesnd.voice(0x00000002, 0x10000, 200);  // not active: nothing mixed, still answered and marked
  aesnd.mix();
  EXPECT_EQ(aesnd.out(50, 0), 0);
  EXPECT_NE(aesnd.machine.get32(kBlock + 40) & 0x100000, 0u);
}

TEST(AesndMicrocode, PairOrderDecidesWhichSlotTheFirstChannelTakes) {
  for (const auto& [selector, first_slot] : {std::pair{kAesndOld, 0}, {kAesndPairs, 1}}) {
    Aesnd aesnd{selector};
    for (u32 i = 0; i < 100; ++i) aesnd.machine.put16(kSamples + 2 * i, static_cast<u16>(i % 2 ? 7000 : 3000));
    aesnd.voice(0x40000003, 0x10000, 100);  // old masks: stereo, 16-bit
    aesnd.mix();
    EXPECT_EQ(aesnd.out(1, first_slot), 3000) << std::hex << selector;
    EXPECT_EQ(aesnd.out(1, 1 - first_slot), 7000) << std::hex << selector;
  }
}

TEST(AesndMicrocode, UnsignedStereoBytesAtMidScaleAreSilent) {
  Aesnd aesnd{kAesndNew};
  for (u32 i = 0; i < 64; ++i) aesnd.machine.guest(kSamples)[i] = 0x80;
  aesnd.machine.put32(kBlock + 4, kSamples);  // 8-bit: byte addresses
  aesnd.voice(0x40000005, 0x10000, 64);
  aesnd.machine.put32(kBlock + 4, kSamples);
  aesnd.machine.put32(kBlock + 8, kSamples + 63);
  aesnd.machine.put32(kBlock + 12, kSamples);
  aesnd.mix();
  for (int f = 0; f < 96; ++f) ASSERT_EQ(aesnd.out(f, 0), 0) << f;
}

TEST(AesndMicrocode, TerminateWarnsOnlyWhereItIsBroken) {
  for (const auto& [selector, warns] : {std::pair{kAesndNew, false}, {kAesndOld, true}}) {
    Aesnd aesnd{selector};
    CapturedOutput output;
    aesnd.machine.mails({0xFACEDEAD});
    EXPECT_EQ(aesnd.machine.drain(), std::vector<u32>{0xDCD10003u});
    EXPECT_EQ(output.contains("MAIL_TERMINATE is broken"), warns);
  }
}

struct Asnd {
  explicit Asnd(u32 selector) : machine(true) {
    EXPECT_TRUE(machine.boot(selector));
    EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
    machine.mails({0x0123, kBlock});
  }
  void voice(u32 flags, u32 start, u32 end, u32 frequency, u32 next_start = 0, u32 next_end = 0, u32 delay = 0) {
    machine.put32(kBlock + 0, kOutput);
    machine.put32(kBlock + 4, delay);
    machine.put32(kBlock + 8, flags);
    machine.put32(kBlock + 12, start);
    machine.put32(kBlock + 16, end);
    machine.put32(kBlock + 20, frequency);
    machine.put32(kBlock + 28, 0);
    machine.put16(kBlock + 32, 0x100);
    machine.put16(kBlock + 34, 0x100);
    machine.put32(kBlock + 36, next_start);
    machine.put32(kBlock + 40, next_end);
    machine.put16(kBlock + 44, 0x80);
    machine.put16(kBlock + 46, 0x80);
  }
  void mix(u32 command = 0x0111) {
    machine.mails({command});
    EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10004u});
    machine.mails({0x0666});
    EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10004u});
  }
  s16 out(int frame, int slot) { return machine.gets16(kOutput + 4 * frame + 2 * slot); }
  DspMachine machine;
};

TEST(AsndMicrocode, PlaysAcrossABufferChangeAndStopsAtTheEnd) {
  Asnd asnd{kAsndNew};
  for (u32 i = 0; i < 600; ++i) asnd.machine.put16(kSamples + 2 * i, static_cast<u16>(i));
  const u32 second = kSamples + 0x1000;
  for (u32 i = 0; i < 1024; ++i) asnd.machine.put16(second + 2 * i, static_cast<u16>(5000 + i));
  // Mono 16-bit, two bytes a sample, one sample per frame; a 600-sample buffer, then a queued one.
  asnd.voice(0x00020001, kSamples, kSamples + 1200, 48000, second, second + 2 * 1024);
  asnd.mix();
  EXPECT_EQ(asnd.out(0, 0), 0);
  for (int f = 1; f < 600; ++f) ASSERT_EQ(asnd.out(f, 0), f) << f;
  // The first buffer's end switches to the second, at half volume.
  EXPECT_EQ(asnd.out(600, 0), 5000 / 2);
  EXPECT_EQ(asnd.out(1023, 1), (5000 + 423) / 2);
  EXPECT_EQ(asnd.machine.get32(kBlock + 48), second);
  EXPECT_EQ(asnd.machine.get32(kBlock + 36), 0u);  // no loop bit: the queue is emptied

  asnd.mix();  // the second buffer runs out with nothing queued: zeros, then the voice has no buffer
  EXPECT_EQ(asnd.out(1023, 0), 0);
  EXPECT_EQ(asnd.machine.get32(kBlock + 12), 0u);
}

TEST(AsndMicrocode, DoubleRateConsumesTwoSamplesAFrame) {
  Asnd asnd{kAsndNew};
  for (u32 i = 0; i < 4096; ++i) asnd.machine.put16(kSamples + 2 * i, static_cast<u16>(i));
  asnd.voice(0x00020001, kSamples, kSamples + 8192, 96000);
  asnd.mix();
  EXPECT_EQ(asnd.out(1, 0), 2);
  EXPECT_EQ(asnd.out(100, 0), 200);
}

TEST(AsndMicrocode, DelayCountsDownOverRequestsBeforeMixing) {
  Asnd asnd{kAsndNew};
  for (u32 i = 0; i < 4096; ++i) asnd.machine.put16(kSamples + 2 * i, 1000);
  asnd.voice(0x00020001, kSamples, kSamples + 8192, 48000, 0, 0, 1500);
  asnd.mix();
  EXPECT_EQ(asnd.machine.get32(kBlock + 4), 477u);
  asnd.mix(0x0222);
  EXPECT_EQ(asnd.machine.get32(kBlock + 4), 0u);
  EXPECT_EQ(asnd.out(500, 0), 0);
  asnd.mix();
  EXPECT_EQ(asnd.out(500, 0), 1000);
}

TEST(AsndMicrocode, StereoAtTheLastCacheWordTakesZeroAsItsSecondValue) {
  Asnd asnd{kAsndPairs};
  for (u32 i = 0; i < 64; ++i) asnd.machine.put16(kSamples + 2 * i, 0x1111);
  // Starts 28 bytes into a block, steps 2 bytes, so the first sample read lies at byte 30 (cache word 15).
  asnd.voice(0x00020003, kSamples + 28, kSamples + 120, 48000);
  asnd.mix();
  // Pair order: the odd slot takes the second value (0), the even slot the first.
  EXPECT_EQ(asnd.out(1, 0), 0x1111);
  EXPECT_EQ(asnd.out(1, 1), 0);
}

TEST(AsndMicrocode, OddCommandsAnswerAsTheyDid) {
  Asnd asnd{kAsndNew};
  // These two answers carry no valid bit: the CPU reads them only because it knows one is due.
  asnd.machine.mails({0x0777});
  EXPECT_EQ(asnd.machine.read_mail(), 0x00000000u);
  asnd.machine.mails({0x0888});
  EXPECT_EQ(asnd.machine.read_mail(), 0x22640000u);
  asnd.machine.mails({0x0999});
  EXPECT_EQ(asnd.machine.read_mail(), 0xDCD10003u);
  asnd.machine.mails({0xCDD10002});
  EXPECT_EQ(asnd.machine.read_mail(), 0x8071FEEDu);
}

}  // namespace
