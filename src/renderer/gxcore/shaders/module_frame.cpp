// The frame of a specialised module: uniform blocks declared as prefixes of one member order, texture
// bindings, and the vertex input and output records.
#include <string>

#include "native_light_wgsl.hpp"
#include "native_texdims_wgsl.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"

namespace gxnative::gxcore {

namespace {

using shaders::emit;
using shaders::KeyFacts;

// Leaving members out is allowed only from the end, because a member dropped from the middle would
// move the offsets of all those after it. A new optional member therefore belongs after the
// existing ones, under a condition that implies theirs.
void emit_vertex_constants(std::string& out, const KeyFacts& f) {
  out += "struct VertexShaderConstants {\n";
  out += "    posnormalmatrix: array<vec4f, 6>,\n";
  out += "    projection: array<vec4f, 4>,\n";
  out += "    texmatrices: array<vec4f, 24>,\n";
  out += "    transformmatrices: array<vec4f, 64>,\n";
  if (f.lights_declared) {
    out += "    lights: array<Light, 8>,\n";
    out += "    materials: array<vec4i, 4>,\n";
    // The nesting keeps the prefix rule: normalmatrices can appear only when the three cached
    // vectors stand before it.
    if (f.cached_vectors_declared) {
      out += "    cached_normal: vec4f,\n";
      out += "    cached_tangent: vec4f,\n";
      out += "    cached_binormal: vec4f,\n";
      if (f.needs_normal_bank) out += "    normalmatrices: array<vec4f, 32>,\n";
    }
  }
  out += "}\n@group(1) @binding(0) var<uniform> vsc: VertexShaderConstants;\n\n";
}

void emit_pixel_constants(std::string& out, const ShaderKey& key) {
  out += "struct PixelShaderConstants {\n";
  out += "    colors: array<vec4i, 4>,\n";
  out += "    kcolors: array<vec4i, 4>,\n";
  out += "    alpha_ref: vec4i,\n";
  out += "    fogcolor: vec4i,\n";
  out += "    fogi: vec4i,\n";
  out += "    fogf: vec4f,\n";
  out += "    fogrange: array<vec4f, 3>,\n";
  out += "    zbias: vec4i,\n";
  out += "    texdims: array<vec4i, 8>,\n";
  // As the last member, the indirect matrices can be left out without moving anything else.
  if (key.num_ind_stages != 0) out += "    indtexmtx: array<vec4i, 6>,\n";
  out += "}\n@group(2) @binding(0) var<uniform> psc: PixelShaderConstants;\n\n";
}

// The names must agree with KeyFacts::unit_of, which the stage text uses: a lone map is always
// tex0 and samp0, whatever its GX number. Otherwise a map keeps its number, so used_units 0b101
// declares tex0 at bindings 0 and 1 and tex2 at 4 and 5.
void emit_textures(std::string& out, const KeyFacts& f) {
  const unsigned group = f.texture_group;
  if (f.one_unit) {
    emit(out, "@group({}) @binding(0) var tex0: texture_2d<f32>;\n", group);
    emit(out, "@group({}) @binding(1) var samp0: sampler;\n", group);
  } else {
    for (unsigned n = 0; n < 8; ++n) {
      if ((f.used_units & (1u << n)) == 0) continue;
      emit(out, "@group({}) @binding({}) var tex{}: texture_2d<f32>;\n", group, 2 * n, n);
      emit(out, "@group({}) @binding({}) var samp{}: sampler;\n", group, 2 * n + 1, n);
    }
  }
  out += '\n';
}

// Each attribute has a fixed location, and an absent one leaves a gap instead of moving the later
// ones down.
void emit_vertex_in(std::string& out, const ShaderKey& key, const KeyFacts& f) {
  out += "struct VertexIn {\n";
  out += "    @location(0) rawpos: vec3f,\n";
  out += "    @location(1) posmtx: u32,\n";
  out += "    @location(2) rawcolor0: vec4f,\n";
  out += "    @location(3) rawcolor1: vec4f,\n";
  for (unsigned n = 0; n < 4; ++n) emit(out, "    @location({}) rawtex{}: vec2f,\n", 4 + n, n);
  if (f.vertex_normal_input) out += "    @location(8) rawnormal: vec3f,\n";
  if (key.has_tex_mtx_idx != 0) out += "    @location(9) texmtxidx: u32,\n";
  if (f.binormal_input) out += "    @location(10) rawbinormal: vec3f,\n";
  if (f.tangent_input) out += "    @location(11) rawtangent: vec3f,\n";
  if ((key.uv_mask & 0x10) != 0) out += "    @location(12) rawtex4: vec2f,\n";
  // A mask above 15 has a bit set beyond the first four, which needs the second index word. Mask
  // 0x0F declares only texmtxidx, while 0x10 declares both.
  if (key.has_tex_mtx_idx != 0 && key.tex_mtx_idx_mask > 15) out += "    @location(13) texmtxidx_hi: u32,\n";
  out += "}\n\n";
}

void emit_vertex_out(std::string& out, const KeyFacts& f) {
  out += "struct VertexOut {\n";
  out += "    @builtin(position) pos: vec4f,\n";
  out += "    @location(0) color0: vec4f,\n";
  if (f.color1_output) out += "    @location(1) color1: vec4f,\n";
  // The coordinates close up behind the colours: with a second colour uv0 sits at location 2,
  // without it at 1. They are vec3f because the TEV fragment divides by z for projected
  // generators.
  const unsigned first_uv = f.color1_output ? 2 : 1;
  for (unsigned i = 0; i < f.tex_gens; ++i) emit(out, "    @location({}) uv{}: vec3f,\n", first_uv + i, i);
  out += "}\n\n";
}

}  // namespace

// The facts are worked out once and handed to the emitters, so what one declares and what another
// uses follow from the same decisions. An emitter that judged the key differently could name
// something the module never declares.
std::string generate_wgsl(const ShaderKey& key) {
  const KeyFacts f = shaders::key_facts(key);
  std::string out;
  out.reserve(4096);
  // WGSL accepts enable directives only before all declarations, so this has to be the first text.
  if (key.dual_source != 0) out += "enable dual_source_blending;\n\n";
  out += "// gxcore shader for one packed GX state key\n";
  if (f.lights_declared) out += kWgsl_native_light;
  emit_vertex_constants(out, f);
  if (key.tev_valid != 0) emit_pixel_constants(out, key);
  if (key.textured != 0) emit_textures(out, f);
  // The TEV fragment calls gx_texdims on psc.texdims, and that block exists only when tev_valid is
  // set, hence both conditions.
  if (key.textured != 0 && key.tev_valid != 0) out += kWgsl_native_texdims;
  emit_vertex_in(out, key, f);
  emit_vertex_out(out, f);
  if (f.lit0) shaders::emit_lighting_chan(out, key, 0);
  if (f.lit1) shaders::emit_lighting_chan(out, key, 1);
  shaders::emit_vertex_stage(out, key, f);
  if (key.tev_valid != 0) {
    shaders::emit_tev_fragment(out, key, f);
  } else {
    shaders::emit_passthrough_fragment(out, key);
  }
  return out;
}

}  // namespace gxnative::gxcore
