// Native GUI draws: interface panes drawn over a mesh of the native scene, each record a
// GcWiiNativeDraw (whose texture is the base texture) followed by colours, further textures and
// texture matrices, or, for the program draw, an explicit TEV program. Colour components are 0..255.
#pragma once

#include <cstddef>

#include "renderer_api/abi.hpp"
#include "renderer_api/render_api.hpp"

// Declares how the host hands interface draws to the renderer library: five small function tables,
// each with its own version and exported getter, and the records their functions take by pointer.
// The host asks a getter for a table, then calls through its slots; two of the tables also create
// the meshes for such draws. The plain draw, layers, mask, cutout and add records share one
// 240-byte opening and differ in what follows. The static assertions at the end hold both sides to
// the same bytes, so a changed field stops the build.
inline constexpr u32 kGcWiiNativeGuiApiVersion = 1;
inline constexpr u32 kGcWiiNativeGuiLayersApiVersion = 1;
inline constexpr u32 kGcWiiNativeGuiMaskApiVersion = 1;
inline constexpr u32 kGcWiiNativeGuiEffectsApiVersion = 1;
inline constexpr u32 kGcWiiNativeGuiProgramApiVersion = 1;
// These strings must match the getter functions declared below letter for letter. C linkage leaves
// the symbols unmangled, so the plain name is enough for a lookup at run time, but the compiler
// does not compare the two.
inline constexpr char kGcWiiNativeGuiGetApiName[] = "gc_wii_native_gui_get_api";
inline constexpr char kGcWiiNativeGuiLayersGetApiName[] = "gc_wii_native_gui_layers_get_api";
inline constexpr char kGcWiiNativeGuiMaskGetApiName[] = "gc_wii_native_gui_mask_get_api";
inline constexpr char kGcWiiNativeGuiEffectsGetApiName[] = "gc_wii_native_gui_effects_get_api";
inline constexpr char kGcWiiNativeGuiProgramGetApiName[] = "gc_wii_native_gui_program_get_api";

// These capacities size the arrays inside the program draw, so they are part of its layout. A
// ninth texture would add 44 bytes and move texcoord_sets from byte 572 to 616.
inline constexpr u32 kGcWiiNativeGuiProgramTextures = 8;
inline constexpr u32 kGcWiiNativeGuiProgramGenerators = 8;
inline constexpr u32 kGcWiiNativeGuiProgramStages = 16;

struct GcWiiNativeColor {
  u32 r;
  u32 g;
  u32 b;
  u32 a;
};

// A TEV colour register value, -1024..1023 per component.
struct GcWiiNativeRegisterColor {
  // Signed, unlike GcWiiNativeColor of the same 16 bytes: a component of -1 read through the other
  // type would become 4294967295.
  s32 r;
  s32 g;
  s32 b;
  s32 a;
};

// A 2x3 texture matrix: rows (a, b, tx) and (c, d, ty).
struct GcWiiNativeTextureMatrix {
  // Stored row after row, so ty is rows[1][2] at byte 20. Applied to (s, t, 1), the rows (2, 0,
  // 0.5) and (0, 1, 0) take (0.25, 0.75) to (1.0, 0.75).
  float rows[2][3];
};

struct GcWiiNativeGuiDraw {
  GcWiiNativeDraw draw;
  GcWiiNativeColor color1;
  GcWiiNativeColor color2;
};

// Adds two textures to the base one, each with its own matrix. The fields are grouped by kind, not
// by layer: both textures, then both colours, then both matrices.
struct GcWiiNativeGuiLayersDraw {
  GcWiiNativeDraw draw;
  GcWiiNativeColor color1;
  GcWiiNativeColor color2;
  GcWiiNativeTexture texture1;
  GcWiiNativeTexture texture2;
  GcWiiNativeColor color3;
  GcWiiNativeColor color4;
  GcWiiNativeTextureMatrix texture1_matrix;
  GcWiiNativeTextureMatrix texture2_matrix;
};

// With components read as fractions of 255, a previous colour of 200, a mask texel of 128 and a
// raster colour of 64, the three modes give 200, about 100 and about 50.
inline constexpr u32 kGcWiiNativeMaskKeepColor = 0;      // colour stays the previous stage's
inline constexpr u32 kGcWiiNativeMaskModulateColor = 1;  // previous colour times the mask texel
inline constexpr u32 kGcWiiNativeMaskRasterColor = 2;    // rasterised colour times previous colour

struct GcWiiNativeGuiMaskDraw {
  GcWiiNativeDraw draw;
  GcWiiNativeColor color1;
  GcWiiNativeColor color2;
  GcWiiNativeTexture mask;
  GcWiiNativeTextureMatrix mask_matrix;
  u32 constant_alpha;  // 0..255
  u32 mask_mode;       // kGcWiiNativeMask*
};

// The four bytes after the embedded mask draw are its tail padding, which the library does not read.
struct GcWiiNativeGuiProductDraw {
  // Embedded whole, so its tail padding counts: second_set lands at byte 320. Listing the mask
  // draw's fields here directly would put it at 316 instead.
  GcWiiNativeGuiMaskDraw mask_draw;
  u32 second_set;  // 1: the mask reads texture-coordinate set 1
  GcWiiNativeTextureMatrix base_matrix;
};

struct GcWiiNativeGuiCutoutDraw {
  GcWiiNativeDraw draw;
  GcWiiNativeColor color1;
  GcWiiNativeColor color2;
  u32 alpha_threshold;  // 0..255
};

// The extra texture sits at byte 240, whereas the texture2 of the layers draw is at 284. The two
// records agree only up to color2, so their tails cannot be copied across as bytes.
struct GcWiiNativeGuiAddDraw {
  GcWiiNativeDraw draw;
  GcWiiNativeColor color1;
  GcWiiNativeColor color2;
  GcWiiNativeTexture texture2;
  GcWiiNativeColor color3;
  GcWiiNativeTextureMatrix texture2_matrix;
};

// One TEV stage of a program draw. Inputs, operations, selects and swaps carry the shader key's
// meanings; the texture map and generator are read only when `texture_enable` is 1.
struct GcWiiNativeGuiProgramStage {
  // These are selectors, not colour values. A TEV stage blends from a to b by c, then adds the
  // blend to d or subtracts it from d.
  u8 color_inputs[4];  // a, b, c, d: 0..15
  u8 color_op;         // 0..1
  u8 color_bias;       // 0..3
  u8 color_scale;      // 0..3
  u8 color_clamp;      // 0..1
  u8 color_dest;       // 0..3
  u8 alpha_inputs[4];  // a, b, c, d: 0..7
  u8 alpha_op;
  u8 alpha_bias;
  u8 alpha_scale;
  u8 alpha_clamp;
  u8 alpha_dest;
  // With 0 here the map and generator below may hold anything. A program with no textures or no
  // generators needs 0 in each stage it uses, since no index is below a count of zero.
  u8 texture_enable;      // 0..1
  u8 texture_map;         // below the texture count
  u8 generator;           // below the generator count
  u8 raster_channel;      // 0 colour 0, 7 zero
  u8 konst_color_select;  // 0..31, not 8..11
  // The excluded range is wider than for colour: 12..15 are allowed there but not here.
  u8 konst_alpha_select;  // 0..31, not 8..15
  // GX numbers red, green, blue and alpha 0 to 3, so {0, 1, 2, 3} changes nothing and {0, 0, 0, 3}
  // spreads red over the colour.
  u8 texture_swap[4];     // 0..3 each
  u8 raster_swap[4];      // 0..3 each
};

struct GcWiiNativeGuiProgramDraw {
  GcWiiNativeDraw draw;
  // The counts say how many leading entries are in use; the arrays keep their full size. With two
  // textures the array still takes 8 * 44 = 352 bytes.
  u32 texture_count;    // 0..8
  u32 generator_count;  // 0..8
  u32 stage_count;      // 1..16
  GcWiiNativeTexture textures[kGcWiiNativeGuiProgramTextures];
  // Runs parallel to generator_matrices: entry i of both describes generator i. Eight single bytes
  // also keep the floats that follow on a four-byte boundary, at 580, without padding.
  u8 texcoord_sets[kGcWiiNativeGuiProgramGenerators];  // the texture-coordinate set of each generator
  GcWiiNativeTextureMatrix generator_matrices[kGcWiiNativeGuiProgramGenerators];
  GcWiiNativeRegisterColor register_colors[4];
  GcWiiNativeColor konst_colors[4];
  GcWiiNativeGuiProgramStage stages[kGcWiiNativeGuiProgramStages];
};

struct GcWiiNativeGuiApi {
  u32 version;
  u32 reserved;
  u32 (*draw_native_gui)(const GcWiiNativeGuiDraw* draw);
};

struct GcWiiNativeGuiLayersApi {
  u32 version;
  u32 reserved;
  u32 (*draw_native_gui_layers)(const GcWiiNativeGuiLayersDraw* draw);
};

struct GcWiiNativeGuiMaskApi {
  u32 version;
  u32 reserved;
  u32 (*draw_native_gui_mask)(const GcWiiNativeGuiMaskDraw* draw);
};

struct GcWiiNativeGuiEffectsApi {
  u32 version;
  u32 reserved;
  // Returns 64 bits where the draw calls return 32, so the result must not be narrowed before it
  // is kept or compared with 0.
  u64 (*create_gui_mesh)(const GcWiiNativeGuiMesh* mesh);  // the mesh id, 0 on refusal
  u32 (*draw_gui_cutout)(const GcWiiNativeGuiCutoutDraw* draw);
  u32 (*draw_gui_add)(const GcWiiNativeGuiAddDraw* draw);
  u32 (*draw_gui_product)(const GcWiiNativeGuiProductDraw* draw);
};

// Carries its own mesh creation slot, so a host that takes only this table can still make meshes
// for its program draws.
struct GcWiiNativeGuiProgramApi {
  u32 version;
  u32 reserved;
  u64 (*create_gui_mesh)(const GcWiiNativeGuiMesh* mesh);
  u32 (*draw_gui_program)(const GcWiiNativeGuiProgramDraw* draw);
};

// The macro gives each getter C linkage and default visibility, but a new getter must also be
// admitted by the library's version script to be exported.
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiApi* gc_wii_native_gui_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiLayersApi* gc_wii_native_gui_layers_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiMaskApi* gc_wii_native_gui_mask_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiEffectsApi* gc_wii_native_gui_effects_get_api(u32 version);
MORVIK_NATIVE_GX_EXPORT const GcWiiNativeGuiProgramApi* gc_wii_native_gui_program_get_api(u32 version);
using GcWiiNativeGuiGetApiFn = const GcWiiNativeGuiApi* (*)(u32 version);
using GcWiiNativeGuiLayersGetApiFn = const GcWiiNativeGuiLayersApi* (*)(u32 version);
using GcWiiNativeGuiMaskGetApiFn = const GcWiiNativeGuiMaskApi* (*)(u32 version);
using GcWiiNativeGuiEffectsGetApiFn = const GcWiiNativeGuiEffectsApi* (*)(u32 version);
using GcWiiNativeGuiProgramGetApiFn = const GcWiiNativeGuiProgramApi* (*)(u32 version);

// These three are pinned by size alone; the order of their components rests on the declarations
// above.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeColor, 16);
MORVIK_NATIVE_GX_RECORD(GcWiiNativeRegisterColor, 16);
MORVIK_NATIVE_GX_RECORD(GcWiiNativeTextureMatrix, 24);

// Also ties this header to GcWiiNativeDraw, which must stay 208 bytes long: 208 + 2 * 16 = 240.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiDraw, 240);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiDraw, color1, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiDraw, color2, 224);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiLayersDraw, 408);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, color1, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, color2, 224);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, texture1, 240);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, texture2, 284);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, color3, 328);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, color4, 344);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, texture1_matrix, 360);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiLayersDraw, texture2_matrix, 384);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiMaskDraw, 316);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, color1, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, color2, 224);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, mask, 240);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, mask_matrix, 284);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, constant_alpha, 308);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiMaskDraw, mask_mode, 312);
// The size check alone cannot place the end, because 316 is rounded up to 320 and a last field
// four bytes longer would still pass. This line fixes the true end.
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiMaskDraw, mask_mode, 316);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiProductDraw, 348);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProductDraw, mask_draw, 0);
// 320 rather than 316, the padded size of the embedded mask draw.
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProductDraw, second_set, 320);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProductDraw, base_matrix, 324);
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiProductDraw, base_matrix, 348);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiCutoutDraw, 244);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiCutoutDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiCutoutDraw, color1, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiCutoutDraw, color2, 224);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiCutoutDraw, alpha_threshold, 240);
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiCutoutDraw, alpha_threshold, 244);

// 240 + 44 for the texture + 16 for the colour + 24 for the matrix = 324.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiAddDraw, 324);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, color1, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, color2, 224);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, texture2, 240);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, color3, 284);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiAddDraw, texture2_matrix, 300);
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiAddDraw, texture2_matrix, 324);

// Made only of single bytes, the stage has alignment 1 and no padding, so this size is exact and
// needs no separate end check.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiProgramStage, 32);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_inputs, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_op, 4);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_bias, 5);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_scale, 6);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_clamp, 7);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, color_dest, 8);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_inputs, 9);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_op, 13);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_bias, 14);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_scale, 15);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_clamp, 16);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, alpha_dest, 17);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, texture_enable, 18);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, texture_map, 19);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, generator, 20);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, raster_channel, 21);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, konst_color_select, 22);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, konst_alpha_select, 23);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, texture_swap, 24);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramStage, raster_swap, 28);

// The last stretch is 16 stages of 32 bytes, 900 + 512 = 1412. The compiler's size is larger
// because of tail padding, so a host should allocate by sizeof and not by this number.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiProgramDraw, 1412);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, draw, 0);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, texture_count, 208);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, generator_count, 212);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, stage_count, 216);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, textures, 220);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, texcoord_sets, 572);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, generator_matrices, 580);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, register_colors, 772);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, konst_colors, 836);
MORVIK_NATIVE_GX_AT(GcWiiNativeGuiProgramDraw, stages, 900);
MORVIK_NATIVE_GX_ENDS(GcWiiNativeGuiProgramDraw, stages, 1412);

MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiApi, draw_native_gui, 0);
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiLayersApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiLayersApi, draw_native_gui_layers, 0);
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiMaskApi, sablon::renderer_api::table_size(1));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiMaskApi, draw_native_gui_mask, 0);
// Four slots make 8 + 8 * 4 = 40 bytes. A function inserted before an existing one would shift the
// later slots and fail the checks below.
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiEffectsApi, sablon::renderer_api::table_size(4));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiEffectsApi, create_gui_mesh, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiEffectsApi, draw_gui_cutout, 1);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiEffectsApi, draw_gui_add, 2);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiEffectsApi, draw_gui_product, 3);
MORVIK_NATIVE_GX_RECORD(GcWiiNativeGuiProgramApi, sablon::renderer_api::table_size(2));
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiProgramApi, create_gui_mesh, 0);
MORVIK_NATIVE_GX_SLOT(GcWiiNativeGuiProgramApi, draw_gui_program, 1);
