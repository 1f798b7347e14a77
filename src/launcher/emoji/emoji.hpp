// Colour emoji: finding emoji sequences in text, rendering one as an RGBA bitmap, and the flag sheet.
#pragma once

#include "base/types.hpp"

struct TrelkEmojiBitmap {
  s32 width;
  s32 height;
  u8* pixels;  // RGBA, straight alpha, rows top to bottom; owned by the bitmap
};

// The next emoji sequence at or after `start`: its byte position and length; 0 when there is none.
int trelk_emoji_scan(const char* text, u64 length, u64 start, u64* out_start, u64* out_length);
int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out);
void trelk_emoji_free(TrelkEmojiBitmap* bitmap);
int trelk_emoji_backend_available();
const char* trelk_emoji_backend_name();
// Loads the 26 x 26 grid of country flags.
bool trelk_emoji_flags_load(const char* path);
bool trelk_emoji_flags_available();
bool trelk_emoji_flags_has(char first, char second);
