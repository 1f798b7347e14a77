#include "doze.h"

#include "guest.h"

#define PI_MASK 0xCC003004
#define PI_CAUSE_DSP 0x40
#define PI_CAUSE_VI 0x100
#define EXTERNAL_VECTOR 0x80000500
#define DECREMENTER_VECTOR 0x80000900
#define MSR_EE 0x8000
#define MSR_POW 0x40000

extern const u32 wake_handler_start[];
extern const u32 wake_handler_end[];

static void install(u32 vector) {
  volatile u32* to = (volatile u32*)vector;
  for (const u32* word = wake_handler_start; word < wake_handler_end; ++word) *to++ = *word;
}

void doze_start(void) {
  install(EXTERNAL_VECTOR);
  install(DECREMENTER_VECTOR);
  /* The decrementer has long passed zero when a program starts; this puts its next turn far off. */
  __asm__ volatile("mtdec %0" : : "r"(0x7FFFFFFF));
  GUEST_REG32(PI_MASK) = PI_CAUSE_VI | PI_CAUSE_DSP;
}

void doze(void) {
  u32 msr;
  __asm__ volatile("mfmsr %0" : "=r"(msr));
  __asm__ volatile("mtmsr %0" : : "r"(msr | MSR_EE | MSR_POW) : "memory");
}
