// Colour emoji: finding emoji sequences in text, rendering one as an RGBA bitmap, and the flag sheet.
// The colour renderer is the host's: on Windows the system's text services draw the sequence in the
// colour-emoji font, elsewhere Pango lays it out in the colour-emoji font and Cairo draws it. A country
// flag written as two regional indicators comes from the flag sheet when the sheet holds it.
#pragma once

#include "base/types.hpp"

struct TrelkEmojiBitmap {
  s32 width;
  s32 height;
  u8* pixels;  // RGBA, straight alpha, rows top to bottom; owned by the bitmap
};

// The next emoji sequence at or after `start`: its byte position and length; 0 when there is none.
int trelk_emoji_scan(const char* text, u64 length, u64 start, u64* out_start, u64* out_length);
// One sequence at `pixel_size` pixels: from the flag sheet for a flag it holds, else the colour renderer.
int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out);
void trelk_emoji_free(TrelkEmojiBitmap* bitmap);
// The colour renderer: "directwrite" on Windows and "pango" elsewhere once its probe render, a face at
// 16 pixels, came out in colour; else "none" (probed once per process).
int trelk_emoji_backend_available();
const char* trelk_emoji_backend_name();
#if defined(_WIN32)
int trelk_emoji_render_win32(const char* text, u64 length, int pixel_size, TrelkEmojiBitmap* out);
#else
int trelk_emoji_render_pango(const char* text, u64 length, int pixel_size, TrelkEmojiBitmap* out);
#endif
// The second renderer slot is empty: it always fails and is named "none".
int trelk_emoji_render_freetype(const char* text, u64 length, int pixel_size, TrelkEmojiBitmap* out);
const char* trelk_emoji_freetype_name();

// The 26 x 26 grid of country flags: the cell in row r, column k is the flag of letters 'A' + r, 'A' + k.
// A failed load keeps the sheet that was there.
bool trelk_emoji_flags_load(const char* path);
bool trelk_emoji_flags_available();
bool trelk_emoji_flags_has(char first, char second);
// True when the text is exactly two regional indicators; their letters 'A'..'Z'.
bool trelk_emoji_flags_code(const char* text, u64 length, char* first, char* second);
bool trelk_emoji_flags_render(char first, char second, int pixel_size, TrelkEmojiBitmap* out);
