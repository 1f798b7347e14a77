// The parts of a GX-path WGSL module that the stage generators fill in, and their shared helpers.
#pragma once

#include <fmt/format.h>

#include <string>

#include "renderer/orlith/gx/pipeline_config.hpp"
#include "renderer/orlith/gx/shader/shader_module.hpp"
#include "renderer/orlith/gx/shader_info.hpp"

namespace orlith::gx::shader {

struct Sections {
  std::string outputMembers;
  std::string vertexHead;
  std::string vertexTail;
  std::string fragmentHead;
  std::string fragmentTail;
};

// Appends one statement on its own indented line.
template <typename... Args>
void emit(std::string& section, fmt::format_string<Args...> format, Args&&... args) {
  section += "\n    ";
  fmt::format_to(std::back_inserter(section), format, std::forward<Args>(args)...);
}

template <typename... Args>
[[noreturn]] void refuse(fmt::format_string<Args...> format, Args&&... args) {
  throw ShaderKeyError(fmt::format(format, std::forward<Args>(args)...));
}

inline bool has_bit(u32 mask, u32 index) { return index < 32 && (mask & (1u << index)) != 0; }

// Matrix tables of the uniform block; indices past them are limited to the last entry.
inline constexpr u32 kPosTexMatrices = 20;
inline constexpr u32 kNormalMatrices = 10;
inline constexpr u32 kIdentityTexMtx = 60;

// The local holding an attribute, or its stand-in when the vertex lacks it.
std::string vtx_attr(const ShaderConfig& config, u32 attr);
// The normalised coordinate `tc` in the fragment stage, or (0, 0) when it is not interpolated.
std::string frag_tex_uv(const ShaderInfo& info, u32 tc);
// The rasterised channel of a TEV channel id; throws for ids naming no channel.
u32 color_channel(u32 channel_id);

void vertex_head(const ShaderConfig& config, const ShaderInfo& info, Sections& out);
void vertex_tail(const ShaderConfig& config, const ShaderInfo& info, Sections& out);
void fragment_registers(const ShaderInfo& info, Sections& out);
void fragment_textures(const ShaderConfig& config, const ShaderInfo& info, Sections& out);
void fragment_tail(const ShaderConfig& config, const ShaderInfo& info, Sections& out);

}  // namespace orlith::gx::shader
