/* Work whose end state a translated and an interpreted run must agree on, byte for byte: hashing,
   sorting, calls that cross pages, single- and double-precision arithmetic, and an IOS round trip. */
#include "guest.h"
#include "ios.h"

/* Results on a page of their own, away from the code pages. */
volatile u32 work_results[8] __attribute__((aligned(4096)));
static u32 numbers[512];
static char stm_path[32] __attribute__((aligned(32))) = "/dev/stm/immediate";

static u32 fnv1a(const u8* p, u32 n) {
  u32 h = 2166136261u;
  for (u32 i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

static void insertion_sort(u32* v, u32 n) {
  for (u32 i = 1; i < n; ++i) {
    const u32 x = v[i];
    u32 j = i;
    while (j > 0 && v[j - 1] > x) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = x;
  }
}

__attribute__((noinline, aligned(4096))) static u32 odd_step(u32 x) { return x * 3 + 1; }
__attribute__((noinline, aligned(4096))) static u32 even_step(u32 x) { return x >> 1; }

static u32 collatz_steps(u32 x) {
  u32 steps = 0;
  while (x != 1) {
    x = (x & 1) ? odd_step(x) : even_step(x);
    ++steps;
  }
  return steps;
}

static u32 float_work(void) {
  float f = 1.0f;
  double d = 0.0;
  for (u32 i = 1; i <= 200; ++i) {
    f = f * 1.01f + 0.5f / (float)i;
    d += 1.0 / ((double)i * (double)i);
  }
  union {
    float f;
    u32 u;
  } fu = {f};
  union {
    double d;
    u64 u;
  } du = {d};
  return fu.u ^ (u32)du.u ^ (u32)(du.u >> 32);
}

int main(void) {
  u32 seed = 2463534242u;
  for (u32 i = 0; i < 512; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    numbers[i] = seed;
  }
  insertion_sort(numbers, 512);
  work_results[0] = fnv1a((const u8*)numbers, sizeof numbers);
  u32 steps = 0;
  for (u32 x = 1; x < 300; ++x) steps += collatz_steps(x);
  work_results[1] = steps;
  work_results[2] = float_work();
  const s32 fd = ios_open(stm_path, 0);
  work_results[3] = (u32)fd;
  work_results[4] = (u32)ios_close(fd);
  work_results[5] = 0x600DF00D;
  return 0;
}
