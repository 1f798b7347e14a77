#include "launcher/frame_filters/frame_blend.hpp"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "launcher/frame_filters/frame_buffer.hpp"

struct TrelkFrameBlend {
  sablon::launcher::StoredFrame stored;
};

namespace {

using sablon::launcher::frame_row;

// The average of each byte, rounded down, four bytes at once.
constexpr u32 average(u32 a, u32 b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

#if defined(__SSE2__)
// The same average on sixteen bytes: the byte average rounds up, so the bytes whose sum is odd take one off.
inline __m128i average(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}
#endif

// The caller's frame and the stored one never overlap. Four pixels a step, then the rest one by one.
void blend_row(u32* __restrict row, u32* __restrict kept, int width, bool store) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= width; x += 4) {
    auto* in = reinterpret_cast<__m128i*>(row + x);
    auto* old = reinterpret_cast<__m128i*>(kept + x);
    const __m128i input = _mm_loadu_si128(in);
    _mm_storeu_si128(in, average(input, _mm_loadu_si128(old)));
    if (store) _mm_storeu_si128(old, input);
  }
#endif
  for (; x < width; ++x) {
    const u32 input = row[x];
    row[x] = average(input, kept[x]);
    if (store) kept[x] = input;
  }
}

// The sizes are read once, as a pixel store could otherwise be taken to change them.
void blend_rows(TrelkFrameBlend* state, u32* pixels, int stride, bool store) {
  const int width = state->stored.width, height = state->stored.height;
  for (int y = 0; y < height; ++y) blend_row(frame_row(pixels, y, stride), state->stored.row(y), width, store);
}

}  // namespace

TrelkFrameBlend* trelk_frame_blend_create() { return new (std::nothrow) TrelkFrameBlend{}; }
void trelk_frame_blend_destroy(TrelkFrameBlend* state) { delete state; }
void trelk_frame_blend_reset(TrelkFrameBlend* state) {
  if (state) state->stored.has_previous = false;
}

int trelk_frame_blend_apply(TrelkFrameBlend* state, u32* pixels, int width, int height, int stride) {
  if (!sablon::launcher::frame_arguments_valid(state, pixels, width, height, stride)) return 0;
  auto& stored = state->stored;
  if (stored.matches(width, height) && stored.has_previous) {
    blend_rows(state, pixels, stride, true);
    return 1;
  }
  if (!stored.matches(width, height) && !stored.resize(width, height)) return 0;
  for (int y = 0; y < height; ++y) std::memcpy(stored.row(y), frame_row(pixels, y, stride), 4u * width);
  stored.has_previous = true;
  return 0;
}

int trelk_frame_blend_apply_holding(TrelkFrameBlend* state, u32* pixels, int width, int height, int stride) {
  if (!sablon::launcher::frame_arguments_valid(state, pixels, width, height, stride)) return 0;
  auto& stored = state->stored;
  if (stored.matches(width, height)) {
    if (!stored.has_previous) return 0;
    blend_rows(state, pixels, stride, false);
    return 1;
  }
  stored.resize(width, height);
  return 0;
}
