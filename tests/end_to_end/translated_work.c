/* Work whose end state a translated and an interpreted run must agree on, byte for byte: hashing,
   sorting, calls that cross pages, single- and double-precision arithmetic, an IOS round trip, and code
   that the program rewrites. */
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

/* A routine at the start of a page of its own, which the program rewrites while it runs: the new word
   must run, translated or not. */
__asm__(
    ".text\n"
    ".balign 4096\n"
    ".globl patched_routine\n"
    "patched_routine:\n"
    "  li 3, 1\n"
    "  blr\n");
u32 patched_routine(void);
extern volatile u32 patched_routine_words[] __asm__("patched_routine");

static u32 rewritten_code(void) {
  const u32 before = patched_routine();
  patched_routine_words[0] = 0x38600002; /* li 3, 2 */
  __asm__ volatile("dcbst 0,%0\n\tsync\n\ticbi 0,%0\n\tisync" : : "r"(patched_routine_words) : "memory");
  return before << 8 | patched_routine();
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
  work_results[6] = rewritten_code();
  work_results[5] = 0x600DF00D;
  return 0;
}
