#include "renderer/gxcore/interpolation/install.hpp"

#include <gtest/gtest.h>

#include "renderer/gxcore/interpolation/blend_draw.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/gxcore/native/interp_helper.hpp"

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
  // Frame dumps are written only where this module's setting points.
  ASSERT_NE(n.interp_dump_directory, nullptr);
  EXPECT_EQ(n.interp_dump_directory(), fi::dump_directory());

  fi::uninstall_frame_entries(n);
  EXPECT_EQ(n.interp_enabled, nullptr);
  EXPECT_EQ(n.interp_frame_verdict, nullptr);
  EXPECT_EQ(n.interp_note_overload, nullptr);
  EXPECT_EQ(n.interp_dump_frame, nullptr);
  EXPECT_EQ(n.interp_dump_directory, nullptr);
}

// The native path blends through its service table; installed, it answers with this module's slots.
TEST(InterpInstall, FillsAndEmptiesTheNativeBlendService) {
  fi::install_blend_service();
  ASSERT_TRUE(orlith::gfx::gxcore::blend_service_ready());
  const orlith::gfx::gxcore::BlendService& service = orlith::gfx::gxcore::blend_service();
  fi::DrawInput input;  // key 0: takes no part
  gxnative::gxcore::VertexShaderConstants constants{};
  EXPECT_EQ(service.blend_draw(input, constants, false, nullptr), nullptr);
  EXPECT_EQ(service.blended_step(3), fi::blended_step(3));
  EXPECT_EQ(service.blended_positions(0), nullptr);
  EXPECT_EQ(service.blended_pixel(0), nullptr);
  EXPECT_EQ(service.blended_texcoord_mask(), 0);
  fi::uninstall_blend_service();
  EXPECT_FALSE(orlith::gfx::gxcore::blend_service_ready());
}

}  // namespace
