#include "dsp/hle/card_gba.hpp"

#include <gtest/gtest.h>

#include "dsp_machine.hpp"

namespace {

using dsp_test::CapturedOutput;
using dsp_test::DspMachine;

constexpr u32 kCard = 0x65D6CC6F;
constexpr u32 kGba = 0xDD7E72D5;

TEST(DspGbaKeys, ComputesBothWordsWithTheKeysPassedIn) {
  // Expected values from a separate model of the key arithmetic.
  struct Case {
    u32 challenge, colour, speed, length, key1, key2, first, second;
  } cases[] = {
      {0x11223344, 0x12, 0x00, 0x100, 0xA5A5A5A5, 0x5A5A5A5A, 0xB48796E1, 0xAEAEDADA},  // short program
      {0x11223344, 0x12, 0x01, 0x208, 0xA5A5A5A5, 0x5A5A5A5A, 0xB48796E1, 0xFBFADADB},
      {0x00000000, 0x03, 0xFE, 0x40000, 0x01020304, 0x10203040, 0x01020304, 0xF9BBFCC4},  // negative speed
      {0x00000000, 0x07, 0x81, 0x12345, 0x01020304, 0x10203040, 0x01020304, 0xF3D2F8E9},
  };
  for (const auto& c : cases) {
    const auto words = DSP::HLE::ComputeGbaKeyWords(c.challenge, c.colour, c.speed, c.length, c.key1, c.key2);
    EXPECT_EQ(words.first, c.first) << std::hex << c.length;
    EXPECT_EQ(words.second, c.second) << std::hex << c.length;
  }
  // With a short program and speed 0: ((t << 24) | (t << 16) | 0x80808080) ^ key2, t = (colour << 1) | 0x70.
  const u32 t = (0x12u << 1) | 0x70;
  EXPECT_EQ(DSP::HLE::ComputeGbaKeyWords(0, 0x12, 0, 0x100, 0, 0x0F0F0F0F).second,
            ((t << 24) | (t << 16) | 0x80808080) ^ 0x0F0F0F0F);
}

TEST(DspGbaMicrocode, AnswersOneRequestAtAMaskedAddressThenWaitsForTheNextMicrocode) {
  DspMachine machine{false};
  ASSERT_TRUE(machine.boot(kGba));
  EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
  const u32 block = 0x00003000;
  const u8 challenge[4] = {0x44, 0x33, 0x22, 0x11};  // read in little-endian order
  std::copy(challenge, challenge + 4, machine.guest(block));
  machine.put32(block + 4, 0x12);
  machine.put32(block + 8, 0x01);
  machine.put32(block + 12, 0x208);
  machine.put32(block + 16, 0x80004000);

  CapturedOutput output;
  machine.mails({0x80001234});  // not the request: warned, ignored
  EXPECT_TRUE(output.contains("GBAUCode - Expected request mail but got 80001234"));
  machine.mails({0xABBA0000, 0x80000000 | block});
  EXPECT_EQ(machine.read_mail(), 0xDCD10003u);
  EXPECT_EQ(machine.get32(0x4000), 0x11223344u ^ DSP::HLE::kGbaKey1);
  EXPECT_EQ(machine.get32(0x4004), 0xA1A08081u ^ DSP::HLE::kGbaKey2);
  ASSERT_TRUE(machine.run());
  EXPECT_EQ(machine.interrupts, 0);  // nothing waits any more

  // Done: the reset task returns to the boot ROM.
  machine.mails({0xCDD10002});
  EXPECT_EQ(machine.read_mail(), 0x8071FEEDu);
}

TEST(DspCardMicrocode, AnyMailReturnsToTheRomAndOnlyTheUnlockIsQuiet) {
  for (const u32 mail : {0xFF000000u, 0x12345678u}) {
    DspMachine machine{false};
    ASSERT_TRUE(machine.boot(kCard));
    EXPECT_EQ(machine.read_mail(), 0xDCD10000u);
    CapturedOutput output;
    machine.mails({mail});
    EXPECT_EQ(output.contains("CARDUCode - unknown command: 12345678"), mail == 0x12345678u);
    EXPECT_EQ(machine.read_mail(), 0x8071FEEDu);
  }
}

}  // namespace
