/*
 * Checks the text that GX enum values format to, and the component counts, byte sizes and validity
 * of vertex attribute formats. Tables pair each input with its expected result, and the death test
 * covers pairs for which the size functions end the process instead of returning.
 */
#include "renderer/orlith/gx/enum_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sablon::test {
namespace {

namespace gx = orlith::gx;

TEST(EnumFormatTest, NamesJoinedNamesAndFallbacks) {
  // Values that several enumerators share print all their names joined by a bar, as component type
  // 0 does. Values without a name print the type and the number, so a log line still identifies
  // them.
  const std::pair<std::string, const char*> cases[] = {
      {fmt::format("{}", GX_VA_POS), "GX_VA_POS"},
      {fmt::format("{}", static_cast<GXAttr>(26)), "GXAttr(26)"},
      {fmt::format("{}", GX_VA_NULL), "GX_VA_NULL"},
      {fmt::format("{}", static_cast<GXAttrType>(4)), "GXAttrType(4)"},
      {fmt::format("{}", static_cast<GXCompType>(0)), "GX_U8|GX_RGB565"},
      {fmt::format("{}", static_cast<GXCompType>(5)), "GX_RGBA8"},
      {fmt::format("{}", static_cast<GXCompType>(6)), "GXCompType(6)"},
      {fmt::format("{}", static_cast<GXCompCnt>(0)), "GX_POS_XY|GX_NRM_XYZ|GX_CLR_RGB|GX_TEX_S"},
      {fmt::format("{}", static_cast<GXCompCnt>(1)), "GX_POS_XYZ|GX_NRM_NBT|GX_CLR_RGBA|GX_TEX_ST"},
      {fmt::format("{}", static_cast<GXCompCnt>(2)), "GX_NRM_NBT3"},
      {fmt::format("{}", static_cast<GXCompCnt>(3)), "GXCompCnt(3)"},
      {fmt::format("{}", static_cast<GXChannelID>(9)), "GXChannelID(9)"},
      {fmt::format("{}", static_cast<GXChannelID>(255)), "GX_COLOR_NULL"},
      {fmt::format("{}", static_cast<GXTexFmt>(7)), "GXTexFmt(7)"},
      {fmt::format("{}", static_cast<GXTexFmt>(9)), "GXTexFmt(9)"},
      {fmt::format("{}", static_cast<GXTexFmt>(70)), "GX_TF_RGBA8_PC"},
      {fmt::format("{}", static_cast<GXTlutFmt>(3)), "GXTlutFmt(3)"},
      // Format specifications apply to the text as to any string.
      {fmt::format("{:>20}", GX_VA_POS), "           GX_VA_POS"},
      {fmt::format("{:*<{}}", GX_VA_NRM, 12), "GX_VA_NRM***"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(EnumFormatTest, AttributeComponentCountsAndSizes) {
  struct Case {
    u32 attr, value, expected;
  };
  // The same value means different things by attribute: 0 gives two components for a position but
  // three for a normal. Both NBT forms count nine, three vectors of three, and a matrix index is
  // one whatever the value says.
  const Case counts[] = {
      {GX_VA_TEX3MTXIDX, 5, 1},    {GX_VA_CLR0, 7, 1},        {GX_VA_POS, GX_POS_XY, 2},
      {GX_VA_POS, GX_POS_XYZ, 3},  {GX_VA_NRM, 0, 3},         {GX_VA_NRM, GX_NRM_NBT, 9},
      {GX_VA_NRM, GX_NRM_NBT3, 9}, {GX_VA_TEX7, GX_TEX_S, 1}, {GX_VA_TEX0, GX_TEX_ST, 2},
  };
  for (const Case& c : counts) EXPECT_EQ(gx::comp_cnt_count(c.attr, c.value), c.expected) << c.attr << " " << c.value;
  // Packed colours give the size of the whole colour: RGBA6 is 4 * 6 = 24 bits, so 3 bytes. Other
  // attributes give the size of one component.
  const Case sizes[] = {
      {GX_VA_PNMTXIDX, 7, 1},  {GX_VA_CLR1, GX_RGBA6, 3}, {GX_VA_CLR0, GX_RGBA4, 2}, {GX_VA_CLR0, GX_RGBX8, 4},
      {GX_VA_TEX0, GX_F32, 4}, {GX_VA_NRM, GX_S16, 2},    {GX_VA_POS, GX_S8, 1},
  };
  for (const Case& c : sizes) EXPECT_EQ(gx::comp_type_size(c.attr, c.value), c.expected) << c.attr << " " << c.value;
}

TEST(EnumFormatDeathTest, AttributeSizesOfPairsThatNoVertexCarriesEndTheProcess) {
  // Callers check guest formats first (a vertex naming such a pair fails its chunk instead).
  EXPECT_DEATH(gx::comp_cnt_count(GX_VA_POS, 2), "comp_cnt_count: Unsupported attr/cnt GX_VA_POS GX_NRM_NBT3");
  // Code 5 is a colour format, so it has no size for a position; the last check below accepts the
  // same code for a colour.
  EXPECT_DEATH(gx::comp_type_size(GX_VA_POS, 5), "comp_type_size: Unsupported component type GX_RGBA8");
  EXPECT_FALSE(gx::attr_pair_valid(GX_VA_POS, GX_POS_XYZ, 5));
  EXPECT_FALSE(gx::attr_pair_valid(GX_VA_NBT, GX_NRM_NBT, GX_S16));
  EXPECT_TRUE(gx::attr_pair_valid(GX_VA_CLR0, GX_CLR_RGBA, 5));
}

}  // namespace
}  // namespace sablon::test
