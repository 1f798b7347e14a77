/*
 * Builds draw plans for GUI panes by turning colours, textures and matrices into small TEV
 * programs. Each builder checks its extra inputs, asks `NativeScene::prepare` for the mesh's plan,
 * then overwrites the shader stages, texture slots and colour registers in it. That order matters,
 * because `prepare` resets those parts. A null result means the draw was rejected and already
 * counted.
 */
#include "renderer/session/scene/native_scene.hpp"
#include "renderer/session/scene/tev_stage_builder.hpp"

namespace morvik {

using namespace gui;

namespace {

// Highest valid row of `kMaskColor` in `prepare_gui_mask`; the limit and the table must change
// together.
constexpr std::uint32_t kMaxMaskMode = 2;

gx::DrawPlan* refuse() {
  native_scene().count_rejected();
  return nullptr;
}

bool has_texture(const GcWiiNativeTexture& t) { return t.size != 0; }
bool present_and_valid(const GcWiiNativeTexture& t) { return has_texture(t) && valid_native_texture(t); }

// Must run after `prepare`, which clears the pixel constants.
void set_colors(gx::DrawPlan& plan, const GcWiiNativeColor& c1, const GcWiiNativeColor& c2) {
  plan.pixel.colors[kRegC0] = color_of(c1);
  plan.pixel.colors[kRegC1] = color_of(c2);
}

gx::ShaderKey& key_of(gx::DrawPlan& plan) { return plan.pipeline_key.shader; }

// A TEV program of `stages` stages over `generators` generators, reading the texture slots of `mask`.
gx::ShaderKey& shape(gx::DrawPlan& plan, std::uint8_t generators, std::uint8_t stages, std::uint32_t mask) {
  // `uv_mask` and `textured` keep the values `prepare` gave them. It sets them when the base draw
  // has a texture, which is why the callers insist on one first. A mask of 7 selects maps 0, 1 and
  // 2.
  gx::ShaderKey& key = key_of(plan);
  key.num_tex_gens = generators;
  key.tev_valid = 1;
  key.num_tev_stages = stages;
  plan.texture_mask = mask;
  return key;
}

// Stage 0 of the textured panes: colour lerp(C0, C1, TEXC), sampling generator 0 and map 0.
gx::TevStageKey& lerp_stage(gx::DrawPlan& plan, std::array<AlphaIn, 4> alpha) {
  // A TEV stage yields d + lerp(a, b, c). With C0 = 0, C1 = 200 and a texel channel at half, the
  // result is about 100.
  gx::TevStageKey& s = set_stage(plan, 0, {C0, C1, TEXC, ZERO}, alpha);
  sample(s, 0, 0);
  return s;
}

}  // namespace

// Fills one texture slot and the generator of the same number, but leaves the mask and the
// generator count to the caller. The generator always starts on the first UV set; a caller wanting
// another set changes `sourcerow` afterwards.
void bind_gui_texture(gx::DrawPlan& plan, std::uint32_t map, const GcWiiNativeTexture& texture,
                      const float (*matrix)[3]) {
  gx::PlanTextureSlot& slot = plan.textures[map];
  slot = {};
  slot.present = 1;
  slot.texture = plan_texture_of(texture);
  plan.samplers[map] = plan_sampler_of(texture);
  const auto w = static_cast<std::int32_t>(texture.width);
  const auto h = static_cast<std::int32_t>(texture.height);
  plan.pixel.texdims[map] = {w, h, w, h};
  gx::TexGenKey& generator = plan.pipeline_key.shader.tex_gens[map];
  generator = {};
  generator.configured = 1;
  generator.sourcerow = 5;
  // Without a matrix the rows stay as they are; for map 0 `prepare` has already written an
  // identity. Otherwise the 2x3 matrix is spread over three rows of four with the translation in
  // the last column, so map 2 uses rows 6 to 8.
  if (matrix != nullptr) {
    auto& rows = plan.vertex.texmatrices;
    rows[3 * map + 0] = {matrix[0][0], matrix[0][1], 0.0f, matrix[0][2]};
    rows[3 * map + 1] = {matrix[1][0], matrix[1][1], 0.0f, matrix[1][2]};
    rows[3 * map + 2] = {0.0f, 0.0f, 1.0f, 0.0f};
  }
}

gx::DrawPlan* prepare_gui(const GcWiiNativeGuiDraw& draw) {
  if (!color_ok(draw.color1) || !color_ok(draw.color2)) return refuse();
  gx::DrawPlan* plan = native_scene().prepare(draw.draw);
  // `prepare` has counted this rejection itself, so going through `refuse` here would count it
  // twice.
  if (plan == nullptr) return nullptr;
  gx::ShaderKey& key = key_of(*plan);
  key.tev_valid = 1;
  // The texture is optional here. Textured panes blend the two colours by the texel and then
  // multiply by the rasterised colour; untextured panes multiply `color2` by the rasterised
  // colour. Both keep the texture mask at 0 and use the plan's single texture.
  if (plan->texture_set != 0) {
    set_colors(*plan, draw.color1, draw.color2);
    key.num_tev_stages = 2;
    lerp_stage(*plan, {aA0, aA1, aTEXA, aZERO});
    set_stage(*plan, 1, {ZERO, CPREV, RASC, ZERO}, {aZERO, aPREV, aRASA, aZERO});
  } else {
    plan->pixel = {};
    set_colors(*plan, draw.color1, draw.color2);
    key.num_tev_stages = 1;
    set_stage(*plan, 0, {ZERO, C1, RASC, ZERO}, {aZERO, aA1, aRASA, aZERO});
  }
  return plan;
}

// Colour is lerp(color1, color2, texture 0) + color3 x texture 1 + color4 x texture 2. Alpha is
// that of `color2` alone, carried unchanged through the later stages, and the rasterised colour
// takes no part.
gx::DrawPlan* prepare_gui_layers(const GcWiiNativeGuiLayersDraw& draw) {
  if (!has_texture(draw.draw.texture)) return refuse();
  for (const auto* c : {&draw.color1, &draw.color2, &draw.color3, &draw.color4}) {
    if (!color_ok(*c)) return refuse();
  }
  if (!present_and_valid(draw.texture1) || !present_and_valid(draw.texture2)) return refuse();
  if (!matrix_ok(draw.texture1_matrix) || !matrix_ok(draw.texture2_matrix)) return refuse();
  gx::DrawPlan* plan = native_scene().prepare(draw.draw);
  if (plan == nullptr) return nullptr;
  shape(*plan, 3, 3, 7);
  bind_gui_texture(*plan, 0, draw.draw.texture, nullptr);
  bind_gui_texture(*plan, 1, draw.texture1, draw.texture1_matrix.rows);
  bind_gui_texture(*plan, 2, draw.texture2, draw.texture2_matrix.rows);
  lerp_stage(*plan, {aZERO, aZERO, aZERO, aA1});
  sample(set_stage(*plan, 1, {ZERO, C2, TEXC, CPREV}, {aZERO, aZERO, aZERO, aPREV}), 1, 1);
  // The three C registers are already in use, so the fourth colour travels in constant register
  // K0.
  gx::TevStageKey& konst = set_stage(*plan, 2, {ZERO, KONST, TEXC, CPREV}, {aZERO, aZERO, aZERO, aPREV});
  konst.ksel_kc = kKonstK0;
  sample(konst, 2, 2);
  set_colors(*plan, draw.color1, draw.color2);
  plan->pixel.colors[kRegC2] = color_of(draw.color3);
  plan->pixel.kcolors[0] = color_of(draw.color4);
  return plan;
}

gx::DrawPlan* prepare_gui_mask(const GcWiiNativeGuiMaskDraw& draw) {
  if (!has_texture(draw.draw.texture) || !present_and_valid(draw.mask) || !matrix_ok(draw.mask_matrix)) {
    return refuse();
  }
  if (draw.constant_alpha > 255 || draw.mask_mode > kMaxMaskMode) return refuse();
  if (!color_ok(draw.color1) || !color_ok(draw.color2)) return refuse();
  gx::DrawPlan* plan = native_scene().prepare(draw.draw);
  if (plan == nullptr) return nullptr;
  shape(*plan, 2, 2, 3);
  bind_gui_texture(*plan, 0, draw.draw.texture, nullptr);
  bind_gui_texture(*plan, 1, draw.mask, draw.mask_matrix.rows);
  set_colors(*plan, draw.color1, draw.color2);
  // Replaces the alpha that `set_colors` took from `color1`, so it has to come after that call.
  // Stage 0 outputs it and stage 1 multiplies it by the mask's alpha: 128 against a mask alpha of
  // 128 gives about 64.
  plan->pixel.colors[kRegC0][3] = static_cast<std::int32_t>(draw.constant_alpha);
  lerp_stage(*plan, {aZERO, aZERO, aZERO, aA0});
  static constexpr std::array<std::array<ColorIn, 4>, 3> kMaskColor{{
      {ZERO, ZERO, ZERO, CPREV},  // keep
      {ZERO, CPREV, TEXC, ZERO},  // modulate by the mask texel
      {ZERO, RASC, CPREV, ZERO},  // modulate by the rasterised colour
  }};
  // The mode was bounded before `prepare`, so it indexes the table directly. It alters colour
  // only; the alpha product is the same in all three modes.
  sample(set_stage(*plan, 1, kMaskColor[draw.mask_mode], {aZERO, aPREV, aTEXA, aZERO}), 1, 1);
  return plan;
}

gx::DrawPlan* prepare_gui_cutout(const GcWiiNativeGuiCutoutDraw& draw) {
  if (!has_texture(draw.draw.texture)) return refuse();
  if (draw.alpha_threshold > 255 || !color_ok(draw.color1) || !color_ok(draw.color2)) return refuse();
  gx::DrawPlan* plan = native_scene().prepare(draw.draw);
  if (plan == nullptr) return nullptr;
  gx::ShaderKey& key = key_of(*plan);
  key.tev_valid = 1;
  key.num_tev_stages = 2;
  // Texel alpha where it exceeds the threshold, else 0.
  gx::TevStageKey& cut = lerp_stage(*plan, {aTEXA, aKONST, aTEXA, aZERO});
  // This bias switches the alpha half from blending to comparing: op 0 gives d + (a > b ? c : 0).
  // With a threshold of 128, a texel alpha of 128 becomes 0 and 129 stays 129. Stage 1 then scales
  // the result by the rasterised alpha.
  cut.ac_bias = kCompareBias;
  cut.ac_op = 0;
  cut.ac_scale = kComparePerComponent;
  cut.ksel_ka = kKonstK0Alpha;
  set_stage(*plan, 1, {ZERO, ZERO, ZERO, CPREV}, {aZERO, aRASA, aPREV, aZERO});
  set_colors(*plan, draw.color1, draw.color2);
  plan->pixel.kcolors[0][3] = static_cast<std::int32_t>(draw.alpha_threshold);
  return plan;
}

// Colour is lerp(color1, color2, base texel) + color3 x second texel; alpha is the rasterised
// alpha, so neither texture's alpha counts.
gx::DrawPlan* prepare_gui_add(const GcWiiNativeGuiAddDraw& draw) {
  if (!has_texture(draw.draw.texture) || !present_and_valid(draw.texture2)) return refuse();
  for (const auto* c : {&draw.color1, &draw.color2, &draw.color3}) {
    if (!color_ok(*c)) return refuse();
  }
  if (!matrix_ok(draw.texture2_matrix)) return refuse();
  gx::DrawPlan* plan = native_scene().prepare(draw.draw);
  if (plan == nullptr) return nullptr;
  shape(*plan, 2, 2, 3);
  bind_gui_texture(*plan, 0, draw.draw.texture, nullptr);
  bind_gui_texture(*plan, 1, draw.texture2, draw.texture2_matrix.rows);
  lerp_stage(*plan, {aZERO, aZERO, aZERO, aRASA});
  sample(set_stage(*plan, 1, {ZERO, C2, TEXC, CPREV}, {aZERO, aZERO, aZERO, aPREV}), 1, 1);
  set_colors(*plan, draw.color1, draw.color2);
  plan->pixel.colors[kRegC2] = color_of(draw.color3);
  return plan;
}

gx::DrawPlan* prepare_gui_product(const GcWiiNativeGuiProductDraw& draw) {
  if (draw.second_set > 1) return refuse();
  // An unknown mesh reports zero UV sets, so it is turned down here too.
  if (draw.second_set == 1 &&
      (native_scene().uv_count(draw.mask_draw.draw.mesh_id) < 2 || !matrix_ok(draw.base_matrix))) {
    return refuse();
  }
  gx::DrawPlan* plan = prepare_gui_mask(draw.mask_draw);
  if (plan == nullptr) return nullptr;
  gx::ShaderKey& key = key_of(*plan);
  // Takes the base texel's alpha where the mask builder used the constant, so stage 1 yields base
  // alpha x mask alpha.
  key.tev_stages[0].ac_d = aTEXA;
  if (draw.second_set == 1) {
    // The base keeps the first UV set but gains its own matrix, while the mask's generator moves
    // to the second set. Bit 1 brings `uv_mask` to 3, declaring both sets as read.
    bind_gui_texture(*plan, 0, draw.mask_draw.draw.texture, draw.base_matrix.rows);
    key.uv_mask |= 1u << 1;
    key.tex_gens[1].sourcerow = 6;
  }
  // The constant displaced from stage 0 is still in the alpha of C0, so a third stage multiplies
  // it in. At 255 that would be a multiplication by one, and the stage is left out.
  if (draw.mask_draw.constant_alpha != 255) {
    key.num_tev_stages = 3;
    set_stage(*plan, 2, {ZERO, ZERO, ZERO, CPREV}, {aZERO, aPREV, aA0, aZERO});
  }
  return plan;
}

}  // namespace morvik
