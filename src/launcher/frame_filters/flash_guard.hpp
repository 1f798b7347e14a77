// The flash guard: limits how far a frame's average colour may move from the frame shown before it, so
// that rapid flashing is toned down while a single scene cut is eased over two frames at most.
#pragma once

#include "base/types.hpp"

struct TrelkFlashGuard;

struct TrelkFlashGuardStats {
  u64 frames;
  u64 limited_frames;
  u64 flash_episodes;
  u32 max_delta;
  u32 flash_window_active;
};
static_assert(sizeof(TrelkFlashGuardStats) == 32);

TrelkFlashGuard* trelk_flash_guard_create();
void trelk_flash_guard_destroy(TrelkFlashGuard* state);
// The largest change of a channel mean between two shown frames, 0..255 (0 switches the guard off).
void trelk_flash_guard_set_limit(TrelkFlashGuard* state, int limit);
int trelk_flash_guard_get_limit(const TrelkFlashGuard* state);
void trelk_flash_guard_reset(TrelkFlashGuard* state);
// 1 when the frame was changed.
int trelk_flash_guard_apply(TrelkFlashGuard* state, u32* pixels, int width, int height, int stride);
void trelk_flash_guard_get_stats(const TrelkFlashGuard* state, TrelkFlashGuardStats* out);
