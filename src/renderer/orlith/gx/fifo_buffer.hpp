// The library's own GX command buffer. The programming interface appends big-endian commands here (or,
// while a display list is captured, into the caller's block); a drain decodes them into the GX state.
#pragma once

#include <span>

#include "base/types.hpp"

namespace orlith::gx::fifo {

void init();
void write_u8(u8 value);
void write_u16(u16 value);
void write_u32(u32 value);
void write_u64(u64 value);
void write_f32(f32 value);
void write_data_grow(const u8* src, u32 len);

u32 patch_u32(u32 offset, u32 value);

void begin_display_list(u8* destination, u32 size);
u32 end_display_list();
bool in_display_list();

// Decodes whatever the buffer holds, then empties it. A decoding error leaves the bytes in place.
void drain();
const u8* get_buffer_data();
u32 get_buffer_size();
u32 get_buffer_capacity();
void clear_buffer();

}  // namespace orlith::gx::fifo
