/* A guest program with code, initialised data, constants and BSS, for checking the kit's output. The table is
   volatile so that the compiler keeps it in memory instead of folding the sum. */
#include "guest.h"

static volatile u32 table[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
static const char greeting[] = "sablon";
static u32 scratch[64];

int main(void) {
  u32 sum = 0;
  for (int i = 0; i < 4; ++i) sum += table[i];
  for (int i = 0; i < 64; ++i) scratch[i] = sum + (u32)i;
  return (int)(scratch[63] + (u32)greeting[0]);
}
