// One native draw as the library interface builds it and the native draw path, pipeline builder, shader
// generators and frame interpolation read it: geometry, GX state key, textures, samplers and the two
// uniform blocks. The uniform blocks and the vertex layout are read by the GPU byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/orlith/native/shader_key.hpp"

namespace gxnative::gxcore {

using Vec4f = std::array<float, 4>;
using Vec4i = std::array<std::int32_t, 4>;
using Vec4u = std::array<std::uint32_t, 4>;

struct PlanSampler {
  std::uint8_t wrap_s;  // 0 clamp, 1 repeat, 2 mirror
  std::uint8_t wrap_t;
  std::uint8_t mag_filter;  // 0 nearest, 1 linear
  std::uint8_t min_filter;
  std::uint8_t mip_mode;  // 1 nearest level, 2 linear, 0 linear when the texture has levels
  std::uint8_t min_lod;   // sixteenths
  std::uint8_t max_lod;
  std::uint8_t anisotropy;  // 1 half the configured maximum, 2 the maximum, other values none
};
static_assert(sizeof(PlanSampler) == 8);

inline constexpr PlanSampler kDefaultPlanSampler{1, 1, 1, 1, 1, 0, 0xFF, 0};

struct PlanLight {
  Vec4i color;
  Vec4f cosatt;
  Vec4f distatt;
  Vec4f pos;
  Vec4f dir;
};

struct VertexShaderConstants {
  std::array<Vec4f, 6> posnormalmatrix;  // rows 0..2 the position matrix, 3..5 the normal matrix
  std::array<Vec4f, 4> projection;       // row-major 4x4
  std::array<Vec4f, 24> texmatrices;     // three rows per generator
  std::array<Vec4f, 64> transformmatrices;
  std::array<PlanLight, 8> lights;
  std::array<Vec4i, 4> materials;  // ambient 0, 1; material 2, 3
  Vec4f cached_normal;
  Vec4f cached_tangent;
  Vec4f cached_binormal;
  std::array<Vec4f, 32> normalmatrices;
};
static_assert(sizeof(VertexShaderConstants) == 2832);

struct PixelShaderConstants {
  std::array<Vec4i, 4> colors;   // PREV, C0, C1, C2
  std::array<Vec4i, 4> kcolors;  // K0..K3
  Vec4i alpha_ref;
  Vec4i fogcolor;
  Vec4i fogi;
  Vec4f fogf;
  std::array<Vec4f, 3> fogrange;
  Vec4i zbias;
  std::array<Vec4i, 8> texdims;
  std::array<Vec4i, 6> indtexmtx;
};
static_assert(sizeof(PixelShaderConstants) == 480);

// What is uploaded as the pixel block: the constants, the key as words, and the per-stage texture flag.
inline constexpr std::size_t kUploadedPixelBlockBytes = 1344;
static_assert(sizeof(PixelShaderConstants) + kKeyWords * 16 + 16 == kUploadedPixelBlockBytes);

// The vertex buffer layout: 33 floats per vertex.
struct PlanVertex {
  std::array<float, 3> position;
  std::uint32_t pos_mtx_idx;
  std::array<float, 4> color0;
  std::array<float, 4> color1;
  std::array<std::array<float, 2>, 5> texcoord;  // 0..3 at locations 4..7, 4 at location 12
  std::array<float, 3> normal;
  std::uint32_t tex_mtx_idx_lo;  // generators 0..3, one byte each
  std::uint32_t tex_mtx_idx_hi;  // generators 4..7
  std::array<float, 3> binormal;
  std::array<float, 3> tangent;
};
static_assert(sizeof(PlanVertex) == 132);
static_assert(offsetof(PlanVertex, normal) == 88 && offsetof(PlanVertex, binormal) == 108);
inline constexpr std::size_t kPlanVertexFloats = sizeof(PlanVertex) / sizeof(float);

struct PlanTexture {
  std::uint32_t guest_address = 0;
  std::uint32_t byte_size = 0;
  std::uint32_t format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* host_texels = nullptr;  // null: read from guest memory
  std::uint32_t host_texels_size = 0;
  std::uint8_t has_palette = 0;
  std::uint32_t palette_address = 0;
  std::uint32_t palette_format = 0;
  std::uint32_t palette_entries = 0;
  const std::uint8_t* host_palette = nullptr;  // null: guest memory
  std::uint32_t host_palette_size = 0;
};

struct PlanTextureSlot {
  std::uint8_t present = 0;
  PlanTexture texture;
};

// Raw GX stream and trace fields; the builders of this system leave them zero, and readers then use the
// vertex items and indices.
struct PlanRawStream {
  const std::uint8_t* vertex_bytes = nullptr;
  std::uint32_t payload_bytes = 0;
  std::uint32_t primitive = 0;
  std::uint32_t vertex_format = 0;
  std::uint8_t direct = 0;
  std::uint32_t pos_mtx_stride = 0;
  std::uint32_t pos_mtx_offset = 0;
  std::uint32_t pos_mtx_width = 0;
  std::uint32_t position_array_id = 0;
  std::uint32_t position_array_needed = 0;
  std::uint32_t position_array_available = 0;
  const std::uint8_t* position_array = nullptr;
  std::uint8_t second_blend = 0;
  std::array<std::uint32_t, 4> trace{};  // tag, age, scope, last
};

struct DrawPlan {
  std::uint8_t valid = 0;  // readers submit nothing for 0
  PipelineKey pipeline_key{};
  PixelShaderConstants pixel{};
  std::uint32_t vertex_count = 0;
  PlanRawStream raw;
  std::uint8_t viewport_set = 0;
  // The console's XF form: width/2, -height/2, (far-near)*16777215, x+342+width/2, y+342+height/2,
  // far*16777215.
  std::array<float, 6> viewport{};
  std::uint8_t scissor_set = 0;
  std::array<std::uint32_t, 4> scissor{};  // x, y, width, height in logical EFB pixels
  std::uint8_t texture_set = 0;
  std::uint32_t texmap = 0;
  PlanTexture texture;
  std::uint32_t texture_mask = 0;  // when non-zero, the slots replace the single-texture block
  std::array<PlanSampler, 8> samplers{};
  std::array<PlanTextureSlot, 8> textures{};
  std::uint32_t matrix_index_a = 0;
  VertexShaderConstants vertex{};
  std::array<std::uint8_t, 8> texgen_source_attr{};
  std::uint64_t constants_id = 0;
  std::vector<float> vertex_items;     // kPlanVertexFloats per vertex
  std::vector<std::uint16_t> indices;  // triangle list, each below vertex_count
};

// Builders set this swap table in every TEV stage they configure.
inline constexpr std::array<std::uint8_t, 4> kIdentitySwap{0, 1, 2, 3};

// The zeroed plan with the defaults every builder starts from; a mesh draw also gets one colour channel.
DrawPlan make_default_plan(bool mesh_draw);

}  // namespace gxnative::gxcore
