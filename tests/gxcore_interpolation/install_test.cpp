#include "renderer/gxcore/interpolation/install.hpp"

#include <gtest/gtest.h>

#include "renderer/gxcore/interpolation/state.hpp"

namespace {

namespace fi = orlith::gfx::frame_interp;

// The frame core reaches interpolation only through its table; installed entries answer with the module's
// own state, and uninstalled ones leave the frame core without in-between frames.
TEST(InterpInstall, FillsAndEmptiesTheFrameCoreEntries) {
  orlith::gfx::Neighbours n;
  fi::install_frame_entries(n);
  ASSERT_NE(n.interp_enabled, nullptr);
  ASSERT_NE(n.interp_frame_verdict, nullptr);
  ASSERT_NE(n.interp_totals, nullptr);
  fi::set_enabled(true);
  EXPECT_TRUE(n.interp_enabled());
  fi::set_enabled(false);
  EXPECT_FALSE(n.interp_enabled());
  EXPECT_EQ(n.interp_game_frame_number(), fi::game_frame_number());
  EXPECT_EQ(n.interp_frame_steps(), fi::frame_steps());
  n.interp_set_encoding_interpolated(true);
  EXPECT_TRUE(fi::encoding_interpolated());
  EXPECT_TRUE(n.interp_encoding_interpolated());
  n.interp_set_encoding_interpolated(false);
  n.interp_note_overload("a drawable came late");
  EXPECT_STREQ(fi::take_overload(), "a drawable came late");
  EXPECT_FALSE(n.interp_frame_verdict());  // switched off
  for (auto entry : {n.interp_frame_skipped, n.interp_tracing}) EXPECT_NE(entry, nullptr);
  EXPECT_NE(n.interp_dump_frame, nullptr);

  fi::uninstall_frame_entries(n);
  EXPECT_EQ(n.interp_enabled, nullptr);
  EXPECT_EQ(n.interp_frame_verdict, nullptr);
  EXPECT_EQ(n.interp_note_overload, nullptr);
  EXPECT_EQ(n.interp_dump_frame, nullptr);
}

}  // namespace
