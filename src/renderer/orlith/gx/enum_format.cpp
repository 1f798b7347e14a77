/*
 * Turns GX enumeration values into text by scanning constant tables. Each public function passes
 * its own table and type name to lookup, which does the joining and the numeric fallback. The
 * tables hold literals and nothing here changes state, so the functions can be called at any time
 * and in any order.
 */
#include "renderer/orlith/gx/enum_format.hpp"

#include <array>
#include <span>
#include <utility>

namespace orlith::gx {
namespace {

// The name views a string literal, so rows own no memory.
struct Named {
  u32 value;
  std::string_view name;
};

// Scans the whole table without stopping at the first match, because a value may have several
// rows. Names come out in row order, and the table need not be sorted or free of gaps.
std::string lookup(std::span<const Named> table, u32 value, std::string_view type) {
  std::string out;
  for (const auto& row : table) {
    if (row.value != value) continue;
    if (!out.empty()) out += '|';
    out += row.name;
  }
  // An empty result means no row matched, which holds as long as no row has an empty name.
  if (out.empty()) out = fmt::format("{}({})", type, value);
  return out;
}

// Jumps from 25 to 255, so a value between them, such as 30, prints as "GXAttr(30)".
constexpr Named kAttrs[] = {
    {0, "GX_VA_PNMTXIDX"},   {1, "GX_VA_TEX0MTXIDX"},  {2, "GX_VA_TEX1MTXIDX"},  {3, "GX_VA_TEX2MTXIDX"},
    {4, "GX_VA_TEX3MTXIDX"}, {5, "GX_VA_TEX4MTXIDX"},  {6, "GX_VA_TEX5MTXIDX"},  {7, "GX_VA_TEX6MTXIDX"},
    {8, "GX_VA_TEX7MTXIDX"}, {9, "GX_VA_POS"},         {10, "GX_VA_NRM"},        {11, "GX_VA_CLR0"},
    {12, "GX_VA_CLR1"},      {13, "GX_VA_TEX0"},       {14, "GX_VA_TEX1"},       {15, "GX_VA_TEX2"},
    {16, "GX_VA_TEX3"},      {17, "GX_VA_TEX4"},       {18, "GX_VA_TEX5"},       {19, "GX_VA_TEX6"},
    {20, "GX_VA_TEX7"},      {21, "GX_POS_MTX_ARRAY"}, {22, "GX_NRM_MTX_ARRAY"}, {23, "GX_TEX_MTX_ARRAY"},
    {24, "GX_LIGHT_ARRAY"},  {25, "GX_VA_NBT"},        {255, "GX_VA_NULL"},
};
constexpr Named kAttrTypes[] = {{0, "GX_NONE"}, {1, "GX_DIRECT"}, {2, "GX_INDEX8"}, {3, "GX_INDEX16"}};
// What a count means depends on its attribute, which lookup does not know, so 0 prints as
// "GX_POS_XY|GX_NRM_XYZ|GX_CLR_RGB|GX_TEX_S" while 2 has the single name "GX_NRM_NBT3".
constexpr Named kCompCnts[] = {
    {0, "GX_POS_XY"},  {0, "GX_NRM_XYZ"},  {0, "GX_CLR_RGB"}, {0, "GX_TEX_S"},    {1, "GX_POS_XYZ"},
    {1, "GX_NRM_NBT"}, {1, "GX_CLR_RGBA"}, {1, "GX_TEX_ST"},  {2, "GX_NRM_NBT3"},
};
// Number and colour types share these values: 4 prints as "GX_F32|GX_RGBA6", but 5 is a colour
// type alone.
constexpr Named kCompTypes[] = {
    {0, "GX_U8"},  {0, "GX_RGB565"}, {1, "GX_S8"},  {1, "GX_RGB8"},  {2, "GX_U16"},   {2, "GX_RGBX8"},
    {3, "GX_S16"}, {3, "GX_RGBA4"},  {4, "GX_F32"}, {4, "GX_RGBA6"}, {5, "GX_RGBA8"},
};
constexpr Named kChannels[] = {
    {0, "GX_COLOR0"},   {1, "GX_COLOR1"},     {2, "GX_ALPHA0"},     {3, "GX_ALPHA1"},      {4, "GX_COLOR0A0"},
    {5, "GX_COLOR1A1"}, {6, "GX_COLOR_ZERO"}, {7, "GX_ALPHA_BUMP"}, {8, "GX_ALPHA_BUMPN"}, {255, "GX_COLOR_NULL"},
};
// Sparse by nature: a value without a row, such as 7, prints as "GXTexFmt(7)".
constexpr Named kTexFmts[] = {
    {0, "GX_TF_I4"},     {1, "GX_TF_I8"},      {2, "GX_TF_IA4"},       {3, "GX_TF_IA8"},     {4, "GX_TF_RGB565"},
    {5, "GX_TF_RGB5A3"}, {6, "GX_TF_RGBA8"},   {14, "GX_TF_CMPR"},     {17, "GX_TF_Z8"},     {19, "GX_TF_Z16"},
    {22, "GX_TF_Z24X8"}, {32, "GX_CTF_R4"},    {34, "GX_CTF_RA4"},     {35, "GX_CTF_RA8"},   {38, "GX_CTF_YUVA8"},
    {39, "GX_CTF_A8"},   {40, "GX_CTF_R8"},    {41, "GX_CTF_G8"},      {42, "GX_CTF_B8"},    {43, "GX_CTF_RG8"},
    {44, "GX_CTF_GB8"},  {48, "GX_CTF_Z4"},    {57, "GX_CTF_Z8M"},     {58, "GX_CTF_Z8L"},   {60, "GX_CTF_Z16L"},
    {65, "GX_TF_R8_PC"}, {67, "GX_TF_RG8_PC"}, {70, "GX_TF_RGBA8_PC"}, {78, "GX_TF_BC1_PC"},
};
constexpr Named kTlutFmts[] = {{0, "GX_TL_IA8"}, {1, "GX_TL_RGB565"}, {2, "GX_TL_RGB5A3"}};

}  // namespace

std::string attr_name(u32 value) { return lookup(kAttrs, value, "GXAttr"); }
std::string attr_type_name(u32 value) { return lookup(kAttrTypes, value, "GXAttrType"); }
std::string comp_cnt_name(u32 value) { return lookup(kCompCnts, value, "GXCompCnt"); }
std::string comp_type_name(u32 value) { return lookup(kCompTypes, value, "GXCompType"); }
std::string channel_id_name(u32 value) { return lookup(kChannels, value, "GXChannelID"); }
std::string tex_fmt_name(u32 value) { return lookup(kTexFmts, value, "GXTexFmt"); }
std::string tlut_fmt_name(u32 value) { return lookup(kTlutFmts, value, "GXTlutFmt"); }

}  // namespace orlith::gx
