// Emoji in edit fields and labels: display glyphs and back.
#pragma once

#include <string>
#include <vector>

#include "base/types.hpp"

struct ImGuiInputTextCallbackData;

// Display form of `text` in `out` (`size` bytes, always terminated); answers where the terminator was
// written, null when there is no room at all.
char* emoji_display(const char* text, char* out, u64 size);
// Back from display form to UTF-8; `out` holds 1024 bytes.
void emoji_restore(const char* display, char* out);
int emoji_input_callback(ImGuiInputTextCallbackData* data);

// One colour emoji: sprite i is drawn for the private character U+F0000 + i.
struct EmojiSprite {
  std::string sequence;  // the emoji's UTF-8 bytes as found in the text
  u32 codepoint = 0;
  s32 width = 0, height = 0;
  std::vector<u8> pixels;  // RGBA; empty when rendering failed
  bool ready = false;
  s32 rect_id = -1;  // the atlas rectangle; -1 until the fonts are built
};

inline constexpr u32 kEmojiFirstCodepoint = 0xF0000;
inline constexpr u64 kEmojiMaxSprites = 1024;
inline constexpr u64 kEmojiByteBudget = 8u << 20;

extern std::vector<EmojiSprite> g_emoji_sprites;
extern s32 g_emoji_px;            // the size the sprites were rendered at; 0 before the first font build
extern u64 g_emoji_sprite_bytes;  // pixel bytes rendered at that size
extern bool g_emoji_atlas_dirty;  // new sprites wait for the fonts to be built again
// Forgets every sprite (for a new process state in tests and at a font size the renderer refuses).
void emoji_sprites_reset();
