// A natively owned frame ends through the frame table while renderer-owned output is off.
#include <gtest/gtest.h>

#include "machine/gx_session.hpp"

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

}  // namespace
