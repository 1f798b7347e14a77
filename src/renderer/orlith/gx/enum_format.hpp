// Text forms of the GX enumerations in log messages: the value's name, all of its names joined by "|"
// where one value has several, else the type name with the number, as "GXAttr(26)".
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "renderer/orlith/gx/enums.hpp"

namespace orlith::gx {

std::string attr_name(u32 value);
std::string attr_type_name(u32 value);
std::string comp_cnt_name(u32 value);
std::string comp_type_name(u32 value);
std::string channel_id_name(u32 value);
std::string tex_fmt_name(u32 value);
std::string tlut_fmt_name(u32 value);

}  // namespace orlith::gx

#define ORLITH_GX_ENUM_FORMATTER(Type, namer)                                       \
  template <>                                                                       \
  struct fmt::formatter<Type> : fmt::formatter<std::string_view> {                  \
    template <typename Context>                                                     \
    auto format(Type value, Context& ctx) const {                                   \
      const std::string text = orlith::gx::namer(static_cast<u32>(value));          \
      return fmt::formatter<std::string_view>::format(std::string_view{text}, ctx); \
    }                                                                               \
  };

ORLITH_GX_ENUM_FORMATTER(GXAttr, attr_name)
ORLITH_GX_ENUM_FORMATTER(GXAttrType, attr_type_name)
ORLITH_GX_ENUM_FORMATTER(GXCompCnt, comp_cnt_name)
ORLITH_GX_ENUM_FORMATTER(GXCompType, comp_type_name)
ORLITH_GX_ENUM_FORMATTER(GXChannelID, channel_id_name)
ORLITH_GX_ENUM_FORMATTER(GXTexFmt, tex_fmt_name)
ORLITH_GX_ENUM_FORMATTER(GXTlutFmt, tlut_fmt_name)

#undef ORLITH_GX_ENUM_FORMATTER
