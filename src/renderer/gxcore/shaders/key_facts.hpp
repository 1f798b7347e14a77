// The decisions a specialised module takes from its key before any text is written, and the small text
// helpers the stage emitters share.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "renderer/orlith/native/shader_key.hpp"

namespace gxnative::gxcore::shaders {

struct KeyFacts {
  unsigned tex_gens = 0;  // generators emitted, at most eight
  bool has_emboss = false;
  bool color1_output = false;
  bool lit0 = false;
  bool lit1 = false;
  bool any_lit = false;
  bool needs_normal = false;
  bool needs_normal_bank = false;
  bool lights_declared = false;
  bool cached_vectors_declared = false;
  bool vertex_normal_input = false;
  bool binormal_input = false;
  bool tangent_input = false;
  unsigned texture_group = 2;
  std::uint8_t used_units = 0;  // bit n: GX texture map n is sampled
  bool one_unit = true;         // a lone used map binds as unit 0
  bool has_indirect = false;

  // The unit a texture map is sampled through in this module.
  unsigned unit_of(unsigned texmap) const { return one_unit ? 0 : (texmap & 7); }
};

KeyFacts key_facts(const ShaderKey& key);

// The GX texture maps the TEV stages sample, directly or through their indirect stages: bit n for map n;
// {0} without TEV or when no stage samples, since the plain colour path reads map 0.
std::uint8_t used_texture_units(const ShaderKey& key);

// The texgen a stage or indirect stage samples with: its own when it exists, else texgen 0.
inline unsigned texcoord_or_zero(const ShaderKey& key, unsigned texcoord) {
  return texcoord < key.num_tex_gens ? texcoord : 0;
}

// Whether stage `stage` takes a texture sample.
inline bool stage_samples(const ShaderKey& key, const TevStageKey& stage) {
  return stage.tevorders_enable != 0 && key.num_tex_gens != 0 && key.textured != 0;
}

// Whether the stage reads its indirect stage's texture.
bool stage_indirect_lookup(const ShaderKey& key, const TevStageKey& stage);

inline constexpr char kRgbaSwizzle[4] = {'r', 'g', 'b', 'a'};

// The four letters of a swap table, each source component taken modulo 4.
inline std::string swizzle(const std::array<std::uint8_t, 4>& swap) {
  return {kRgbaSwizzle[swap[0] & 3], kRgbaSwizzle[swap[1] & 3], kRgbaSwizzle[swap[2] & 3], kRgbaSwizzle[swap[3] & 3]};
}

template <typename... Args>
void emit(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

void emit_lighting_chan(std::string& out, const ShaderKey& key, unsigned channel);
void emit_vertex_stage(std::string& out, const ShaderKey& key, const KeyFacts& facts);
void emit_passthrough_fragment(std::string& out, const ShaderKey& key);
void emit_tev_fragment(std::string& out, const ShaderKey& key, const KeyFacts& facts);
// The output record (when one is needed) and the entry line shared by both fragment forms.
void emit_fragment_head(std::string& out, const ShaderKey& key);

}  // namespace gxnative::gxcore::shaders
