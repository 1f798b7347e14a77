/*
 * Keeps meshes as ready-made draw plans and completes them per draw. `create_mesh` validates and
 * stores vertices and indices once; `prepare` then finds the plan by id, checks the draw and
 * rebuilds everything except the geometry. The GUI builders start from that result and replace the
 * shading. Rejections are counted in the scene, and both creating and preparing check their input
 * before changing stored data.
 */
#include "renderer/session/scene/native_scene.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace morvik {

namespace gx = gxnative::gxcore;

namespace {

constexpr std::uint32_t kMaxMeshVertices = 65536;
constexpr std::uint32_t kMaxMeshIndices = 1048576;
constexpr std::uint32_t kMaxExtraSets = 4;
// The seven low bits; a draw with a higher flag bit set is rejected rather than having it ignored.
constexpr std::uint32_t kValidFlagBits = 0x7F;
constexpr std::uint32_t kWriteBits = kGcWiiNativeDrawWriteColor | kGcWiiNativeDrawWriteAlpha;
constexpr std::uint32_t kMaxTextureSide = 1024;
constexpr std::uint32_t kMaxPaletteEntries = 16384;
constexpr std::uint32_t kMaxPaletteFormat = 2;
// The largest 24-bit value, so depth 1.0 maps to the far end of the depth range.
constexpr float kDepthScale = 16777215.0f;
// GX viewport registers hold the centre shifted by this amount, so it is added to both
// coordinates.
constexpr float kXfOrigin = 342.0f;

constexpr std::uint8_t kCompareAlways = 7;
constexpr std::uint8_t kCompareLequal = 3;
constexpr std::uint8_t kBlendSrcAlpha = 4;
constexpr std::uint8_t kBlendInvSrcAlpha = 5;

bool finite_all(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// The tiled block of each direct or palette format: width, height, bytes.
struct TileShape {
  std::uint32_t width, height, bytes;
};

// `out` is written only when the format is known.
bool tile_shape(std::uint32_t format, TileShape* out) {
  switch (format) {
    case 0:
    case 8:
    case 14: *out = {8, 8, 32}; return true;
    case 1:
    case 2:
    case 9: *out = {8, 4, 32}; return true;
    case 3:
    case 4:
    case 5:
    case 10: *out = {4, 4, 32}; return true;
    case 6: *out = {4, 4, 64}; return true;
    default: return false;
  }
}

// Format 14 lies outside this range and counts as direct, so it must come without a palette.
bool is_palette_format(std::uint32_t format) { return format >= 8 && format <= 10; }

void reject_line(const char* reason, const GcWiiNativeDraw& draw) {
  const GcWiiNativeTexture& t = draw.texture;
  std::fprintf(
      stderr, "[native-scene-rejected] %s mesh=%llu flags=%x texture=%08x/%u/%u/%ux%u palette=%u/%u depth=%.9g,%.9g\n",
      reason, static_cast<unsigned long long>(draw.mesh_id), draw.flags, t.address, t.size, t.format, t.width, t.height,
      t.palette_entries, t.palette_format, static_cast<double>(draw.depth_near), static_cast<double>(draw.depth_far));
}

// Finiteness is checked first, which keeps NaN out of the comparisons. Near may equal far, and
// both must lie within 0 to 1.
bool valid_raster(const GcWiiNativeDraw& d) {
  const float values[] = {d.viewport_x, d.viewport_y, d.viewport_width, d.viewport_height, d.depth_near, d.depth_far};
  if (!finite_all(values, std::size(values))) return false;
  if (!(d.viewport_width > 0.0f) || !(d.viewport_height > 0.0f)) return false;
  if (d.scissor_width <= 0 || d.scissor_height <= 0) return false;
  return d.depth_near >= 0.0f && d.depth_far <= 1.0f && d.depth_near <= d.depth_far;
}

// The default shading for a textured draw: one stage, one generator with an identity matrix, first
// UV set. The GUI builders rely on its `uv_mask` and, for map 0 without a matrix, on its matrix
// rows.
void fill_plain_texture_stage(gx::DrawPlan& plan, const GcWiiNativeTexture& texture) {
  gx::ShaderKey& key = plan.pipeline_key.shader;
  key.num_tex_gens = 1;
  key.uv_mask = 1;
  key.textured = 1;
  key.tev_valid = 1;
  key.num_tev_stages = 1;
  key.tex_gens[0] = {};
  key.tex_gens[0].configured = 1;
  key.tex_gens[0].sourcerow = 5;
  gx::TevStageKey& s = key.tev_stages[0];
  s = {};
  // With a and d at zero, d + lerp(a, b, c) comes down to b x c, so texel and rasterised colour
  // are multiplied.
  s.cc_a = 15, s.cc_b = 8, s.cc_c = 10, s.cc_d = 15;  // TEXC x RASC
  s.ac_a = 7, s.ac_b = 4, s.ac_c = 5, s.ac_d = 7;     // TEXA x RASA
  s.cc_clamp = 1;
  s.ac_clamp = 1;
  s.ras_swap = gx::kIdentitySwap;
  s.tex_swap = gx::kIdentitySwap;
  s.tevorders_enable = 1;
  const auto w = static_cast<std::int32_t>(texture.width);
  const auto h = static_cast<std::int32_t>(texture.height);
  plan.pixel.texdims[0] = {w, h, w, h};
  plan.vertex.texmatrices[0] = {1, 0, 0, 0};
  plan.vertex.texmatrices[1] = {0, 1, 0, 0};
  plan.vertex.texmatrices[2] = {0, 0, 0, 0};
  plan.samplers[0] = plan_sampler_of(texture);
}

}  // namespace

// One shared scene, built on first use, so the GUI builders and its other callers see the same
// meshes and counters.
NativeScene& native_scene() {
  static NativeScene scene;
  return scene;
}

// Copies the descriptor without reading texture or palette bytes. The palette flag follows the
// entry count, so it depends on `valid_native_texture` refusing entries on direct formats.
gx::PlanTexture plan_texture_of(const GcWiiNativeTexture& t) {
  gx::PlanTexture out;
  out.guest_address = t.address;
  out.byte_size = t.size;
  out.format = t.format;
  out.width = t.width;
  out.height = t.height;
  out.has_palette = t.palette_entries != 0;
  out.palette_address = t.palette_address;
  out.palette_format = t.palette_format;
  out.palette_entries = t.palette_entries;
  return out;
}

// The narrowing loses nothing for a validated texture, whose wrap modes are at most 2 and filter
// at most 1. The one filter fills both filter fields.
gx::PlanSampler plan_sampler_of(const GcWiiNativeTexture& t) {
  const auto wrap_s = static_cast<std::uint8_t>(t.wrap_s);
  const auto wrap_t = static_cast<std::uint8_t>(t.wrap_t);
  const auto filter = static_cast<std::uint8_t>(t.filter);
  return {wrap_s, wrap_t, filter, filter, 0, 0, 0, 0};
}

bool valid_native_texture(const GcWiiNativeTexture& t) {
  // Size zero means no texture, so the remaining fields are not examined. Callers that need a
  // texture test the size themselves.
  if (t.size == 0) return true;
  if (t.width == 0 || t.width > kMaxTextureSide || t.height == 0 || t.height > kMaxTextureSide) return false;
  if (t.wrap_s > 2 || t.wrap_t > 2 || t.filter > 1) return false;
  TileShape shape{};
  if (!tile_shape(t.format, &shape)) return false;
  // Partial blocks round up and the size must match exactly: format 6 at 10x6 takes 3 x 2 blocks
  // of 64 bytes, so 384. The side limit above keeps the additions from wrapping.
  const std::uint64_t blocks_x = (t.width + shape.width - 1) / shape.width;
  const std::uint64_t blocks_y = (t.height + shape.height - 1) / shape.height;
  if (blocks_x * blocks_y * shape.bytes != t.size) return false;
  if (is_palette_format(t.format)) {
    return t.palette_entries >= 1 && t.palette_entries <= kMaxPaletteEntries && t.palette_format <= kMaxPaletteFormat;
  }
  return t.palette_entries == 0;
}

// Copies a validated mesh into a new plan and returns its id, or 0 on refusal. `extra` holds
// further UV pairs, grouped by vertex and then by set. Since the data is copied, the caller's
// arrays are not needed afterwards.
std::uint64_t NativeScene::create_mesh(const GcWiiNativeMesh& mesh, const float* extra, std::uint32_t extra_sets) {
  const auto refuse = [this] {
    ++rejected_;
    return std::uint64_t{0};
  };
  if (mesh.vertices == nullptr || mesh.indices == nullptr) return refuse();
  if (mesh.vertex_count == 0 || mesh.vertex_count > kMaxMeshVertices) return refuse();
  if (mesh.index_count == 0 || mesh.index_count > kMaxMeshIndices || mesh.index_count % 3 != 0) return refuse();
  // Stops before the counter could wrap round to 0, the failure value, and on to ids already given
  // out.
  if (next_id_ == std::numeric_limits<std::uint64_t>::max()) return refuse();
  if (extra_sets > kMaxExtraSets || (extra_sets != 0 && extra == nullptr)) return refuse();
  for (std::uint32_t i = 0; i < mesh.index_count; ++i) {
    // Checked once here, so later draws can use the stored indices without testing them again.
    if (mesh.indices[i] >= mesh.vertex_count) return refuse();
  }
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const float* in = mesh.vertices + static_cast<std::size_t>(v) * kGcWiiNativeVertexFloats;
    if (!finite_all(in, kGcWiiNativeVertexFloats)) return refuse();
    // Floats 3 to 6 are the vertex colour and must lie within 0 to 1; position and UV values need
    // only be finite.
    for (int c = 3; c < 7; ++c) {
      if (in[c] < 0.0f || in[c] > 1.0f) return refuse();
    }
  }
  const std::size_t extra_floats = static_cast<std::size_t>(mesh.vertex_count) * 2 * extra_sets;
  if (extra_sets != 0 && !finite_all(extra, extra_floats)) return refuse();

  Mesh stored;
  // The set built into the vertex comes first, so extra set k is stored as texture coordinate k +
  // 1.
  stored.uv_count = 1 + extra_sets;
  gx::DrawPlan& plan = stored.plan;
  plan = gx::make_default_plan(false);
  plan.vertex_count = mesh.vertex_count;
  plan.vertex_items.assign(static_cast<std::size_t>(mesh.vertex_count) * gx::kPlanVertexFloats, 0.0f);
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const float* in = mesh.vertices + static_cast<std::size_t>(v) * kGcWiiNativeVertexFloats;
    gx::PlanVertex vertex{};
    vertex.position = {in[0], in[1], in[2]};
    vertex.color0 = {in[3], in[4], in[5], in[6]};
    vertex.texcoord[0] = {in[7], in[8]};
    for (std::uint32_t k = 0; k < extra_sets; ++k) {
      // For vertex 3 with two extra sets, set 1 starts at float (3 x 2 + 1) x 2 = 14.
      const float* uv = extra + (static_cast<std::size_t>(v) * extra_sets + k) * 2;
      vertex.texcoord[k + 1] = {uv[0], uv[1]};
    }
    std::memcpy(plan.vertex_items.data() + static_cast<std::size_t>(v) * gx::kPlanVertexFloats, &vertex, sizeof vertex);
  }
  plan.indices.assign(mesh.indices, mesh.indices + mesh.index_count);

  const std::uint64_t id = next_id_++;
  meshes_.insert_or_assign(id, std::move(stored));
  ++created_;
  // Counts the caller's floats at four bytes each, not the stored plan. Destroying a mesh leaves
  // this total alone, so it is a running sum.
  vertex_bytes_ += static_cast<std::uint64_t>(kGcWiiNativeVertexFloats + 2 * extra_sets) * 4 * mesh.vertex_count;
  return id;
}

// Pointers from `prepare` into this mesh's plan end here. An unknown id, including one destroyed
// before, counts as a rejection.
bool NativeScene::destroy_mesh(std::uint64_t id) {
  if (meshes_.erase(id) == 0) {
    ++rejected_;
    return false;
  }
  return true;
}

// Zero marks an unknown id, since a stored mesh has at least one set; builders can compare against
// it without a separate lookup.
std::uint32_t NativeScene::uv_count(std::uint64_t id) const {
  const auto it = meshes_.find(id);
  return it == meshes_.end() ? 0 : it->second.uv_count;
}

void NativeScene::reset() {
  // Drops the meshes and so ends all plan pointers. `next_id_` keeps its value, so an id from
  // before the reset does not come to name a later mesh.
  meshes_.clear();
  created_ = 0;
  submitted_ = 0;
  rejected_ = 0;
  vertex_bytes_ = 0;
}

GcWiiNativeRenderStatus NativeScene::status() const {
  // The fourth value is the number of meshes held now; the others are counters that run until
  // `reset`.
  return {created_, submitted_, rejected_, static_cast<std::uint64_t>(meshes_.size()), vertex_bytes_};
}

// Returns a pointer into the stored mesh, not a copy. The next call for the same mesh overwrites
// that plan, so a caller must finish with it first. A rejected draw is logged and counted and
// leaves the plan as it was.
gx::DrawPlan* NativeScene::prepare(const GcWiiNativeDraw& draw) {
  const auto reject = [&](const char* reason) -> gx::DrawPlan* {
    reject_line(reason, draw);
    ++rejected_;
    return nullptr;
  };
  const auto it = meshes_.find(draw.mesh_id);
  if (it == meshes_.end()) return reject("Unknown retained mesh");
  const std::uint32_t flags = draw.flags;
  // The colour and alpha write bits have meaning only together with the write-masks flag; set
  // without it, they make the draw invalid.
  if ((flags & ~kValidFlagBits) != 0 || ((flags & kWriteBits) != 0 && (flags & kGcWiiNativeDrawWriteMasks) == 0)) {
    return reject("Invalid material flags");
  }
  if (!valid_raster(draw)) return reject("Invalid logical raster");
  if (!valid_native_texture(draw.texture)) return reject("Invalid tiled texture descriptor");
  if (!finite_all(&draw.model_view[0][0], 12)) return reject("Nonfinite model-view matrix");
  if (!finite_all(&draw.projection[0][0], 16)) return reject("Nonfinite projection matrix");

  gx::DrawPlan& plan = it->second.plan;
  // Cleared on each call, because the previous draw of this mesh may have left GUI stages,
  // generators or blending in the key.
  plan.pipeline_key = {};
  gx::ShaderKey& key = plan.pipeline_key.shader;
  gx::PipelineKey& fixed = plan.pipeline_key;
  key.has_color0 = 1;
  key.alpha_comp0 = kCompareAlways;
  key.alpha_comp1 = kCompareAlways;
  key.num_color_chans = 1;
  if ((flags & kGcWiiNativeDrawBlend) != 0) {
    fixed.blend_enable = 1;
    fixed.color_src = kBlendSrcAlpha;
    fixed.color_dst = kBlendInvSrcAlpha;
    fixed.alpha_src = kBlendSrcAlpha;
    fixed.alpha_dst = kBlendInvSrcAlpha;
  }
  fixed.depth_test = (flags & kGcWiiNativeDrawDepthTest) != 0;
  fixed.depth_write = (flags & kGcWiiNativeDrawDepthWrite) != 0;
  fixed.depth_func = (flags & kGcWiiNativeDrawDepthAlways) != 0 ? kCompareAlways : kCompareLequal;
  // With the flag, each channel is written only if its own bit is set, so setting neither writes
  // neither. Without it, both are written.
  if ((flags & kGcWiiNativeDrawWriteMasks) != 0) {
    fixed.color_write = (flags & kGcWiiNativeDrawWriteColor) != 0;
    fixed.alpha_write = (flags & kGcWiiNativeDrawWriteAlpha) != 0;
  } else {
    fixed.color_write = 1;
    fixed.alpha_write = 1;
  }

  plan.vertex = {};
  for (int r = 0; r < 3; ++r) {
    plan.vertex.posnormalmatrix[r] = {draw.model_view[r][0], draw.model_view[r][1], draw.model_view[r][2],
                                      draw.model_view[r][3]};
  }
  for (int r = 0; r < 4; ++r) {
    plan.vertex.projection[r] = {draw.projection[r][0], draw.projection[r][1], draw.projection[r][2],
                                 draw.projection[r][3]};
  }
  plan.constants_id = 0;
  plan.pixel = {};

  plan.viewport_set = 1;
  const float half_w = draw.viewport_width / 2.0f;
  const float half_h = draw.viewport_height / 2.0f;
  // Half sizes, depth span, then centre and far depth. A 640x480 viewport at 0,0 with depth 0 to 1
  // gives 320, -240, 16777215, 662, 582, 16777215. The negative height flips y.
  plan.viewport = {half_w,
                   -half_h,
                   (draw.depth_far - draw.depth_near) * kDepthScale,
                   draw.viewport_x + kXfOrigin + half_w,
                   draw.viewport_y + kXfOrigin + half_h,
                   draw.depth_far * kDepthScale};
  plan.scissor_set = 1;
  plan.scissor = {static_cast<std::uint32_t>(draw.scissor_x), static_cast<std::uint32_t>(draw.scissor_y),
                  static_cast<std::uint32_t>(draw.scissor_width), static_cast<std::uint32_t>(draw.scissor_height)};

  const GcWiiNativeTexture& t = draw.texture;
  plan.texture_set = t.size != 0;
  plan.texmap = 0;
  plan.texture = plan_texture_of(t);
  // A plain draw uses the single `texture` above with the slots empty; builders that sample
  // several maps set this mask and fill the slots afterwards.
  plan.texture_mask = 0;
  plan.textures = {};
  plan.samplers.fill(gx::kDefaultPlanSampler);
  // Must follow the resets of the key, vertex and pixel constants and samplers, since it writes
  // into all of them. An untextured draw gets no TEV stage here.
  if (plan.texture_set != 0) fill_plain_texture_stage(plan, t);
  plan.valid = 1;
  return &plan;
}

}  // namespace morvik
