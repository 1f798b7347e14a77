/*
 * Prints prepared draw plans to stderr as text, for reading by eye or matching by tag. dump_draw
 * writes one block per plan: a numbered summary line, then the combiner stages through dump_stage,
 * then generators, matrices, textures and colours. trace_draw writes a single line that sets the
 * plan's own values beside the blended ones handed over in TracedBlend. Both only read the plan;
 * the sole state kept here is the dump counter.
 */
#include "renderer/gxcore/native/draw_trace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

// Starts at 0 and rises once per dump_draw call. Nothing here resets it, so numbers run on across
// separate dumps.
std::uint32_t g_dumpedDraws = 0;

// C= and A= show the colour and alpha combiners in the same layout: inputs a to d, operation,
// bias, scale, clamp, then destination after the arrow. The arguments are matched to the format by
// position alone, so a field added to one must be added at the same place in the other.
void dump_stage(unsigned n, const gx::TevStageKey& s) {
  std::fprintf(stderr,
               "[draw-dump]   s%u tc%u map%u en%u ras%u  C=%u,%u,%u,%u op%u b%u s%u cl%u ->%u  A=%u,%u,%u,%u op%u b%u "
               "s%u cl%u ->%u  k=%u/%u  ind: st%u fmt%u bias%u mtx%u id%u wrap%u,%u add%u lod%u\n",
               n, s.tevorders_texcoord, s.tevorders_texmap, s.tevorders_enable, s.tevorders_colorchan, s.cc_a, s.cc_b,
               s.cc_c, s.cc_d, s.cc_op, s.cc_bias, s.cc_scale, s.cc_clamp, s.cc_dest, s.ac_a, s.ac_b, s.ac_c, s.ac_d,
               s.ac_op, s.ac_bias, s.ac_scale, s.ac_clamp, s.ac_dest, s.ksel_kc, s.ksel_ka, s.ind_stage, s.ind_format,
               s.ind_bias, s.ind_matrix_index, s.ind_matrix_id, s.ind_wrap_s, s.ind_wrap_t, s.ind_add_prev,
               s.ind_bump_alpha);
}

}  // namespace

void dump_draw(const gx::DrawPlan& plan) {
  const gx::ShaderKey& k = plan.pipeline_key.shader;
  const gx::PipelineKey& f = plan.pipeline_key;
  const auto& pos = plan.vertex.posnormalmatrix;
  std::fprintf(stderr,
               "[draw-dump] #%u verts=%u prim=0x%02X t=(%.0f,%.0f,%.0f) blend=%u src=%u dst=%u z=%u/%u/%u tev=%u "
               "stages=%u ind=%u texgens=%u chans=%u lit=%u alpha=%u/%u/%u fog=%u tag=%06X\n",
               g_dumpedDraws++, plan.vertex_count, plan.raw.primitive, pos[0][3], pos[1][3], pos[2][3], f.blend_enable,
               f.color_src, f.color_dst, f.depth_test, f.depth_func, f.depth_write, k.tev_valid, k.num_tev_stages,
               k.num_ind_stages, k.num_tex_gens, k.num_color_chans, k.lit_valid, k.alpha_comp0, k.alpha_comp1,
               k.alpha_logic, k.fog_fsel, plan.raw.trace[0]);
  // The cap keeps the index within 16 entries even if the key holds a larger count. The summary
  // line prints the uncapped count, so a key with 20 stages shows stages=20 but lists s0 to s15.
  for (unsigned n = 0; n < std::min<unsigned>(k.num_tev_stages, 16); ++n) dump_stage(n, k.tev_stages[n]);
  for (unsigned n = 0; n < std::min<unsigned>(k.num_ind_stages, 4); ++n) {
    const gx::IndStageKey& s = k.ind_stages[n];
    std::fprintf(stderr, "[draw-dump]   ind%u map%u tc%u scale=%u,%u\n", n, s.texmap, s.texcoord, s.scale_s, s.scale_t);
  }
  for (unsigned g = 0; g < std::min<unsigned>(k.num_tex_gens, 8); ++g) {
    const gx::TexGenKey& t = k.tex_gens[g];
    std::fprintf(stderr, "[draw-dump]   tg%u type%u src%u form%u proj%u row%u (MatrixIndexA %08X)\n", g, t.texgentype,
                 plan.texgen_source_attr[g], t.inputform, t.projection, t.sourcerow, plan.matrix_index_a);
    for (unsigned r = 0; r < 3; ++r) {
      // Rows of all generators lie in one flat array, three per generator: row 1 of generator 2 is
      // entry 3 * 2 + 1 = 7.
      const auto& row = plan.vertex.texmatrices[3 * g + r];
      std::fprintf(stderr, "[draw-dump]     tm%u.%u %.4f %.4f %.4f %.4f\n", g, r, row[0], row[1], row[2], row[3]);
    }
  }
  // The items are a flat run of floats, so the first three are read as one vertex position. With
  // fewer than three the line is left out rather than reading past the end.
  if (plan.vertex_items.size() >= 3) {
    std::fprintf(stderr, "[draw-dump]   v0 %.2f %.2f %.2f\n", plan.vertex_items[0], plan.vertex_items[1],
                 plan.vertex_items[2]);
  }
  for (unsigned r = 0; r < 3; ++r) {
    std::fprintf(stderr, "[draw-dump]   pos%u %.4f %.4f %.4f %.4f\n", r, pos[r][0], pos[r][1], pos[r][2], pos[r][3]);
  }
  for (unsigned i = 0; i < 8; ++i) {
    // Empty slots are skipped, and the printed index stays the slot number, so tex0 may be
    // followed directly by tex3.
    if (plan.textures[i].present == 0) continue;
    const gx::PlanTexture& t = plan.textures[i].texture;
    const auto& d = plan.pixel.texdims[i];
    std::fprintf(stderr, "[draw-dump]   tex%u @%08X fmt%u %ux%u dims=%d,%d,%d,%d\n", i, t.guest_address, t.format,
                 t.width, t.height, d[0], d[1], d[2], d[3]);
  }
  // The matrix rows are printed only for draws that have indirect stages.
  if (k.num_ind_stages != 0) {
    for (unsigned r = 0; r < 6; ++r) {
      const auto& m = plan.pixel.indtexmtx[r];
      std::fprintf(stderr, "[draw-dump]   indmtx%u %d %d %d %d\n", r, m[0], m[1], m[2], m[3]);
    }
  }
  for (unsigned r = 0; r < 4; ++r) {
    const auto& c = plan.pixel.colors[r];
    const auto& kc = plan.pixel.kcolors[r];
    std::fprintf(stderr, "[draw-dump]   c%u=%d,%d,%d,%d k%u=%d,%d,%d,%d\n", r, c[0], c[1], c[2], c[3], r, kc[0], kc[1],
                 kc[2], kc[3]);
  }
}

void trace_draw(const gx::DrawPlan& plan, const TracedBlend& blend) {
  const auto& pos = plan.vertex.posnormalmatrix;
  // Length of the matrix's first column, which gives the scale along x whatever the rotation: a
  // column of (0, 3, 4) prints s=5.000.
  const float scale = std::sqrt(pos[0][0] * pos[0][0] + pos[1][0] * pos[1][0] + pos[2][0] * pos[2][0]);
  float bt[3] = {0, 0, 0};
  float bt0[3] = {0, 0, 0};
  if (blend.constants != nullptr) {
    const auto& b = blend.constants->posnormalmatrix;
    // The first matrix of the vertex-indexed matrix memory.
    const auto& tm = blend.constants->transformmatrices;
    // bt is the blended translation itself, while bt0 is the blended first matrix minus the plan's
    // own. With 10.5 blended against 10.0 in the plan, bt0 shows 0.5. Both stay zero when no
    // constants were passed.
    for (int r = 0; r < 3; ++r) {
      bt[r] = b[r][3];
      bt0[r] = tm[r][3] - plan.vertex.transformmatrices[r][3];
    }
  }
  const float* items = plan.vertex_items.data();
  // Elements 12 and 13 are read only if at least one whole vertex is present; otherwise uv0 prints
  // as zeros.
  const bool has_item = plan.vertex_items.size() >= gx::kPlanVertexFloats;
  const float uv0[2] = {has_item ? items[12] : 0.0f, has_item ? items[13] : 0.0f};
  // A missing array also prints as zeros, so zeros alone do not prove a blended value. For bp0 the
  // positions= flag tells the two cases apart.
  const float buv0[2] = {blend.texcoords != nullptr ? blend.texcoords[0] : 0.0f,
                         blend.texcoords != nullptr ? blend.texcoords[1] : 0.0f};
  const float bp0[3] = {blend.positions != nullptr ? blend.positions[0] : 0.0f,
                        blend.positions != nullptr ? blend.positions[1] : 0.0f,
                        blend.positions != nullptr ? blend.positions[2] : 0.0f};
  const auto& trace = plan.raw.trace;
  // The frame number, outcome and key are asked for at print time. The outcome is the last one
  // recorded, so call this before another draw replaces it.
  std::fprintf(stderr,
               "[frame-interp-trace] frame=%llu %s key=%016llx prim=0x%02X fmt=%u verts=%u payload=%u idx=%d "
               "t=(%.1f,%.1f,%.1f) s=%.3f proj00=%.3f proj32=%.1f tex=%08X bt=(%.1f,%.1f,%.1f) bt0=(%.1f,%.1f,%.1f) "
               "direct=%d tag=%06X age=%u scope=%06X:%u positions=%d uv_mask=%u uv0=(%.7f,%.7f) buv0=(%.7f,%.7f) "
               "bp0=(%.3f,%.3f,%.3f)\n",
               static_cast<unsigned long long>(frame_interp::game_frame_number()), frame_interp::last_outcome(),
               static_cast<unsigned long long>(frame_interp::draw_key(plan)), plan.raw.primitive,
               plan.raw.vertex_format, plan.vertex_count, plan.raw.payload_bytes,
               plan.pipeline_key.shader.has_pos_mtx_idx, pos[0][3], pos[1][3], pos[2][3], scale,
               plan.vertex.projection[0][0], plan.vertex.projection[3][2], plan.texture.guest_address, bt[0], bt[1],
               bt[2], bt0[0], bt0[1], bt0[2], plan.raw.direct, trace[0], trace[1], trace[2], trace[3],
               blend.positions != nullptr ? 1 : 0, blend.texcoord_mask, uv0[0], uv0[1], buv0[0], buv0[1], bp0[0],
               bp0[1], bp0[2]);
}

}  // namespace orlith::gfx::gxcore
