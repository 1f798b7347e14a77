#include "launcher/frame_filters/frame_blend.hpp"

#include <cstring>
#include <new>

#include "launcher/frame_filters/frame_buffer.hpp"

struct TrelkFrameBlend {
  sablon::launcher::StoredFrame stored;
};

namespace {

using sablon::launcher::frame_row;

// The average of each byte, rounded down, four bytes at once.
constexpr u32 average(u32 a, u32 b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

// The caller's frame and the stored one never overlap; the sizes are read once, as a pixel store could
// otherwise be taken to change them.
void blend_row(u32* __restrict row, u32* __restrict kept, int width, bool store) {
  if (store) {
    for (int x = 0; x < width; ++x) {
      const u32 input = row[x];
      row[x] = average(input, kept[x]);
      kept[x] = input;
    }
  } else {
    for (int x = 0; x < width; ++x) row[x] = average(row[x], kept[x]);
  }
}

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
