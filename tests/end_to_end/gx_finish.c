/* Sends a draw-done through the gather pipe, waits for the pixel engine's finish event, then shows a
   frame buffer whose first word it chose and waits for the host to end the run. */
#include "guest.h"

#define PI_FIFO_BASE 0xCC00300C
#define PI_FIFO_END 0xCC003010
#define PI_FIFO_WRITE 0xCC003014
#define CP_CONTROL 0xCC000002
#define CP_REGISTER(offset) (0xCC000000 + (offset))
#define PE_INTERRUPT 0xCC00100A
#define VI_TOP_FIELD 0xCC00201C
#define GATHER_PIPE 0xCC008000

#define CP_READ_ENABLE 0x1
#define CP_LINKED 0x10
#define PE_FINISH_ENABLE 0x2
#define PE_FINISH_RAISED 0x8

static u8 fifo[32 * 64] __attribute__((aligned(32)));
static u32 frame_buffer[640 * 480 / 2] __attribute__((aligned(32)));
volatile u32 finish_seen;

static void cp_wide(u32 offset, u32 value) {
  GUEST_REG16(CP_REGISTER(offset)) = (u16)value;
  GUEST_REG16(CP_REGISTER(offset + 2)) = (u16)(value >> 16);
}

int main(void) {
  const u32 base = (u32)fifo & 0x1FFFFFFF;
  const u32 last = base + sizeof fifo - 32;
  GUEST_REG32(PI_FIFO_BASE) = base;
  GUEST_REG32(PI_FIFO_END) = last;
  GUEST_REG32(PI_FIFO_WRITE) = base;
  cp_wide(0x20, base);
  cp_wide(0x24, last);
  cp_wide(0x34, base);
  cp_wide(0x38, base);
  GUEST_REG16(CP_CONTROL) = CP_READ_ENABLE | CP_LINKED;
  GUEST_REG16(PE_INTERRUPT) = PE_FINISH_ENABLE;

  /* BP register 0x45 = 2, then no-operation bytes to the end of the burst. */
  *(volatile u8*)GATHER_PIPE = 0x61;
  *(volatile u32*)GATHER_PIPE = 0x45000002;
  for (int i = 0; i < 27; ++i) *(volatile u8*)GATHER_PIPE = 0;
  while (!(GUEST_REG16(PE_INTERRUPT) & PE_FINISH_RAISED)) {
  }
  finish_seen = 1;

  frame_buffer[0] = 0x12345678;
  GUEST_REG32(VI_TOP_FIELD) = (u32)frame_buffer & 0x1FFFFFFF;
  for (;;) {
  }
}
