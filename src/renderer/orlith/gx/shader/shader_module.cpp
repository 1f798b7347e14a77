/*
 * Assembles the full WGSL program for a shader key and creates the GPU module from it.
 * build_shader_source derives a ShaderInfo from the key, lets the stage generators fill one
 * Sections object, and pastes those parts into a fixed template with the declarations, uniform
 * block and texture bindings made here. The uniform block and the generators consult the same
 * info, so members are declared under the conditions in which the emitted code names them.
 * build_shader wraps the text in a labelled module.
 */
#include "renderer/orlith/gx/shader/shader_module.hpp"

#include <xxhash.h>

#include "gx_prelude_wgsl.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/shader/sections.hpp"

namespace orlith::gx {
namespace {

using shader::emit;
using shader::has_bit;

// Only the presence of the optional members matters here; the alignment does not change them.
constexpr u32 kAnyAlignment = 1;

// Light and Fog are declared under the same tests that add their uniform members.
std::string top_level_declarations(const ShaderInfo& info) {
  std::string out;
  if (info.lighting_enabled()) {
    // WGSL aligns a vec3f to 16 bytes, so the five members start at 0, 16, 32, 48 and 64 and each
    // light takes 80 bytes.
    out +=
        "\nstruct Light {\n    pos: vec3f,\n    dir: vec3f,\n    color: vec4f,\n    cos_att: vec3f,\n"
        "    dist_att: vec3f,\n};";
  }
  if (info.uses_fog())
    out += "\nstruct Fog {\n    color: vec4f,\n    a: f32,\n    b: f32,\n    c: f32,\n    pad: f32,\n}";
  return out;
}

// Members in the order the uniform packer writes them. `array_start` is twelve 32-bit words; the uniform
// address space wants 16-byte array strides, so it is declared as three vectors at the same offsets.
std::string uniform_members(const ShaderConfig& config, const ShaderInfo& info) {
  std::string out;
  emit(out, "vtx_start: u32,");
  emit(out, "current_pnmtx: u32,");
  emit(out, "render_viewport_size: vec2f,");
  emit(out, "logical_viewport_size: vec2f,");
  emit(out, "alpha_ref: vec2u,");
  // The members before it fill exactly 32 bytes, so the array starts on a 16-byte boundary with no
  // hidden padding.
  emit(out, "array_start: array<vec4u, 3>,");
  // These four words add 16 bytes, so proj moves from offset 80 to 96 and stays aligned.
  if (info.primitive_mode() != 0) {
    emit(out, "line_width: f32,");
    emit(out, "line_aspect_y: f32,");
    emit(out, "line_tex_offset: f32,");
    emit(out, "line_texcoord_mask: u32,");
  }
  emit(out, "proj: mat4x4f,");
  emit(out, "postex_mtx: array<mat3x4f, {}>,", shader::kPosTexMatrices);
  emit(out, "nrm_mtx: array<mat3x4f, {}>,", shader::kNormalMatrices);
  // Bit 0 stands for prev and bits 1 to 3 for tevreg0 to tevreg2, as in fragment_registers.
  if (has_bit(info.loadsTevReg, 0)) emit(out, "tevprev: vec4f,");
  for (u32 i = 0; i < 3; ++i) {
    if (has_bit(info.loadsTevReg, i + 1)) emit(out, "tevreg{}: vec4f,", i);
  }
  if (info.lighting_enabled()) {
    emit(out, "lights: array<Light, {}>,", 8);
    // lighting_func builds these names from the channel number and an "a" for alpha, so spelling
    // and suffix must agree.
    emit(out, "lightState0: u32,");
    emit(out, "lightState1: u32,");
    emit(out, "lightState0a: u32,");
    emit(out, "lightState1a: u32,");
  }
  for (u32 c = 0; c < 2; ++c) {
    if (!has_bit(info.sampledColorChannels, c)) continue;
    const ChannelColorMembers m = channel_color_members(config, c);
    if (m.ambient) emit(out, "cc{0}_amb: vec4f,", c);
    if (m.material) emit(out, "cc{0}_mat: vec4f,", c);
    if (m.alphaAmbient) emit(out, "cc{0}a_amb: vec4f,", c);
    if (m.alphaMaterial) emit(out, "cc{0}a_mat: vec4f,", c);
  }
  for (u32 k = 0; k < 4; ++k) {
    if (has_bit(info.sampledKColors, k)) emit(out, "kcolor{}: vec4f,", k);
  }
  if (info.usesPTTexMtx != 0) emit(out, "postmtx: array<mat3x4f, {}>,", 20);
  if (info.uses_fog()) emit(out, "fog: Fog,");
  emit(out, "texcoord_scale: array<vec4f, {}>,", 8);
  if (info.usesIndMtx != 0) emit(out, "ind_mtx: array<mat2x4f, 3>,");
  for (u32 i = 0; i < 8; ++i) {
    if (has_bit(info.sampledTextures, i)) emit(out, "tex{}_size_bias: vec4f,", i);
  }
  return out;
}

// Binding numbers follow the texture slot, not a running count: texture 3 takes 6 and 7 even if
// lower slots are unused.
std::string texture_bindings(const ShaderInfo& info) {
  std::string out;
  for (u32 i = 0; i < 8; ++i) {
    if (!has_bit(info.sampledTextures, i)) continue;
    fmt::format_to(std::back_inserter(out), "\n@group(2) @binding({1})\nvar tex{0}: texture_2d<f32>;", i, 2 * i);
    fmt::format_to(std::back_inserter(out), "\n@group(2) @binding({1})\nvar tex{0}_samp: sampler;", i, 2 * i + 1);
  }
  return out;
}

}  // namespace

// Several generators append to the same section, so call order decides text order: the TEV
// registers come before the rasterised colours and coordinates in fragmentHead.
std::string build_shader_source(const ShaderConfig& config) {
  const ShaderInfo info = build_shader_info(config, kAnyAlignment);
  shader::Sections s;
  shader::vertex_head(config, info, s);
  shader::fragment_registers(info, s);
  shader::vertex_tail(config, info, s);
  shader::fragment_textures(config, info, s);
  shader::fragment_tail(config, info, s);
  // The instance index is requested just for the line and point modes, which are drawn with a
  // nonzero primitive mode.
  const std::string_view extra_param =
      info.primitive_mode() != 0 ? ",\n    @builtin(instance_index) iidx: u32" : std::string_view{};
  // Doubled braces come out as single ones. Returning prev relies on fragment_registers declaring
  // it for every key.
  return fmt::format(
      "{prelude}{decls}\nstruct Uniform {{{uniform}\n}};\n"
      "@group(0) @binding(0)\nvar<storage, read> vbuf: array<u32>;\n"
      "@group(0) @binding(1)\nvar<storage, read> abuf: array<u32>;\n"
      "@group(1) @binding(0)\nvar<uniform> ubuf: Uniform;{textures}\n\n"
      "struct VertexOutput {{\n    @builtin(position) pos: vec4f,{outputs}\n}};\n\n"
      "@vertex\nfn vs_main(\n    @builtin(vertex_index) vidx: u32{extra}\n) -> VertexOutput {{\n"
      "    var out: VertexOutput;{vhead}{vtail}\n    return out;\n}}\n\n"
      "@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4f {{{fhead}{ftail}\n    return prev;\n}}\n",
      fmt::arg("prelude", kWgsl_gx_prelude), fmt::arg("decls", top_level_declarations(info)),
      fmt::arg("uniform", uniform_members(config, info)), fmt::arg("textures", texture_bindings(info)),
      fmt::arg("outputs", s.outputMembers), fmt::arg("extra", extra_param), fmt::arg("vhead", s.vertexHead),
      fmt::arg("vtail", s.vertexTail), fmt::arg("fhead", s.fragmentHead), fmt::arg("ftail", s.fragmentTail));
}

wgpu::ShaderModule build_shader(const ShaderConfig& config) {
  const std::string source = build_shader_source(config);
  // Hashes the raw bytes of the key, any padding included. The result is used for the label alone.
  const u64 hash = XXH3_64bits_withSeed(&config, sizeof config, 0);
  const std::string label = fmt::format("GX Shader {:x}", hash);
  wgpu::ShaderSourceWGSL wgsl;
  // The descriptors point into source and label, so both strings must live until
  // CreateShaderModule returns. WGPU_STRLEN tells it to read up to the terminating null.
  wgsl.code = wgpu::StringView{source.c_str(), WGPU_STRLEN};
  const wgpu::ShaderModuleDescriptor descriptor{.nextInChain = &wgsl, .label = {label.c_str(), WGPU_STRLEN}};
  return webgpu::g_device.CreateShaderModule(&descriptor);
}

}  // namespace orlith::gx
