// The frame blend: each game frame averaged with the one before it. Pixels are 4 bytes, rows `stride`
// bytes apart; the state keeps one private copy of a frame.
#pragma once

#include "base/types.hpp"

struct TrelkFrameBlend;

TrelkFrameBlend* trelk_frame_blend_create();
void trelk_frame_blend_destroy(TrelkFrameBlend* state);
void trelk_frame_blend_reset(TrelkFrameBlend* state);
// Blends the frame in place with the stored one and stores the unblended frame; 1 when it blended.
int trelk_frame_blend_apply(TrelkFrameBlend* state, u32* pixels, int width, int height, int stride);
// Blends without storing, for a frame shown again; 1 when it blended.
int trelk_frame_blend_apply_holding(TrelkFrameBlend* state, u32* pixels, int width, int height, int stride);
