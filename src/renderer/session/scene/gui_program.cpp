/*
 * Turns a caller-supplied TEV program into a draw plan. Counts, colours, textures, matrices and
 * stages are all checked first; then `NativeScene::prepare` resets the mesh's plan, and the
 * program is copied over the default shading it left. A refusal returns null and is counted once,
 * either by the local `refuse` or inside `prepare`.
 */
#include "renderer/session/scene/native_scene.hpp"
#include "renderer/session/scene/tev_stage_builder.hpp"

namespace morvik {

namespace gx = gxnative::gxcore;
using gui::matrix_ok;

namespace {

// The range of a signed 11-bit value, wider than the 0 to 255 of ordinary colours, so registers
// may hold negative or over-bright values.
constexpr std::int32_t kRegisterMin = -1024;
constexpr std::int32_t kRegisterMax = 1023;
constexpr std::uint8_t kRasterZero = 7;

// Checks each selector against the range of its TEV field, since the builder copies them into the
// key without further tests.
bool stage_ok(const GcWiiNativeGuiProgramStage& s, std::uint32_t textures, std::uint32_t generators) {
  for (std::uint8_t v : s.color_inputs) {
    if (v > 15) return false;
  }
  for (std::uint8_t v : s.alpha_inputs) {
    if (v > 7) return false;
  }
  if (s.color_op > 1 || s.color_bias > 3 || s.color_scale > 3 || s.color_clamp > 1 || s.color_dest > 3) return false;
  if (s.alpha_op > 1 || s.alpha_bias > 3 || s.alpha_scale > 3 || s.alpha_clamp > 1 || s.alpha_dest > 3) return false;
  if (s.texture_enable > 1) return false;
  // Map and generator matter only when sampling is on; a stage without a texture may carry
  // leftover values there.
  if (s.texture_enable == 1 && (s.texture_map >= textures || s.generator >= generators)) return false;
  if (s.raster_channel != 0 && s.raster_channel != kRasterZero) return false;
  // The two selectors have different gaps: 12 to 15 are accepted for colour but refused for alpha.
  if (s.konst_color_select > 31 || (s.konst_color_select >= 8 && s.konst_color_select <= 11)) return false;
  if (s.konst_alpha_select > 31 || (s.konst_alpha_select >= 8 && s.konst_alpha_select <= 15)) return false;
  for (std::uint8_t v : s.texture_swap) {
    if (v > 3) return false;
  }
  for (std::uint8_t v : s.raster_swap) {
    if (v > 3) return false;
  }
  return true;
}

}  // namespace

gx::DrawPlan* prepare_gui_program(const GcWiiNativeGuiProgramDraw& draw) {
  NativeScene& scene = native_scene();
  const auto refuse = [&scene]() -> gx::DrawPlan* {
    scene.count_rejected();
    return nullptr;
  };
  const std::uint32_t textures = draw.texture_count;
  const std::uint32_t generators = draw.generator_count;
  const std::uint32_t stages = draw.stage_count;
  // These limits come first because the counts bound the loops over the draw's arrays below.
  if (textures > kGcWiiNativeGuiProgramTextures || generators > kGcWiiNativeGuiProgramGenerators) return refuse();
  if (stages < 1 || stages > kGcWiiNativeGuiProgramStages) return refuse();
  for (const GcWiiNativeRegisterColor& c : draw.register_colors) {
    for (std::int32_t v : {c.r, c.g, c.b, c.a}) {
      if (v < kRegisterMin || v > kRegisterMax) return refuse();
    }
  }
  for (const GcWiiNativeColor& c : draw.konst_colors) {
    if (!gui::color_ok(c)) return refuse();
  }
  for (std::uint32_t t = 0; t < textures; ++t) {
    // An empty texture passes `valid_native_texture`, so the size is tested separately: each
    // declared texture must exist.
    if (draw.textures[t].size == 0 || !valid_native_texture(draw.textures[t])) return refuse();
  }
  // Zero for an unknown mesh, which makes the first generator fail. A program without generators
  // gets past this and is rejected by `prepare`.
  const std::uint32_t uv_sets = scene.uv_count(draw.draw.mesh_id);
  for (std::uint32_t g = 0; g < generators; ++g) {
    if (draw.texcoord_sets[g] >= uv_sets || !matrix_ok(draw.generator_matrices[g])) return refuse();
  }
  for (std::uint32_t s = 0; s < stages; ++s) {
    if (!stage_ok(draw.stages[s], textures, generators)) return refuse();
  }

  // `prepare` validates and binds the texture inside the draw block, so it gets a copy holding the
  // program's first texture, or an empty one. Whatever the caller left in `draw.draw.texture` is
  // ignored.
  GcWiiNativeDraw block = draw.draw;
  block.texture = textures != 0 ? draw.textures[0] : GcWiiNativeTexture{};
  gx::DrawPlan* plan = scene.prepare(block);
  if (plan == nullptr) return nullptr;
  gx::ShaderKey& key = plan->pipeline_key.shader;
  key.tev_valid = 1;
  key.num_tev_stages = static_cast<std::uint8_t>(stages);
  key.textured = textures != 0;
  key.num_tex_gens = static_cast<std::uint8_t>(generators);
  // One bit per texture from map 0 up: three textures give 7, none gives 0.
  plan->texture_mask = (1u << textures) - 1;
  for (std::uint32_t t = 0; t < textures; ++t) bind_gui_texture(*plan, t, draw.textures[t], nullptr);
  // Binding filled a generator per texture, but here generators are independent of maps, so those
  // are dropped and set from the program.
  key.tex_gens = {};
  for (std::uint32_t g = 0; g < generators; ++g) {
    const std::uint8_t set = draw.texcoord_sets[g];
    key.tex_gens[g].configured = 1;
    // Set 0 reads row 5 and set 1 row 6, with bits 1 and 2 in `uv_mask`. Two generators may share
    // a set.
    key.tex_gens[g].sourcerow = static_cast<std::uint8_t>(5 + set);
    key.uv_mask |= static_cast<std::uint8_t>(1u << set);
    const auto& m = draw.generator_matrices[g].rows;
    // Rows are grouped by generator, so generator 1 fills rows 3 to 5. The first gives u' = m00 x
    // u + m01 x v + m02.
    plan->vertex.texmatrices[3 * g + 0] = {m[0][0], m[0][1], 0.0f, m[0][2]};
    plan->vertex.texmatrices[3 * g + 1] = {m[1][0], m[1][1], 0.0f, m[1][2]};
    plan->vertex.texmatrices[3 * g + 2] = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  for (std::size_t r = 0; r < 4; ++r) {
    const GcWiiNativeRegisterColor& c = draw.register_colors[r];
    plan->pixel.colors[r] = {c.r, c.g, c.b, c.a};
    plan->pixel.kcolors[r] = gui::color_of(draw.konst_colors[r]);
  }
  // Removes the plain texture stage that `prepare` writes for a textured draw; stages past the
  // program's count stay at their defaults.
  key.tev_stages = {};
  for (std::uint32_t s = 0; s < stages; ++s) {
    const GcWiiNativeGuiProgramStage& in = draw.stages[s];
    gx::TevStageKey& out = key.tev_stages[s];
    out.cc_a = in.color_inputs[0], out.cc_b = in.color_inputs[1];
    out.cc_c = in.color_inputs[2], out.cc_d = in.color_inputs[3];
    out.cc_op = in.color_op, out.cc_bias = in.color_bias, out.cc_scale = in.color_scale;
    out.cc_clamp = in.color_clamp, out.cc_dest = in.color_dest;
    out.ac_a = in.alpha_inputs[0], out.ac_b = in.alpha_inputs[1];
    out.ac_c = in.alpha_inputs[2], out.ac_d = in.alpha_inputs[3];
    out.ac_op = in.alpha_op, out.ac_bias = in.alpha_bias, out.ac_scale = in.alpha_scale;
    out.ac_clamp = in.alpha_clamp, out.ac_dest = in.alpha_dest;
    out.tevorders_enable = in.texture_enable;
    // With sampling off, map and coordinate keep their defaults, as `stage_ok` did not check them.
    if (in.texture_enable == 1) {
      out.tevorders_texmap = in.texture_map;
      out.tevorders_texcoord = in.generator;
    }
    out.tevorders_colorchan = in.raster_channel;
    out.ksel_kc = in.konst_color_select;
    out.ksel_ka = in.konst_alpha_select;
    for (int c = 0; c < 4; ++c) {
      out.tex_swap[c] = in.texture_swap[c];
      out.ras_swap[c] = in.raster_swap[c];
    }
  }
  return plan;
}

}  // namespace morvik
