// Random GX state keys within the ranges the shader generators rely on.
#pragma once

#include <cstdint>
#include <random>

#include "renderer/orlith/native/shader_key.hpp"

namespace sablon::test {

// Turns a seed into a repeatable series of shader keys, by drawing one field after another from a
// single generator. Key-wide fields come first, then the lighting channels, texture generators,
// indirect stages and TEV stages. Each draw advances the shared generator, so adding, removing or
// moving one changes the values drawn after it, in this key and in later ones from the same seed.
class RandomKeys {
 public:
  explicit RandomKeys(std::uint32_t seed) : rng_(seed) {}

  gxnative::gxcore::ShaderKey next() {
    gxnative::gxcore::ShaderKey k{};
    k.num_tex_gens = pick(0, 8);
    k.has_pos_mtx_idx = pick(0, 1);
    k.has_tex_mtx_idx = pick(0, 1);
    k.has_color0 = pick(0, 1);
    k.has_color1 = pick(0, 1);
    k.uv_mask = pick(0, 255);
    k.textured = pick(0, 1);
    // Three draws in four give a valid TEV state: 1, 2 and 3 do, 0 does not.
    k.tev_valid = pick(0, 3) != 0;
    k.num_tev_stages = pick(0, 16);
    // Zero comes up in about 60% of keys: half from the first draw, and a fifth of the other half
    // from the second.
    k.num_ind_stages = pick(0, 1) ? pick(0, 4) : 0;
    k.alpha_comp0 = pick(0, 7);
    k.alpha_comp1 = pick(0, 7);
    k.alpha_logic = pick(0, 3);
    k.lit_valid = pick(0, 1);
    k.num_color_chans = pick(0, 2);
    k.fog_fsel = pick(0, 7);
    k.fog_proj = pick(0, 1);
    k.fog_range = pick(0, 1);
    k.tex_mtx_idx_mask = pick(0, 255);
    k.chan_captured_mask = pick(0, 3);
    k.has_vertex_normal = pick(0, 1);
    k.has_vertex_binormal = pick(0, 1);
    k.has_vertex_tangent = pick(0, 1);
    k.dual_source = pick(0, 1);
    k.dst_alpha = pick(0, 255);
    k.ztex_op = pick(0, 2);
    k.ztex_format = pick(0, 2);
    k.raw_tex_hi_in_nbt = pick(0, 1);
    for (auto& c : k.litchan) {
      c.enablelighting = pick(0, 1);
      c.matsource = pick(0, 1);
      c.ambsource = pick(0, 1);
      c.diffusefunc = pick(0, 2);
      c.attnfunc = pick(0, 3);
      c.light_mask = pick(0, 255);
    }
    // Every entry is filled, including those at or past num_tex_gens.
    for (auto& g : k.tex_gens) {
      g.configured = 1;
      g.texgentype = pick(0, 3);
      g.sourcerow = pick(0, 12);
      g.inputform = pick(0, 1);
      g.projection = pick(0, 1);
      // Needs num_tex_gens drawn already. With 3 generators the source is 0 to 2; with none, 0 - 1
      // would become a huge unsigned bound, so no draw is made.
      g.embosssourceshift = k.num_tex_gens != 0 ? pick(0, k.num_tex_gens - 1) : 0;
      g.embosslightshift = pick(0, 7);
    }
    for (auto& s : k.ind_stages) {
      s.texmap = pick(0, 7);
      s.texcoord = pick(0, 7);
      s.scale_s = pick(0, 8);
      s.scale_t = pick(0, 8);
    }
    for (auto& s : k.tev_stages) {
      s.cc_a = pick(0, 15), s.cc_b = pick(0, 15), s.cc_c = pick(0, 15), s.cc_d = pick(0, 15);
      s.cc_bias = pick(0, 3), s.cc_op = pick(0, 1), s.cc_clamp = pick(0, 1), s.cc_scale = pick(0, 3);
      s.cc_dest = pick(0, 3);
      s.ac_a = pick(0, 7), s.ac_b = pick(0, 7), s.ac_c = pick(0, 7), s.ac_d = pick(0, 7);
      s.ac_bias = pick(0, 3), s.ac_op = pick(0, 1), s.ac_clamp = pick(0, 1), s.ac_scale = pick(0, 3);
      s.ac_dest = pick(0, 3);
      s.ksel_kc = pick(0, 31);
      s.ksel_ka = pick(0, 31);
      for (auto& c : s.ras_swap) c = pick(0, 3);
      for (auto& c : s.tex_swap) c = pick(0, 3);
      s.tevorders_texcoord = pick(0, 7);
      s.tevorders_texmap = pick(0, 7);
      static constexpr std::uint8_t kChannels[] = {0, 1, 5, 6, 7};
      // The draw is an index into the five listed values, so 2, 3 and 4 never appear; its upper
      // bound must follow the list's length.
      s.tevorders_colorchan = kChannels[pick(0, 4)];
      s.tevorders_enable = pick(0, 1);
      s.ind_stage = pick(0, 3);
      s.ind_format = pick(0, 3);
      s.ind_bias = pick(0, 7);
      s.ind_bump_alpha = pick(0, 3);
      s.ind_matrix_index = pick(0, 3);
      s.ind_matrix_id = pick(0, 2);
      s.ind_wrap_s = pick(0, 7);
      s.ind_wrap_t = pick(0, 7);
      s.ind_add_prev = pick(0, 1);
    }
    return k;
  }

 private:
  // Both ends are included. Keep lo <= hi, and hi within 255, as the cast would turn 256 into 0.
  std::uint8_t pick(unsigned lo, unsigned hi) {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<unsigned>(lo, hi)(rng_));
  }
  std::mt19937 rng_;
};

}  // namespace sablon::test
