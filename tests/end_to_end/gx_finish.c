/* Sends a draw-done through the gather pipe, waits for the pixel engine's finish event, then shows a
   frame buffer whose first word it chose and waits for the host to end the run. */
#include "guest.h"
#include "gx_fifo.h"

#define PE_INTERRUPT 0xCC00100A
#define VI_TOP_FIELD 0xCC00201C
#define GATHER_PIPE GX_GATHER_PIPE

#define PE_FINISH_ENABLE 0x2
#define PE_FINISH_RAISED 0x8

static u8 fifo[32 * 64] __attribute__((aligned(32)));
static u32 frame_buffer[640 * 480 / 2] __attribute__((aligned(32)));
volatile u32 finish_seen;

int main(void) {
  gx_fifo_init(fifo, sizeof fifo);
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
