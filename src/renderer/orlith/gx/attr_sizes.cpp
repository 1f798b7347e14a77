/*
 * Answers how many components a vertex attribute has and how many bytes each takes, from its raw
 * attribute, count and type codes. Two lookups return nothing for combinations they do not know.
 * The two public getters turn that into a fatal log, while the validity check reports it as false,
 * so untested codes should go through the check first.
 */
#include <optional>

#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx {
namespace {

bool is_matrix_index(u32 attr) { return attr <= GX_VA_TEX7MTXIDX; }
bool is_color(u32 attr) { return attr == GX_VA_CLR0 || attr == GX_VA_CLR1; }
bool is_tex_coord(u32 attr) { return attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7; }

std::optional<u32> count_of(u32 attr, u32 cnt) {
  // Matrix indices and colours ignore the count code. A colour counts as one component because
  // kColorSizes already gives the size of the whole packed colour.
  if (is_matrix_index(attr) || is_color(attr)) return 1;
  if (attr == GX_VA_POS && cnt <= GX_POS_XYZ) return cnt == GX_POS_XY ? 2 : 3;
  // The other normal layouts carry normal, tangent and binormal, three vectors of three
  // components.
  if (attr == GX_VA_NRM && cnt <= GX_NRM_NBT3) return cnt == GX_NRM_XYZ ? 3 : 9;
  if (is_tex_coord(attr) && cnt <= GX_TEX_ST) return cnt == GX_TEX_S ? 1 : 2;
  return std::nullopt;
}

constexpr u32 kColorSizes[] = {2, 3, 4, 2, 3, 4};  // RGB565, RGB8, RGBX8, RGBA4, RGBA6, RGBA8
constexpr u32 kScalarSizes[] = {1, 1, 2, 2, 4};    // U8, S8, U16, S16, F32

std::optional<u32> size_of(u32 attr, u32 type) {
  if (is_matrix_index(attr)) return 1;
  if (is_color(attr)) return type < std::size(kColorSizes) ? std::optional<u32>{kColorSizes[type]} : std::nullopt;
  return type < std::size(kScalarSizes) ? std::optional<u32>{kScalarSizes[type]} : std::nullopt;
}

}  // namespace

u32 comp_cnt_count(u32 attr, u32 cnt) {
  if (const auto count = count_of(attr, cnt)) return *count;
  kGxLog.fatal("comp_cnt_count: Unsupported attr/cnt {} {}", static_cast<GXAttr>(attr), static_cast<GXCompCnt>(cnt));
}

u32 comp_type_size(u32 attr, u32 type) {
  if (const auto size = size_of(attr, type)) return *size;
  kGxLog.fatal("comp_type_size: Unsupported component type {}", static_cast<GXCompType>(type));
}

bool attr_pair_valid(u32 attr, u32 cnt, u32 type) {
  return attr < kVertexAttrCount && count_of(attr, cnt).has_value() && size_of(attr, type).has_value();
}

}  // namespace orlith::gx
