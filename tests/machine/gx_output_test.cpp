// A natively owned frame ends through the frame table while renderer-owned output is off.
#include <gtest/gtest.h>

#include <array>

#include "machine/gx_session.hpp"
#include "machine_fixture.hpp"
#include "runtime/reservation.hpp"

namespace {

int g_completions = 0;
u32 g_answer = 1;

u32 complete(u32 events, u32 token) {
  EXPECT_EQ(events, 0u);
  EXPECT_EQ(token, 0u);
  ++g_completions;
  return g_answer;
}

TEST(GxOutput, AFrameCompletesThroughTheFrameTableWhenOwnedOutputIsOff) {
  GcWiiNativeFrameApi frame{kGcWiiNativeFrameApiVersion, 0, nullptr, nullptr, complete, nullptr};
  EXPECT_EQ(wii_gx_output_complete(nullptr, &frame), 1);
  g_answer = 0;
  EXPECT_EQ(wii_gx_output_complete(nullptr, &frame), 0) << "the table's refusal";
  EXPECT_EQ(g_completions, 2);
  frame.version = 2;
  EXPECT_EQ(wii_gx_output_complete(nullptr, &frame), 0) << "only version 1 is known";
  frame = {kGcWiiNativeFrameApiVersion, 0, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(wii_gx_output_complete(nullptr, &frame), 0);
  EXPECT_EQ(wii_gx_output_complete(nullptr, nullptr), 0);
  EXPECT_EQ(g_completions, 2);
  EXPECT_EQ(wii_gx_output_allocation_alignment(nullptr), 32u);
}

// An EFB copy into guest memory is a device's write: it ends a reservation on a line it writes, through
// any view, and leaves one beside it.
using GxCopy = sablon::machine::testing::MachineFixture;
TEST_F(GxCopy, ACopyEndsAReservationOnALineItWrites) {
  const std::array<u8, 32> bytes{1, 2, 3};
  sablon::runtime::reservation_take(cpu(), 0x80100020);
  ASSERT_TRUE(sablon::machine::gx_write_copy(machine(), 0x00100000, bytes.data(), 32, 0, 0, 0, 0));
  EXPECT_EQ(cpu()->reserve_valid, 1);
  ASSERT_TRUE(sablon::machine::gx_write_copy(machine(), 0x80100010, bytes.data(), 32, 0, 0, 0, 0));
  EXPECT_EQ(cpu()->reserve_valid, 0);
  EXPECT_EQ(mem_read8_legacy(cpu(), 0xC0100012), 3);
}

}  // namespace
