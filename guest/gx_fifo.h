/* The GPU's command FIFO for guest programs: a ring in memory that the gather pipe fills through the
   processor interface's FIFO registers and that the command processor reads, 32 bytes at a time. */
#ifndef SABLON_GUEST_GX_FIFO_H
#define SABLON_GUEST_GX_FIFO_H

#include "guest.h"

#define GX_GATHER_PIPE 0xCC008000
#define GX_CP_REGISTER(offset) (0xCC000000 + (offset))
#define GX_CP_CONTROL 0x02
#define GX_CP_FIFO_BASE 0x20
#define GX_CP_FIFO_END 0x24
#define GX_CP_READ_WRITE_DISTANCE 0x30
#define GX_CP_WRITE_POINTER 0x34
#define GX_CP_READ_POINTER 0x38
#define GX_CP_READ_ENABLE 0x1
#define GX_CP_LINKED 0x10 /* the gather pipe's writes move the write pointer */
#define GX_PI_FIFO_BASE 0xCC00300C
#define GX_PI_FIFO_END 0xCC003010
#define GX_PI_FIFO_WRITE 0xCC003014

/* A command-processor register of 32 bits: its low half, then its high half. */
static inline void gx_cp_write32(u32 offset, u32 value) {
  GUEST_REG16(GX_CP_REGISTER(offset)) = (u16)value;
  GUEST_REG16(GX_CP_REGISTER(offset + 2)) = (u16)(value >> 16);
}
static inline u32 gx_cp_read32(u32 offset) {
  return GUEST_REG16(GX_CP_REGISTER(offset)) | (u32)GUEST_REG16(GX_CP_REGISTER(offset + 2)) << 16;
}

/* Makes the 32-byte aligned `ring` of `size` bytes the FIFO, empty, with the GPU reading it. */
static inline void gx_fifo_init(void* ring, u32 size) {
  const u32 base = (u32)ring & 0x1FFFFFFF;
  const u32 last = base + size - 32;
  GUEST_REG32(GX_PI_FIFO_BASE) = base;
  GUEST_REG32(GX_PI_FIFO_END) = last;
  GUEST_REG32(GX_PI_FIFO_WRITE) = base;
  gx_cp_write32(GX_CP_FIFO_BASE, base);
  gx_cp_write32(GX_CP_FIFO_END, last);
  gx_cp_write32(GX_CP_WRITE_POINTER, base);
  gx_cp_write32(GX_CP_READ_POINTER, base);
  GUEST_REG16(GX_CP_REGISTER(GX_CP_CONTROL)) = GX_CP_READ_ENABLE | GX_CP_LINKED;
}

#endif
