/*
 * Derives from a shader key the facts that decide which inputs, outputs and bindings a shader
 * needs. key_facts scans the generators once, then builds its flags on one another, so their order
 * matters: lighting rests on the colour outputs, and the normal bank and cached vectors rest on
 * lighting and needs_normal. It calls channel_lit_path per channel and used_texture_units for
 * textured keys.
 */
#include "renderer/gxcore/shaders/key_facts.hpp"

#include <algorithm>
#include <bit>

#include "renderer/gxcore/shaders/shader_generator.hpp"

namespace gxnative::gxcore {

bool channel_lit_path(const ShaderKey& key, unsigned channel) {
  if ((key.chan_captured_mask & (1u << channel)) == 0) return false;
  const LightChanKey& colour = key.litchan[channel];
  // Colour entries come first and alpha entries follow: channel 0 reads entries 0 and 2, channel 1
  // reads 1 and 3. An unlit channel still takes this path when either material source is 0.
  const LightChanKey& alpha = key.litchan[channel + 2];
  return colour.enablelighting != 0 || alpha.enablelighting != 0 || colour.matsource == 0 || alpha.matsource == 0;
}

namespace shaders {

namespace {

constexpr std::uint8_t kTexGenEmboss = 1;
constexpr std::uint8_t kTexGenColor1 = 3;
constexpr std::uint8_t kRowNormal = 1;

}  // namespace

std::uint8_t used_texture_units(const ShaderKey& key) {
  std::uint8_t mask = 0;
  if (key.tev_valid != 0) {
    const unsigned stages = std::min<unsigned>(key.num_tev_stages, kMaxTevStages);
    for (unsigned n = 0; n < stages; ++n) {
      const TevStageKey& stage = key.tev_stages[n];
      if (stage.tevorders_enable != 0) mask |= static_cast<std::uint8_t>(1u << (stage.tevorders_texmap & 7));
      if (stage.ind_stage < key.num_ind_stages && stage.ind_stage < kMaxIndStages &&
          (stage.ind_matrix_index != 0 || stage.ind_bump_alpha != 0)) {
        // A stage can need two units: texmap 2 with an indirect texmap 5 sets bits 2 and 5, a mask
        // of 36.
        mask |= static_cast<std::uint8_t>(1u << (key.ind_stages[stage.ind_stage].texmap & 7));
      }
    }
  }
  // Without any use found, unit 0 is reported, so the mask is never empty.
  return mask == 0 ? 1 : mask;
}

bool stage_indirect_lookup(const ShaderKey& key, const TevStageKey& stage) {
  // The indirect texture is only declared for a textured key with coordinates to look it up with.
  return stage.ind_stage < key.num_ind_stages && stage.ind_stage < kMaxIndStages &&
         (stage.ind_matrix_index != 0 || stage.ind_bump_alpha != 0) && key.textured != 0 && key.num_tex_gens != 0;
}

KeyFacts key_facts(const ShaderKey& key) {
  KeyFacts f;
  f.tex_gens = std::min<unsigned>(key.num_tex_gens, kMaxTexGens);
  bool color1_texgen = false;
  bool normal_texgen = false;
  for (unsigned i = 0; i < f.tex_gens; ++i) {
    const TexGenKey& gen = key.tex_gens[i];
    f.has_emboss |= gen.texgentype == kTexGenEmboss;
    color1_texgen |= gen.texgentype == kTexGenColor1;
    // Any generator reading the normal row needs the attribute, whatever its type.
    normal_texgen |= gen.sourcerow == kRowNormal;
  }
  f.color1_output = key.tev_valid != 0 || color1_texgen;
  f.lit0 = channel_lit_path(key, 0);
  // Lighting for the second channel counts only if that colour is output at all.
  f.lit1 = f.color1_output && channel_lit_path(key, 1);
  f.any_lit = f.lit0 || f.lit1;
  f.needs_normal = key.lit_valid != 0 || f.has_emboss;
  f.needs_normal_bank = key.has_pos_mtx_idx != 0 && f.needs_normal;
  f.lights_declared = f.any_lit || f.needs_normal;
  f.cached_vectors_declared = f.needs_normal_bank ||
                              (f.has_emboss && (key.has_vertex_binormal == 0 || key.has_vertex_tangent == 0)) ||
                              (f.any_lit && key.lit_valid != 0 && key.has_vertex_normal == 0);
  // Raw data carried in the normal, binormal and tangent forces all three inputs, even when
  // nothing is lit or embossed.
  f.vertex_normal_input = key.raw_tex_hi_in_nbt != 0 ||
                          ((normal_texgen || key.lit_valid != 0 || f.has_emboss) && key.has_vertex_normal != 0);
  f.binormal_input = key.raw_tex_hi_in_nbt != 0 || (f.has_emboss && key.has_vertex_binormal != 0);
  f.tangent_input = key.raw_tex_hi_in_nbt != 0 || (f.has_emboss && key.has_vertex_tangent != 0);
  f.texture_group = key.tev_valid != 0 ? 3 : 2;
  // An untextured key leaves used_units and one_unit at their defaults.
  if (key.textured != 0) {
    f.used_units = used_texture_units(key);
    f.one_unit = std::popcount(f.used_units) == 1;
  }
  f.has_indirect = key.num_ind_stages != 0;
  return f;
}

}  // namespace shaders
}  // namespace gxnative::gxcore
