// Bitmap fonts where the guest keeps them: a UTF-16 character of a resource or archive font turns into
// the sheet texture that holds its glyph, its cell and its metrics; the character writer's own glyph
// records and colour mapping are read the same way. Nothing is cached: every lookup reads the guest's
// blocks again. Each returns 1, or 0 with its reason in the caller's buffer, and writes its result only
// on success.
#pragma once

#include "native/menu/menu_picture.hpp"

struct WiiMenuGlyph {
  GcWiiNativeTexture texture;  // the sheet (or the glyph's texture), clamped and linear
  s32 left;                    // bearing
  s32 advance;
  u32 width;
  u32 height;
  u32 cell_x;
  u32 cell_y;
  // The font's own metrics; 0 for a character writer glyph.
  u32 font_width;
  u32 font_height;
  u32 ascent;
  s32 line_feed;
  s32 baseline;
};
static_assert(sizeof(WiiMenuGlyph) == 22 * 4);

// The character writer's colour mapping for a two-colour draw; `intensity` is 1 when an identity
// mapping over an intensity-only font was replaced by white.
struct WiiMenuCharWriterStyle {
  GcWiiNativeColor minimum;
  GcWiiNativeColor maximum;
  u32 intensity;
};

int wii_menu_font_glyph(const WiiMenuGuestAccess* access, u32 font, u16 code, WiiMenuGlyph* out, char* message,
                        std::size_t size);
// The lookup itself, from a font information block, without class or encoding checks.
int wii_resource_font_glyph(const WiiMenuGuestAccess* access, u32 info, u16 code, u32 sheet_adjust, WiiMenuGlyph* out,
                            char* message, std::size_t size);
int wii_menu_charwriter_glyph(const WiiMenuGuestAccess* access, u32 glyph, WiiMenuGlyph* out, char* message,
                              std::size_t size);
int wii_menu_charwriter_style(const WiiMenuGuestAccess* access, u32 writer, WiiMenuCharWriterStyle* out, char* message,
                              std::size_t size);
