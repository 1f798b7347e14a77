// Field pacing keeps fields to their wall-clock times and starts afresh after falling far behind.
#include "machine/pacing.hpp"

#include <gtest/gtest.h>

#include "machine/vi.hpp"

namespace sablon::machine {
namespace {

TEST(FieldPacer, HoldsEachFieldToItsTimeAndResyncsWhenFarBehind) {
  FieldPacer pacer;
  pacer.start(1000, 100);
  EXPECT_EQ(pacer.field_ended(1010), 1100u) << "early: wait for the field's time";
  EXPECT_EQ(pacer.field_ended(1250), 1250u) << "late: go on at once";
  EXPECT_EQ(pacer.field_ended(1260), 1300u) << "the late field did not move the schedule";
  EXPECT_EQ(pacer.resyncs(), 0u);
  EXPECT_EQ(pacer.field_ended(5000), 5000u) << "more than four fields behind";
  EXPECT_EQ(pacer.resyncs(), 1u);
  EXPECT_EQ(pacer.field_ended(5010), 5100u) << "counted from the resync";
}

TEST(FieldPacer, FollowsANewFieldLengthFromNow) {
  FieldPacer pacer;
  pacer.start(1000, 100);
  EXPECT_EQ(pacer.field_ended(1010), 1100u);
  pacer.follow(1100, 100);
  EXPECT_EQ(pacer.field_ended(1150), 1200u) << "the same length keeps the schedule";
  pacer.follow(1200, 120);
  EXPECT_EQ(pacer.field_ended(1210), 1320u) << "the new length counts from the change";
  EXPECT_EQ(pacer.field_ended(1330), 1440u);
}

TEST(VideoField, LastsHalfAFrameOfItsFormat) {
  GcnViState vi{};
  gcn_vi_init(&vi, 0);
  // 525 lines of 46332 cycles at 729 MHz, halved: 16.6833 ms, the 59.94 fields a second of NTSC.
  EXPECT_EQ(gcn_vi_field_ns(&vi), 16'683'333u);
  // PAL: 625 lines of 46656 cycles, halved: 14,580,000 cycles, 20 ms exactly.
  vi.registers[kViDisplayConfig / 2] = static_cast<u16>(1u << kViFormatShift);
  EXPECT_EQ(gcn_vi_field_ns(&vi), 20'000'000u);
}

}  // namespace
}  // namespace sablon::machine
