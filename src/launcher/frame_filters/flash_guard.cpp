#include "launcher/frame_filters/flash_guard.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "launcher/frame_filters/frame_buffer.hpp"

namespace {

constexpr int kDefaultLimit = 12;
// Frames a flash window stays open after a reversal of direction.
constexpr int kFlashWindowFrames = 44;
// A single jump is eased over this many frames at most.
constexpr int kCutFrames = 2;

using Means = std::array<s32, 3>;

}  // namespace

struct TrelkFlashGuard {
  sablon::launcher::StoredFrame output;
  s32 limit = kDefaultLimit;
  Means output_mean{};
  Means input_mean{};
  s32 limited_run = 0;
  s32 direction = 0;
  s32 hold_frames = 0;
  u64 frames = 0;
  u64 limited_frames = 0;
  u64 flash_episodes = 0;
  s32 max_delta = 0;
};

namespace {

using sablon::launcher::frame_row;

#if defined(__SSE2__)
// The colour bytes of the first of four pixels, as three 32-bit sums beside a zero.
inline __m128i sample_of(__m128i four_pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_and_si128(four_pixels, _mm_setr_epi32(0x00FFFFFF, 0, 0, 0));
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(first, zero), zero);
}

void add_sums(__m128i row_sums, u64* sums) {
  alignas(16) u32 lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), row_sums);
  for (int c = 0; c < 3; ++c) sums[c] += lanes[c];
}
#endif

// The means are taken over every fourth pixel of every second row. A row's sums stay below 2^32 for any
// width an int can hold (a quarter of the pixels, 255 at most each), so a row is summed in 32 bits.
void add_samples(const u32* row, int width, u64* sums) {
  int x = 0;
#if defined(__SSE2__)
  __m128i row_sums = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4)
    row_sums = _mm_add_epi32(row_sums, sample_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x))));
  add_sums(row_sums, sums);
#endif
  for (; x < width; x += 4) {
    const u32 pixel = row[x];
    sums[0] += pixel & 0xFFu;
    sums[1] += (pixel >> 8) & 0xFFu;
    sums[2] += (pixel >> 16) & 0xFFu;
  }
}

Means means_of(const u64* sums, int width, int height) {
  const u64 samples = static_cast<u64>((height + 1) / 2) * static_cast<u64>((width + 3) / 4);
  return {static_cast<s32>(sums[0] / samples), static_cast<s32>(sums[1] / samples),
          static_cast<s32>(sums[2] / samples)};
}

Means channel_means(const u32* pixels, int width, int height, int stride) {
  u64 sums[3] = {};
  for (int y = 0; y < height; y += 2) add_samples(frame_row(const_cast<u32*>(pixels), y, stride), width, sums);
  return means_of(sums, width, height);
}

void count_down(TrelkFlashGuard* s) {
  if (s->hold_frames > 0) --s->hold_frames;
}

// Moves each colour channel of a row the `alpha`/256 part of the way from the frame shown before towards
// the input, rounded down, keeps the input's alpha byte, and keeps the result as the frame now shown.
// from + floor((in - from) * alpha / 256) is (from * (256 - alpha) + in * alpha) / 256, never negative and
// below 65536, so two channels are worked in the 16-bit halves of one word. The rows never overlap.
u32 limit_pixel(u32 input, u32 before, u32 keep, u32 take) {
  const u32 even = ((before & 0x00FF00FFu) * keep + (input & 0x00FF00FFu) * take) >> 8;
  const u32 odd = ((before >> 8) & 0x00FF00FFu) * keep + ((input >> 8) & 0x00FF00FFu) * take;
  return (even & 0x00FF00FFu) | (odd & 0x0000FF00u) | (input & 0xFF000000u);
}

#if defined(__SSE2__)
// limit_pixel on four pixels: each byte widened to 16 bits, where from * keep + in * take stays below
// 65536; byte 3 weighs the input by 256 and the shown frame by 0, so it comes through unchanged.
inline __m128i limit_half(__m128i input, __m128i before, __m128i keep, __m128i take) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(before, keep), _mm_mullo_epi16(input, take)), 8);
}
#endif

// With `sums`, the row's samples of the result are added to them while the row is at hand.
void limit_row(u32* __restrict row, u32* __restrict shown, int width, int alpha, u64* sums) {
  const u32 keep = 256u - static_cast<u32>(alpha), take = static_cast<u32>(alpha);
  int x = 0;
#if defined(__SSE2__)
  const auto k = static_cast<short>(keep), t = static_cast<short>(take);
  const __m128i keep16 = _mm_setr_epi16(k, k, k, 0, k, k, k, 0);
  const __m128i take16 = _mm_setr_epi16(t, t, t, 256, t, t, t, 256);
  const __m128i zero = _mm_setzero_si128();
  __m128i row_sums = zero;
  for (; x + 4 <= width; x += 4) {
    auto* in = reinterpret_cast<__m128i*>(row + x);
    auto* out = reinterpret_cast<__m128i*>(shown + x);
    const __m128i input = _mm_loadu_si128(in), before = _mm_loadu_si128(out);
    const __m128i low = limit_half(_mm_unpacklo_epi8(input, zero), _mm_unpacklo_epi8(before, zero), keep16, take16);
    const __m128i high = limit_half(_mm_unpackhi_epi8(input, zero), _mm_unpackhi_epi8(before, zero), keep16, take16);
    const __m128i result = _mm_packus_epi16(low, high);
    _mm_storeu_si128(in, result);
    _mm_storeu_si128(out, result);
    if (sums) row_sums = _mm_add_epi32(row_sums, sample_of(result));
  }
  if (sums) add_sums(row_sums, sums);
#endif
  const int tail = x;
  for (; x < width; ++x) row[x] = shown[x] = limit_pixel(row[x], shown[x], keep, take);
  if (sums) add_samples(row + tail, width - tail, sums);
}

void store_frame(TrelkFlashGuard* s, const u32* pixels, int stride) {
  for (int y = 0; y < s->output.height; ++y)
    std::memcpy(s->output.row(y), frame_row(const_cast<u32*>(pixels), y, stride), 4u * s->output.width);
}

}  // namespace

TrelkFlashGuard* trelk_flash_guard_create() { return new (std::nothrow) TrelkFlashGuard{}; }
void trelk_flash_guard_destroy(TrelkFlashGuard* state) { delete state; }

void trelk_flash_guard_set_limit(TrelkFlashGuard* state, int limit) {
  if (state) state->limit = std::clamp(limit, 0, 255);
}
int trelk_flash_guard_get_limit(const TrelkFlashGuard* state) { return state ? state->limit : 0; }

void trelk_flash_guard_reset(TrelkFlashGuard* state) {
  if (!state) return;
  state->output.has_previous = false;
  state->limited_run = state->direction = state->hold_frames = 0;
}

int trelk_flash_guard_apply(TrelkFlashGuard* s, u32* pixels, int width, int height, int stride) {
  if (!sablon::launcher::frame_arguments_valid(s, pixels, width, height, stride) || s->limit == 0) return 0;
  if (!s->output.matches(width, height)) {
    if (!s->output.resize(width, height)) return 0;
    s->limited_run = s->direction = s->hold_frames = 0;
  }
  ++s->frames;
  const Means in = channel_means(pixels, width, height, stride);
  if (!s->output.has_previous) {
    count_down(s);
    s->input_mean = s->output_mean = in;
    store_frame(s, pixels, stride);
    s->output.has_previous = true;
    s->limited_run = 0;
    return 0;
  }
  int change = 0, sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int d = in[c] - s->input_mean[c];
    change = std::max(change, std::abs(d));
    sum += d;
  }
  s->max_delta = std::max(s->max_delta, change);
  const int direction = sum > 0 ? 1 : -1;
  if (sum == 0 || change < s->limit) {
    count_down(s);
  } else {
    if (s->direction != 0 && s->direction != direction) {
      if (s->hold_frames == 0) ++s->flash_episodes;
      s->hold_frames = kFlashWindowFrames;
    } else {
      count_down(s);
    }
    s->direction = direction;
  }
  s->input_mean = in;

  int distance = 0;
  for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(in[c] - s->output_mean[c]));
  if (distance > s->limit && (s->limited_run < kCutFrames || s->hold_frames > 0)) {
    const int alpha = std::clamp(s->limit * 256 / distance, 1, 255);
    // The shown frame's means are summed row by row while each row is still at hand.
    u64 sums[3] = {};
    for (int y = 0; y < height; ++y) {
      u32* row = frame_row(pixels, y, stride);
      limit_row(row, s->output.row(y), width, alpha, y % 2 == 0 ? sums : nullptr);
    }
    s->output_mean = means_of(sums, width, height);
    ++s->limited_run;
    ++s->limited_frames;
    return 1;
  }
  s->limited_run = 0;
  store_frame(s, pixels, stride);
  s->output_mean = in;
  return 0;
}

void trelk_flash_guard_get_stats(const TrelkFlashGuard* state, TrelkFlashGuardStats* out) {
  if (!out) return;
  *out = {};
  if (!state) return;
  *out = {state->frames, state->limited_frames, state->flash_episodes, static_cast<u32>(state->max_delta),
          state->hold_frames > 0 ? 1u : 0u};
}
