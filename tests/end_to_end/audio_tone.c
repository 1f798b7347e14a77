/* Plays a 1 kHz square wave by audio DMA alone: one buffer of 64 stereo frames at 32 kHz, looping. */
#include "guest.h"

#define DSP_AUDIO_START_HIGH 0xCC005030
#define DSP_AUDIO_START_LOW 0xCC005032
#define DSP_AUDIO_CONTROL 0xCC005036
#define AUDIO_DMA_ENABLE 0x8000

static short buffer[64 * 2] __attribute__((aligned(32)));

int main(void) {
  for (int frame = 0; frame < 64; ++frame) {
    const short level = (frame % 32) < 16 ? 8000 : -8000;
    buffer[2 * frame] = level;
    buffer[2 * frame + 1] = level;
  }
  const u32 physical = (u32)buffer & 0x1FFFFFFF;
  GUEST_REG16(DSP_AUDIO_START_HIGH) = (u16)(physical >> 16);
  GUEST_REG16(DSP_AUDIO_START_LOW) = (u16)physical;
  GUEST_REG16(DSP_AUDIO_CONTROL) = AUDIO_DMA_ENABLE | (sizeof buffer / 32);
  for (;;) {
  }
}
