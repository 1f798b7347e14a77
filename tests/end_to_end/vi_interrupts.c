/* Takes display interrupts through the processor interface and the external interrupt vector: the
   handler counts them, and the program waits for three with interrupts enabled. */
#include "guest.h"

#define PI_MASK 0xCC003004
#define PI_CAUSE_VI 0x100
#define VI_DISPLAY_INTERRUPT0 0xCC002030
#define VI_INTERRUPT_ENABLE 0x10000000
#define EXTERNAL_VECTOR 0x80000500
#define DECREMENTER_VECTOR 0x80000900

extern const u32 interrupt_handler_start[];
extern const u32 interrupt_handler_end[];
volatile u32 interrupt_count;
volatile u32 line_when_done;

int main(void) {
  volatile u32* vector = (volatile u32*)EXTERNAL_VECTOR;
  for (const u32* word = interrupt_handler_start; word < interrupt_handler_end; ++word) *vector++ = *word;
  GUEST_REG32(VI_DISPLAY_INTERRUPT0) = VI_INTERRUPT_ENABLE | (100u << 16);
  GUEST_REG32(PI_MASK) = PI_CAUSE_VI;
  /* The decrementer has long passed zero when a program starts: its exception only returns. */
  *(volatile u32*)DECREMENTER_VECTOR = 0x4C000064; /* rfi */
  __asm__ volatile("mtdec %0" : : "r"(0x7FFFFFFF));
  u32 msr;
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  __asm__ volatile("mtmsr %0" : : "r"(msr | 0x8000));
  while (interrupt_count < 3) {
  }
  __asm__ volatile("mtmsr %0" : : "r"(msr));
  line_when_done = GUEST_REG16(0xCC00202C);
  return (int)interrupt_count;
}
