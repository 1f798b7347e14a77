// The uber module: a generated head naming the key's layout, then fixed WGSL that takes every decision of
// the specialised generator at run time from the key words in the pixel block.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "native_light_wgsl.hpp"
#include "native_texdims_wgsl.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "uber_entry_dual_wgsl.hpp"
#include "uber_entry_wgsl.hpp"
#include "uber_frame_wgsl.hpp"
#include "uber_pixel_wgsl.hpp"
#include "uber_vertex_wgsl.hpp"

namespace gxnative::gxcore {

namespace {

// The key layout as the fixed body names it, taken from the record itself.
constexpr std::pair<std::string_view, std::size_t> kLayout[] = {
    {"K_num_tex_gens", offsetof(ShaderKey, num_tex_gens)},
    {"K_has_pos_mtx_idx", offsetof(ShaderKey, has_pos_mtx_idx)},
    {"K_has_tex_mtx_idx", offsetof(ShaderKey, has_tex_mtx_idx)},
    {"K_has_color0", offsetof(ShaderKey, has_color0)},
    {"K_has_color1", offsetof(ShaderKey, has_color1)},
    {"K_uv_mask", offsetof(ShaderKey, uv_mask)},
    {"K_textured", offsetof(ShaderKey, textured)},
    {"K_tev_valid", offsetof(ShaderKey, tev_valid)},
    {"K_num_tev_stages", offsetof(ShaderKey, num_tev_stages)},
    {"K_num_ind_stages", offsetof(ShaderKey, num_ind_stages)},
    {"K_alpha_comp0", offsetof(ShaderKey, alpha_comp0)},
    {"K_alpha_comp1", offsetof(ShaderKey, alpha_comp1)},
    {"K_alpha_logic", offsetof(ShaderKey, alpha_logic)},
    {"K_lit_valid", offsetof(ShaderKey, lit_valid)},
    {"K_num_color_chans", offsetof(ShaderKey, num_color_chans)},
    {"K_fog_fsel", offsetof(ShaderKey, fog_fsel)},
    {"K_fog_proj", offsetof(ShaderKey, fog_proj)},
    {"K_fog_range", offsetof(ShaderKey, fog_range)},
    {"K_tex_mtx_idx_mask", offsetof(ShaderKey, tex_mtx_idx_mask)},
    {"K_chan_captured_mask", offsetof(ShaderKey, chan_captured_mask)},
    {"K_has_vertex_normal", offsetof(ShaderKey, has_vertex_normal)},
    {"K_has_vertex_binormal", offsetof(ShaderKey, has_vertex_binormal)},
    {"K_has_vertex_tangent", offsetof(ShaderKey, has_vertex_tangent)},
    {"K_raw_tex_hi_in_nbt", offsetof(ShaderKey, raw_tex_hi_in_nbt)},
    {"K_dst_alpha", offsetof(ShaderKey, dst_alpha)},
    {"K_litchan", offsetof(ShaderKey, litchan)},
    {"K_tex_gens", offsetof(ShaderKey, tex_gens)},
    {"K_ind_stages", offsetof(ShaderKey, ind_stages)},
    {"K_tev_stages", offsetof(ShaderKey, tev_stages)},
    {"LC_SIZE", sizeof(LightChanKey)},
    {"LC_enablelighting", offsetof(LightChanKey, enablelighting)},
    {"LC_matsource", offsetof(LightChanKey, matsource)},
    {"LC_ambsource", offsetof(LightChanKey, ambsource)},
    {"LC_diffusefunc", offsetof(LightChanKey, diffusefunc)},
    {"LC_attnfunc", offsetof(LightChanKey, attnfunc)},
    {"LC_light_mask", offsetof(LightChanKey, light_mask)},
    {"TG_SIZE", sizeof(TexGenKey)},
    {"TG_texgentype", offsetof(TexGenKey, texgentype)},
    {"TG_sourcerow", offsetof(TexGenKey, sourcerow)},
    {"TG_inputform", offsetof(TexGenKey, inputform)},
    {"TG_projection", offsetof(TexGenKey, projection)},
    {"TG_embosssourceshift", offsetof(TexGenKey, embosssourceshift)},
    {"TG_embosslightshift", offsetof(TexGenKey, embosslightshift)},
    {"IS_SIZE", sizeof(IndStageKey)},
    {"IS_texmap", offsetof(IndStageKey, texmap)},
    {"IS_texcoord", offsetof(IndStageKey, texcoord)},
    {"IS_scale_s", offsetof(IndStageKey, scale_s)},
    {"IS_scale_t", offsetof(IndStageKey, scale_t)},
    {"TS_SIZE", sizeof(TevStageKey)},
    {"TS_cc_a", offsetof(TevStageKey, cc_a)},
    {"TS_cc_b", offsetof(TevStageKey, cc_b)},
    {"TS_cc_c", offsetof(TevStageKey, cc_c)},
    {"TS_cc_d", offsetof(TevStageKey, cc_d)},
    {"TS_cc_bias", offsetof(TevStageKey, cc_bias)},
    {"TS_cc_op", offsetof(TevStageKey, cc_op)},
    {"TS_cc_clamp", offsetof(TevStageKey, cc_clamp)},
    {"TS_cc_scale", offsetof(TevStageKey, cc_scale)},
    {"TS_cc_dest", offsetof(TevStageKey, cc_dest)},
    {"TS_ac_a", offsetof(TevStageKey, ac_a)},
    {"TS_ac_b", offsetof(TevStageKey, ac_b)},
    {"TS_ac_c", offsetof(TevStageKey, ac_c)},
    {"TS_ac_d", offsetof(TevStageKey, ac_d)},
    {"TS_ac_bias", offsetof(TevStageKey, ac_bias)},
    {"TS_ac_op", offsetof(TevStageKey, ac_op)},
    {"TS_ac_clamp", offsetof(TevStageKey, ac_clamp)},
    {"TS_ac_scale", offsetof(TevStageKey, ac_scale)},
    {"TS_ac_dest", offsetof(TevStageKey, ac_dest)},
    {"TS_ksel_kc", offsetof(TevStageKey, ksel_kc)},
    {"TS_ksel_ka", offsetof(TevStageKey, ksel_ka)},
    {"TS_ras_swap", offsetof(TevStageKey, ras_swap)},
    {"TS_tex_swap", offsetof(TevStageKey, tex_swap)},
    {"TS_tevorders_texcoord", offsetof(TevStageKey, tevorders_texcoord)},
    {"TS_tevorders_texmap", offsetof(TevStageKey, tevorders_texmap)},
    {"TS_tevorders_colorchan", offsetof(TevStageKey, tevorders_colorchan)},
    {"TS_tevorders_enable", offsetof(TevStageKey, tevorders_enable)},
    {"TS_ind_stage", offsetof(TevStageKey, ind_stage)},
    {"TS_ind_format", offsetof(TevStageKey, ind_format)},
    {"TS_ind_bias", offsetof(TevStageKey, ind_bias)},
    {"TS_ind_bump_alpha", offsetof(TevStageKey, ind_bump_alpha)},
    {"TS_ind_matrix_index", offsetof(TevStageKey, ind_matrix_index)},
    {"TS_ind_matrix_id", offsetof(TevStageKey, ind_matrix_id)},
    {"TS_ind_wrap_s", offsetof(TevStageKey, ind_wrap_s)},
    {"TS_ind_wrap_t", offsetof(TevStageKey, ind_wrap_t)},
    {"TS_ind_add_prev", offsetof(TevStageKey, ind_add_prev)},
    {"MAX_TEXGENS", kMaxTexGens},
    {"MAX_RAWTEX", kMaxRawTex},
    {"MAX_TEV", kMaxTevStages},
    {"KEY_WORDS", kKeyWords},
};

}  // namespace

// Takes no key, so there are just two possible modules, one for each value of the flag, and either
// can serve every key. The fixed WGSL repeats the logic that the emitters write out for one key. A
// change to combiner rounding, fog or lighting there has to be made in the fixed text too, or a
// draw would change its look when its specialised pipeline takes over from this one.
std::string generate_uber_wgsl(bool dual_source) {
  std::string out;
  // This sets only the starting capacity and is no limit; the string grows if the pieces are
  // longer. It is eight times the reservation in generate_wgsl because the code for every option
  // is always present.
  out.reserve(32768);
  // The flag is a parameter and not read from the key words, because a WGSL extension must be
  // enabled in the module text and cannot be switched at run time.
  if (dual_source) out += "enable dual_source_blending;\n\n";
  out += "// gxcore ubershader (any key, read from the pixel uniform)\n";
  // Each entry becomes a line such as const MAX_TEV: u32 = 16u; when kMaxTevStages is 16. Offsets
  // and sizes are in bytes, so a nested field is found by adding: cc_a of stage n lies at
  // K_tev_stages + n * TS_SIZE + TS_cc_a. Moving a field in the record changes the numbers here by
  // itself. Renaming an entry is different, since fixed text that still uses the old name would no
  // longer compile.
  for (const auto& [name, value] : kLayout) shaders::emit(out, "const {}: u32 = {}u;\n", name, value);
  out += '\n';
  // Added without a condition, unlike in generate_wgsl, because the key that will be drawn is not
  // known here and may have lighting. It is the same text the specialised modules include, so an
  // edit to it reaches both kinds.
  out += kWgsl_native_light;
  out += kWgsl_uber_frame;
  // This text is shared with the specialised modules as well, where it is included only for
  // textured keys with TEV.
  out += kWgsl_native_texdims;
  out += kWgsl_uber_vertex;
  out += kWgsl_uber_pixel;
  // Exactly one entry text is added, as two would define the same entry points twice. It must
  // match the directive written at the top, because the fragment outputs are fixed when the module
  // is created; that is why this choice is made here and not from the key words.
  out += dual_source ? kWgsl_uber_entry_dual : kWgsl_uber_entry;
  return out;
}

}  // namespace gxnative::gxcore
