// The packed GX state that selects a generated shader (the uber shader reads the same bytes from a uniform
// buffer) and the pipeline key that adds the fixed-function state. Every byte takes part in pipeline
// identity, so reserved bytes are always zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gxnative::gxcore {

inline constexpr std::size_t kMaxTexGens = 8;
inline constexpr std::size_t kMaxRawTex = 5;
inline constexpr std::size_t kMaxTevStages = 16;
inline constexpr std::size_t kMaxIndStages = 4;
inline constexpr std::size_t kKeyWords = 53;  // 844 key bytes and 4 zero bytes as vec4u words

struct LightChanKey {
  std::uint8_t enablelighting;
  std::uint8_t matsource;    // 0 material register, 1 vertex colour
  std::uint8_t ambsource;    // 0 ambient register, 1 vertex colour
  std::uint8_t diffusefunc;  // 0 none, 1 signed, 2 clamped
  std::uint8_t attnfunc;     // 0 and 2 none, 1 specular, 3 spotlight
  std::uint8_t light_mask;
  std::array<std::uint8_t, 2> reserved;
};
static_assert(sizeof(LightChanKey) == 8);

struct TexGenKey {
  std::uint8_t configured;  // written 1 by builders, read by no generator
  std::uint8_t texgentype;  // 0 matrix, 1 emboss, 2 colour 0, 3 colour 1
  std::uint8_t sourcerow;   // 0 position, 1 normal, 5 + n raw coordinate n
  std::uint8_t inputform;   // 0 AB11, 1 ABC1
  std::uint8_t projection;  // 0 ST, 1 STQ
  std::uint8_t embosssourceshift;
  std::uint8_t embosslightshift;
  std::uint8_t reserved;
};
static_assert(sizeof(TexGenKey) == 8);

struct IndStageKey {
  std::uint8_t texmap;
  std::uint8_t texcoord;
  std::uint8_t scale_s;
  std::uint8_t scale_t;
};
static_assert(sizeof(IndStageKey) == 4);

struct TevStageKey {
  std::uint8_t cc_a, cc_b, cc_c, cc_d;
  std::uint8_t cc_bias;  // 0 zero, 1 +128, 2 -128, 3 compare mode
  std::uint8_t cc_op;
  std::uint8_t cc_clamp;
  std::uint8_t cc_scale;
  std::uint8_t cc_dest;
  std::uint8_t ac_a, ac_b, ac_c, ac_d;
  std::uint8_t ac_bias, ac_op, ac_clamp, ac_scale, ac_dest;
  std::uint8_t ksel_kc;
  std::uint8_t ksel_ka;
  std::array<std::uint8_t, 4> ras_swap;
  std::array<std::uint8_t, 4> tex_swap;
  std::uint8_t tevorders_texcoord;
  std::uint8_t tevorders_texmap;
  std::uint8_t tevorders_colorchan;
  std::uint8_t tevorders_enable;
  std::uint8_t ind_stage;
  std::uint8_t ind_format;
  std::uint8_t ind_bias;
  std::uint8_t ind_bump_alpha;
  std::uint8_t ind_matrix_index;
  std::uint8_t ind_matrix_id;
  std::uint8_t ind_wrap_s;
  std::uint8_t ind_wrap_t;
  std::uint8_t reserved40;
  std::uint8_t ind_add_prev;
  std::array<std::uint8_t, 2> reserved42;
};
static_assert(sizeof(TevStageKey) == 44);
static_assert(offsetof(TevStageKey, tevorders_texmap) == 29 && offsetof(TevStageKey, ind_add_prev) == 41);

struct ShaderKey {
  std::uint8_t num_tex_gens;
  std::uint8_t has_pos_mtx_idx;
  std::uint8_t has_tex_mtx_idx;
  std::uint8_t has_color0;
  std::uint8_t has_color1;
  std::uint8_t uv_mask;
  std::uint8_t textured;
  std::uint8_t tev_valid;
  std::uint8_t num_tev_stages;
  std::uint8_t num_ind_stages;
  std::uint8_t alpha_comp0;
  std::uint8_t alpha_comp1;
  std::uint8_t alpha_logic;
  std::uint8_t lit_valid;
  std::uint8_t num_color_chans;
  std::uint8_t fog_fsel;
  std::uint8_t fog_proj;
  std::uint8_t fog_range;
  std::uint8_t tex_mtx_idx_mask;
  std::uint8_t chan_captured_mask;
  std::uint8_t has_vertex_normal;
  std::uint8_t has_vertex_binormal;
  std::uint8_t has_vertex_tangent;
  std::uint8_t dual_source;
  std::uint8_t dst_alpha;
  std::uint8_t ztex_op;
  std::uint8_t ztex_format;
  std::uint8_t raw_tex_hi_in_nbt;
  std::array<LightChanKey, 4> litchan;  // colour 0, colour 1, alpha 0, alpha 1
  std::array<TexGenKey, kMaxTexGens> tex_gens;
  std::array<IndStageKey, kMaxIndStages> ind_stages;
  std::array<TevStageKey, kMaxTevStages> tev_stages;
};
static_assert(sizeof(ShaderKey) == 844);
static_assert(offsetof(ShaderKey, litchan) == 28 && offsetof(ShaderKey, tex_gens) == 60);
static_assert(offsetof(ShaderKey, ind_stages) == 124 && offsetof(ShaderKey, tev_stages) == 140);

struct PipelineKey {
  ShaderKey shader;
  std::uint8_t cull_face;  // GX: 0 none, 1 front, 2 back, 3 all
  std::uint8_t depth_test;
  std::uint8_t depth_func;
  std::uint8_t depth_write;
  std::uint8_t early_depth;
  std::uint8_t blend_enable;
  std::uint8_t blend_subtract;
  std::uint8_t color_src, color_dst;
  std::uint8_t alpha_src, alpha_dst;
  std::uint8_t color_write;
  std::uint8_t alpha_write;
  std::uint8_t primitive_class;  // 0 triangles, 1 lines, 2 points
};
static_assert(sizeof(PipelineKey) == 858);
static_assert(offsetof(PipelineKey, cull_face) == 844 && offsetof(PipelineKey, primitive_class) == 857);

}  // namespace gxnative::gxcore
