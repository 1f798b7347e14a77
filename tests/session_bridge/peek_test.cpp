/*
 * Checks single-pixel reads of the EFB's colour and depth. answer_peek returns 1 and fills in the
 * value, or returns 0 when it refuses; the caller's generation number decides whether an earlier
 * read may be used again. Tests therefore pick that number on purpose, to get either the old
 * picture or a new one.
 */
#include "bridge_fixture.hpp"
#include "renderer/session/bridge/efb_peeks.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

TEST(PeekTexel, ReadsTheTexelUnderTheCentreOfTheLogicalPixel) {
  struct Case {
    std::uint32_t width, height, x, y, column, row;
  };
  // The centre is scaled and rounded down: at three times the size, 639.5 x 3 = 1918.5 gives
  // column 1918.
  for (const Case& c :
       {Case{640, 528, 0, 0, 0, 0}, Case{1280, 1056, 0, 0, 1, 1}, Case{1920, 1584, 639, 527, 1918, 1582},
        Case{640, 528, 639, 527, 639, 527}, Case{16384, 16384, 639, 527, 16371, 16368}}) {
    EXPECT_EQ(bridge::peek_texel(c.width, c.height, c.x, c.y), std::make_pair(c.column, c.row))
        << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
  }
}

TEST_F(BridgeTest, PeeksAnswerFromOneReadUntilTheEfbGenerationMoves) {
  paint(0, 0, 640, 528, {1, 2, 3});
  paint(639, 527, 1, 1, {200, 100, 50});
  std::uint32_t value = 0;
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekColor, 639, 527, &value, 5, 0), 1u);
  // Alpha is on top, then red, green and blue: 200, 100 and 50 are C8, 64 and 32.
  EXPECT_EQ(value, 0xFFC86432u);
  // Refused in turn: one column too far, one row too far, an unknown kind and no place for the
  // answer.
  EXPECT_EQ(bridge::answer_peek(bridge::kPeekColor, 640, 0, &value, 5, 0), 0u);
  EXPECT_EQ(bridge::answer_peek(bridge::kPeekColor, 0, 528, &value, 5, 0), 0u);
  EXPECT_EQ(bridge::answer_peek(3, 0, 0, &value, 5, 0), 0u);
  EXPECT_EQ(bridge::answer_peek(bridge::kPeekColor, 0, 0, nullptr, 5, 0), 0u);

  // The same generation answers from the copy already read, even though the EFB changed meanwhile.
  paint(639, 527, 1, 1, {9, 9, 9});
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekColor, 639, 527, &value, 5, 0), 1u);
  EXPECT_EQ(value, 0xFFC86432u);
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekColor, 639, 527, &value, 6, 0), 1u);
  EXPECT_EQ(value, 0xFF090909u);

  // Depth where nothing was drawn since the frame's far clear.
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekDepth, 10, 10, &value, 6, 0), 1u);
  EXPECT_EQ(value, 0xFFFFFFu);
}

TEST_F(BridgeTest, ColourPeeksKeepAlphaOnlyForAnEfbFormatThatHasIt) {
  gxnative::gxcore::EfbCopyCommand clear = display_command(0, 0, 640, 528);
  clear.clear = 1;
  clear.clear_color = {10, 20, 30, 0x40};
  clear.write_color = clear.write_alpha = 1;
  bridge::record_efb_clear(clear);
  std::uint32_t value = 0;
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekColor, 5, 5, &value, 1, bridge::kPixelFormatRgba6Z24), 1u);
  EXPECT_EQ(value, 0x400A141Eu);
  // Same pixel and generation, but this format has no alpha, so the stored 0x40 is answered as FF.
  ASSERT_EQ(bridge::answer_peek(bridge::kPeekColor, 5, 5, &value, 1, 0), 1u) << "RGB8 with Z24";
  EXPECT_EQ(value, 0xFF0A141Eu);
}

}  // namespace
}  // namespace bridge_test
