#include "renderer/gxcore/native/positions_written.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "renderer/orlith/frame/frame_interp.hpp"

namespace {

using orlith::gfx::gxcore::positions_written;
namespace fi = orlith::gfx::frame_interp;

// A draw naming `array` as its position array, of which it needs `need` bytes and has `have`.
gxnative::gxcore::DrawPlan plan_over(std::vector<std::uint8_t>& array, std::uint32_t id, std::uint32_t need,
                                     std::uint32_t have) {
  gxnative::gxcore::DrawPlan plan;
  plan.raw.position_array_id = id;
  plan.raw.position_array = array.data();
  plan.raw.position_array_needed = need;
  plan.raw.position_array_available = have;
  return plan;
}

TEST(PositionsWritten, AnArrayCountsAsChangedForOneMoreGameFrame) {
  std::vector<std::uint8_t> array(256, 3);
  gxnative::gxcore::DrawPlan plan = plan_over(array, 0xBEEF, 128, 256);
  fi::end_game_frame();
  EXPECT_TRUE(positions_written(plan)) << "first seen";
  fi::end_game_frame();
  EXPECT_TRUE(positions_written(plan)) << "changed in the frame before";
  fi::end_game_frame();
  EXPECT_FALSE(positions_written(plan));
  EXPECT_FALSE(positions_written(plan)) << "answered again in the same frame";
  fi::end_game_frame();
  array[5] = 4;
  EXPECT_TRUE(positions_written(plan)) << "rewritten";
  fi::end_game_frame();
  fi::end_game_frame();
  // Needing more of the array than was hashed hashes it again: a longer array is a change.
  plan.raw.position_array_needed = 256;
  EXPECT_TRUE(positions_written(plan));
}

TEST(PositionsWritten, NeverReadsPastTheAvailableBytes) {
  std::vector<std::uint8_t> array(64, 1);
  const gxnative::gxcore::DrawPlan plan = plan_over(array, 0xCAFE, 32, 16);
  fi::end_game_frame();
  EXPECT_TRUE(positions_written(plan)) << "first seen";
  fi::end_game_frame();
  fi::end_game_frame();
  EXPECT_FALSE(positions_written(plan));
  fi::end_game_frame();
  array[20] = 9;  // beyond what the draw has
  EXPECT_FALSE(positions_written(plan));
  fi::end_game_frame();
  array[10] = 9;
  EXPECT_TRUE(positions_written(plan));
}

}  // namespace
