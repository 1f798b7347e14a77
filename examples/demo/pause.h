/* A short pause between two looks at a register, so that waiting costs the host little: a hundred turns
   of a counted loop, about a hundred cycles. */
#ifndef DEMO_PAUSE_H
#define DEMO_PAUSE_H

static inline void pause(void) {
  unsigned int turns = 100;
  __asm__ volatile("mtctr %0\n1: bdnz 1b" : : "r"(turns) : "ctr");
}

#endif
