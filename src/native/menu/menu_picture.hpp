// The native renderer of guest layout objects: Picture and Window panes with their materials and
// textures, read from guest memory, become prepared quad draws that are kept as renderer meshes and
// submitted through the renderer library's native tables. The System Menu's hooks and the game layer's
// HOME Button Menu share it. Entry points return 1 on success, 0 on a refusal (the reason in the
// caller's buffer or the context's last message) and -1 when the renderer refused accepted data.
#pragma once

#include <map>

#include "base/types.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/render_api.hpp"

// The guest addresses of the layout classes' virtual tables, compared with an object's first word.
struct WiiMenuClassTable {
  u32 picture;
  u32 window;
  u32 material;
  u32 text_box;
  u32 resource_font;
  u32 archive_font;
};

// The System Menu's own classes, taken when an access names no table.
inline constexpr WiiMenuClassTable kWiiMenuSystemClasses{0x816717F4, 0x81671A20, 0x81671B48,
                                                         0x8167192C, 0x8166FE88, 0x8166FF70};

// How the renderer reaches guest memory: `read` returns `length` readable bytes at a guest address, or
// null when the range is not mapped.
struct WiiMenuGuestAccess {
  void* context;
  const u8* (*read)(void* context, u32 address, u32 length);
  const WiiMenuClassTable* classes;  // null: the System Menu's
};

// The view of one layout draw.
struct WiiMenuView {
  float projection[16];  // 4 x 4, row order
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
  u32 depth_flags;     // kGcWiiNativeDrawDepthTest, kGcWiiNativeDrawDepthWrite
  u32 depth_function;  // GX compare function: 3 less-or-equal, 7 always
};

inline constexpr u32 kWiiMenuEffectNone = 0;
inline constexpr u32 kWiiMenuEffectCutout = 1;
inline constexpr u32 kWiiMenuEffectAdd = 2;
inline constexpr u32 kWiiMenuEffectProduct = 3;
inline constexpr u32 kWiiMenuMaxExtraSets = 7;

// One prepared quad. Vertices run top-left, top-right, bottom-right, bottom-left, nine floats each
// (position, colour 0..1, texture u, v). Everything is zero unless the preparation set it.
struct WiiMenuPicture {
  float vertices[4][kGcWiiNativeVertexFloats];
  GcWiiNativeDraw draw;
  u32 pane;
  u32 material;
  u8 skip;                          // nothing to draw
  GcWiiNativeRegisterColor color1;  // where the texture is 0
  GcWiiNativeRegisterColor color2;  // where the texture is 1
  u8 gui;                           // two-colour draw through the gui table
  GcWiiNativeGuiLayersDraw layers;
  u8 has_layers;
  GcWiiNativeGuiMaskDraw mask;
  u8 has_mask;
  u8 effect;  // kWiiMenuEffect*
  GcWiiNativeGuiCutoutDraw cutout;
  GcWiiNativeGuiAddDraw add;
  float second_set_uv[4][2];
  GcWiiNativeTextureMatrix first_matrix;  // the product's first texture
  u8 second_set;
  u8 program;
  u8 extra_sets;  // 0..kWiiMenuMaxExtraSets
  GcWiiNativeGuiProgramDraw program_draw;
  float extra_uv[4][kWiiMenuMaxExtraSets][2];  // vertex by vertex
};

inline constexpr u32 kWiiMenuWindowParts = 9;

// A window's content followed by its frame parts.
struct WiiMenuWindowPictures {
  WiiMenuPicture pictures[kWiiMenuWindowParts];
  u32 count;
};

inline constexpr std::size_t kWiiMenuMessageBytes = 192;

// A context's counters and the reason of its last refusal.
struct WiiMenuNativeStatus {
  u64 draws_submitted;
  u64 pictures_skipped;
  u64 meshes_created;
  u64 failures;
  u64 live_meshes;
  char last_error[kWiiMenuMessageBytes];
};

// One layout drawing context with the meshes it keeps, one per key: a Picture draws under pane x 16,
// part j of a Window under pane x 16 + j, tiled copies under kWiiMenuTileKey | pane << 8 | tile.
struct WiiMenuNative {
  struct Mesh {
    u64 id;
    float vertices[4][kGcWiiNativeVertexFloats];
    float second_set_uv[4][2];
    float extra_uv[4][kWiiMenuMaxExtraSets][2];
    u8 second_set;
    u8 program;
    u8 extra_sets;
  };
  WiiMenuGuestAccess access;
  const GcWiiNativeRenderApi* render;
  const GcWiiNativeGuiApi* gui;
  const GcWiiNativeGuiLayersApi* gui_layers;
  const GcWiiNativeGuiMaskApi* gui_mask;
  const GcWiiNativeGuiEffectsApi* gui_effects;
  const GcWiiNativeGuiProgramApi* gui_program;
  std::map<u64, Mesh> meshes;
  WiiMenuNativeStatus status;
};

inline constexpr u64 kWiiMenuTileKey = 1ull << 63;
constexpr u64 wii_menu_picture_key(u32 pane, u32 part = 0) { return u64{pane} * 16 + part; }
constexpr u64 wii_menu_tile_key(u32 pane, u8 tile) { return kWiiMenuTileKey | u64{pane} << 8 | tile; }

// The view of the System Menu's current GX state.
int wii_menu_picture_sdk_view(const WiiMenuGuestAccess* access, WiiMenuView* out, char* message, std::size_t size);

WiiMenuNative* wii_menu_native_create(const WiiMenuGuestAccess* access, const GcWiiNativeRenderApi* render);
int wii_menu_native_gui(WiiMenuNative* context, const GcWiiNativeGuiApi* table);
int wii_menu_native_gui_layers(WiiMenuNative* context, const GcWiiNativeGuiLayersApi* table);
int wii_menu_native_gui_mask(WiiMenuNative* context, const GcWiiNativeGuiMaskApi* table);
int wii_menu_native_gui_effects(WiiMenuNative* context, const GcWiiNativeGuiEffectsApi* table);
int wii_menu_native_gui_program(WiiMenuNative* context, const GcWiiNativeGuiProgramApi* table);
void wii_menu_native_destroy(WiiMenuNative* context);
void wii_menu_native_forget_picture(WiiMenuNative* context, u32 pane);
int wii_menu_native_draw_picture(WiiMenuNative* context, u32 pane, u32 draw_info, const WiiMenuView* view);
int wii_menu_native_draw_window(WiiMenuNative* context, u32 pane, u32 draw_info, const WiiMenuView* view);
int wii_menu_native_submit_prepared(WiiMenuNative* context, u64 key, const WiiMenuPicture* picture);
void wii_menu_native_status(const WiiMenuNative* context, WiiMenuNativeStatus* out);

// Preparation without drawing, for callers that change the pictures before they submit them.
int wii_menu_picture_prepare(const WiiMenuGuestAccess* access, u32 pane, u32 draw_info, const WiiMenuView* view,
                             WiiMenuPicture* out, char* message, std::size_t size);
int wii_menu_window_prepare(const WiiMenuGuestAccess* access, u32 pane, u32 draw_info, const WiiMenuView* view,
                            WiiMenuWindowPictures* out, char* message, std::size_t size);
