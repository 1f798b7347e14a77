// The native text renderer: guest TextBox panes laid out as the guest would into batches of glyph quads,
// kept as renderer meshes per pane and drawn through the gui table, and single glyphs of the guest's
// character writer, kept in a cache of one mesh per distinct quad. Draws return 1, 0 when the guest data
// was refused (nothing drawn) and -1 when the renderer refused it.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "native/menu/menu_text.hpp"

// A host-made text drawn in place of a TextBox's own, with the pane's font, colours and material.
struct WiiMenuTextLabel {
  u16 text[32];  // ended by the first 0
  float x;
  float y;
  float scale;  // above 0, at most 4
};

struct WiiMenuTextStatus {
  u64 draw_calls;
  u64 glyphs_drawn;
  u64 draws_submitted;
  u64 meshes_uploaded;
  u64 rejections;
  char last_message[kWiiMenuMessageBytes];
};

// One mesh of laid-out glyphs and the draw that shows it.
struct WiiMenuTextBatch {
  std::vector<float> vertices;  // kGcWiiNativeVertexFloats each
  std::vector<u16> indices;
  GcWiiNativeGuiDraw draw;
};

// A TextBox's layout: its batches in text order and the number of glyphs placed. Kept between calls so
// that a warm layout reuses its arrays.
struct WiiMenuTextLayout {
  struct Character {
    u16 code;
    WiiMenuGlyph glyph;  // zero below code 32
  };
  std::vector<Character> characters;
  std::vector<WiiMenuTextBatch> batches;  // the first `count` are in use
  u32 count;
  u32 glyphs;
};

inline constexpr std::size_t kWiiMenuCharWriterCache = 4096;

struct WiiMenuTextNative {
  struct Stored {
    u64 id;
    std::vector<float> vertices;
    std::vector<u16> indices;
  };
  using QuadKey = std::array<u32, 4 * kGcWiiNativeVertexFloats>;

  WiiMenuGuestAccess access;
  const GcWiiNativeRenderApi* render;
  const GcWiiNativeGuiApi* gui;
  std::map<u64, std::vector<Stored>> meshes;  // by TextBox address x 2, + 1 with a label
  WiiMenuTextStatus status;
  std::map<QuadKey, u64> charwriter;  // at most kWiiMenuCharWriterCache
  WiiMenuTextLayout layout;
};

WiiMenuTextNative* wii_menu_text_create(const WiiMenuGuestAccess* access, const GcWiiNativeRenderApi* render,
                                        const GcWiiNativeGuiApi* gui);
void wii_menu_text_destroy(WiiMenuTextNative* context);
int wii_menu_text_validate(const WiiMenuGuestAccess* access, u32 text_box, u32 draw_info, const WiiMenuView* view,
                           char* message, std::size_t size);
int wii_menu_text_draw(WiiMenuTextNative* context, u32 text_box, u32 draw_info, const WiiMenuView* view);
int wii_menu_text_draw_label(WiiMenuTextNative* context, u32 text_box, u32 draw_info, const WiiMenuView* view,
                             const WiiMenuTextLabel* label);
void wii_menu_text_forget(WiiMenuTextNative* context, u32 text_box);
void wii_menu_text_status(const WiiMenuTextNative* context, WiiMenuTextStatus* out);

int wii_menu_charwriter_validate(const WiiMenuGuestAccess* access, u32 writer, char* message, std::size_t size);
int wii_menu_charwriter_prepare(const WiiMenuGuestAccess* access, u32 writer, u32 glyph, const float* position,
                                const WiiMenuView* view, const float* model, const WiiMenuCharWriterStyle* style,
                                WiiMenuPicture* out, char* message, std::size_t size);
int wii_menu_charwriter_draw(WiiMenuTextNative* context, u32 writer, u32 glyph, const float* position,
                             const WiiMenuView* view, const float* model, const WiiMenuCharWriterStyle* style);

namespace sablon::menu {
// Lays a TextBox out into `out`, reusing its arrays; throws the refusal's sentence.
void text_layout(const WiiMenuGuestAccess& access, u32 text_box, u32 draw_info, const WiiMenuView& view,
                 const WiiMenuTextLabel* label, WiiMenuTextLayout& out);
// Checks a view for text and copies it into `draw`, with alpha blending.
void camera(const WiiMenuView& view, GcWiiNativeDraw& draw);
// A texel edge as a texture coordinate with 15 fraction bits, as the guest's layout library computes it.
constexpr float texel_coordinate(u32 texel, u32 extent) {
  constexpr u32 kFraction = 32768;
  return static_cast<float>(texel * kFraction / extent) / static_cast<float>(kFraction);
}
}  // namespace sablon::menu
