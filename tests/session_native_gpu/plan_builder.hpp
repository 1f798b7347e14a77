// Draw plans for the native path's own tests: a full-screen quad in a flat colour, through the plain
// colour path or one TEV stage, with host texture bytes where a test asks for them.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/orlith/native/draw_plan.hpp"

namespace native_test {

namespace gx = gxnative::gxcore;

// `vertices` vertices along the quad's edge, drawn as the quad's two triangles (the rest unused).
inline gx::DrawPlan colour_plan(std::array<float, 4> colour, std::uint32_t vertices = 4) {
  gx::DrawPlan plan = gx::make_default_plan(true);
  plan.vertex.posnormalmatrix[0] = {1, 0, 0, 0};
  plan.vertex.posnormalmatrix[1] = {0, 1, 0, 0};
  plan.vertex.posnormalmatrix[2] = {0, 0, 1, 0};
  plan.vertex.projection = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  plan.pipeline_key.color_write = plan.pipeline_key.alpha_write = 1;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  plan.vertex_count = vertices;
  for (std::uint32_t i = 0; i < vertices; ++i) {
    gx::PlanVertex v{};
    v.position = {corners[i % 4][0], corners[i % 4][1], 0};
    v.color0 = colour;
    v.texcoord[0] = {(corners[i % 4][0] + 1) / 2, (1 - corners[i % 4][1]) / 2};
    const auto* f = reinterpret_cast<const float*>(&v);
    plan.vertex_items.insert(plan.vertex_items.end(), f, f + gx::kPlanVertexFloats);
  }
  plan.indices = {0, 1, 2, 0, 2, 3};
  plan.valid = 1;
  return plan;
}

// One stage that shows texture map `map` sampled at generator 0, with the texture in slot `map`.
inline void sample_texture(gx::DrawPlan& plan, std::uint32_t map, const gx::PlanTexture& texture) {
  gx::ShaderKey& k = plan.pipeline_key.shader;
  k.textured = 1;
  k.tev_valid = 1;
  k.num_tev_stages = 1;
  k.num_tex_gens = 1;
  k.uv_mask = 1;
  k.tex_gens[0].configured = 1;
  k.tex_gens[0].sourcerow = 5;
  gx::TevStageKey& s = k.tev_stages[0];
  s = {};
  s.cc_a = s.cc_b = s.cc_c = 15;
  s.cc_d = 8;
  s.ac_a = s.ac_b = s.ac_c = 7;
  s.ac_d = 4;
  s.cc_clamp = s.ac_clamp = 1;
  s.ras_swap = s.tex_swap = gx::kIdentitySwap;
  s.tevorders_enable = 1;
  s.tevorders_texmap = static_cast<std::uint8_t>(map);
  plan.vertex.texmatrices[0] = {1, 0, 0, 0};
  plan.vertex.texmatrices[1] = {0, 1, 0, 0};
  plan.vertex.texmatrices[2] = {0, 0, 1, 0};
  const auto w = static_cast<std::int32_t>(texture.width), h = static_cast<std::int32_t>(texture.height);
  plan.pixel.texdims[map] = {w, h, w, h};
  plan.pixel.texdims[0] = {w, h, w, h};
  plan.texture_mask |= 1u << map;
  plan.textures[map] = {1, texture};
  plan.samplers[map] = {0, 0, 0, 0, 0, 0, 0, 0};
  plan.texture_set = 1;
}

}  // namespace native_test
