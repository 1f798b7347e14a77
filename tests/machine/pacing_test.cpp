// Field pacing keeps fields to their wall-clock times and starts afresh after falling far behind.
#include "machine/pacing.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sablon::machine
