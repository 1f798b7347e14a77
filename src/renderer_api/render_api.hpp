// The native scene: triangle meshes that the host's native layers build and then draw with GX-like
// state, without a guest FIFO. Records are passed by const pointer, read during the call and copied.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"

inline constexpr u32 kGcWiiNativeRenderApiVersion = 1;
inline constexpr char kGcWiiNativeRenderGetApiName[] = "gc_wii_native_render_get_api";

inline constexpr u32 kGcWiiNativeVertexFloats = 9;  // position x, y, z; colour r, g, b, a; texture u, v

// GcWiiNativeDraw::flags. Bits 5 and 6 count only with bit 4; without it both colour and alpha are
// written. Values of 128 and above are invalid.
inline constexpr u32 kGcWiiNativeDrawBlend = 1u << 0;  // source alpha over inverse source alpha
inline constexpr u32 kGcWiiNativeDrawDepthTest = 1u << 1;
inline constexpr u32 kGcWiiNativeDrawDepthWrite = 1u << 2;
inline constexpr u32 kGcWiiNativeDrawDepthAlways = 1u << 3;  // clear: LEQUAL
inline constexpr u32 kGcWiiNativeDrawWriteMasks = 1u << 4;
inline constexpr u32 kGcWiiNativeDrawWriteColor = 1u << 5;
inline constexpr u32 kGcWiiNativeDrawWriteAlpha = 1u << 6;

struct GcWiiNativeMesh {
  const float* vertices;  // kGcWiiNativeVertexFloats each
  const u16* indices;     // triangles
  u32 vertex_count;
  u32 index_count;
};

struct GcWiiNativeGuiMesh {
  GcWiiNativeMesh mesh;
  const float* extra_texcoords;  // two floats per extra set, the sets interleaved per vertex
  u32 extra_sets;
};

// A guest texture in GX tiled form; a size of 0 means no texture.
struct GcWiiNativeTexture {
  u32 address;  // guest address
  u32 size;     // bytes
  u32 format;   // GX texture format
  u32 width;
  u32 height;
  u32 palette_address;
  u32 palette_entries;
  u32 palette_format;
  u32 wrap_s;
  u32 wrap_t;
  u32 filter;
};

struct GcWiiNativeDraw {
  u64 mesh_id;
  u32 flags;  // kGcWiiNativeDraw*
  GcWiiNativeTexture texture;
  float model_view[3][4];
  float projection[4][4];
  float viewport_x;
  float viewport_y;
  float viewport_width;
  float viewport_height;
  float depth_near;
  float depth_far;
  s32 scissor_x;
  s32 scissor_y;
  s32 scissor_width;
  s32 scissor_height;
};

struct GcWiiNativeRenderStatus {
  u64 meshes_created;
  u64 draws_submitted;
  u64 rejected_calls;  // of the render, GUI and GUI-effect tables
  u64 live_meshes;
  u64 vertex_bytes;  // host vertex bytes accepted, cumulative
};

struct GcWiiNativeRenderApi {
  u32 version;  // kGcWiiNativeRenderApiVersion
  u32 reserved;
  u64 (*create_native_mesh)(const GcWiiNativeMesh* mesh);  // the mesh id, 0 on refusal
  u32 (*destroy_native_mesh)(u64 mesh_id);
  u32 (*draw_native_mesh)(const GcWiiNativeDraw* draw);
  void (*native_scene_status)(GcWiiNativeRenderStatus* out);
};

MORVIK_NATIVE_GX_EXPORT const GcWiiNativeRenderApi* gc_wii_native_render_get_api(u32 version);
using GcWiiNativeRenderGetApiFn = const GcWiiNativeRenderApi* (*)(u32 version);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeMesh, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeMesh, vertices, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeMesh, indices, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeMesh, vertex_count, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeMesh, index_count, 20);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiMesh, 40);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMesh, mesh, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMesh, extra_texcoords, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMesh, extra_sets, 32);
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiMesh, extra_sets, 36);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeTexture, 44);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, address, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, size, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, format, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, width, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, height, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, palette_address, 20);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, palette_entries, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, palette_format, 28);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, wrap_s, 32);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, wrap_t, 36);
MORVIK_NATIVE_GX_AT(GcWiiNativeTexture, filter, 40);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeDraw, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, mesh_id, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, flags, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, texture, 12);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, model_view, 56);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, projection, 104);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, viewport_x, 168);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, viewport_y, 172);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, viewport_width, 176);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, viewport_height, 180);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, depth_near, 184);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, depth_far, 188);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, scissor_x, 192);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, scissor_y, 196);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, scissor_width, 200);
MORVIK_NATIVE_GX_AT(GcWiiNativeDraw, scissor_height, 204);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeRenderStatus, 40);
MORVIK_NATIVE_GX_AT(GcWiiNativeRenderStatus, meshes_created, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeRenderStatus, draws_submitted, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeRenderStatus, rejected_calls, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeRenderStatus, live_meshes, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeRenderStatus, vertex_bytes, 32);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeRenderApi, sablon::renderer_api::table_size(4));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeRenderApi, create_native_mesh, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeRenderApi, destroy_native_mesh, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeRenderApi, draw_native_mesh, 2);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeRenderApi, native_scene_status, 3);
