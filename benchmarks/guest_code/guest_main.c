/* The guest program: the host pokes the workload and its size, and reads the result. The values sit on a
   page of their own in the data section (initialised, so the start-up code leaves them alone), and the
   program ends with the host call, which stops the run. Workloads from 4 on are the library ones. */
typedef unsigned int u32;
u32 run_workload(u32 which, u32 rounds);
u32 run_library_workload(u32 which, u32 rounds);
/* The C library's copies and fill, by words (copies forward, where the two addresses agree in their
   last two bits), as the C libraries of the reference's and the host's builds do (the kit's go byte by
   byte). The library workloads need memmove as well. */
typedef u32 __attribute__((may_alias)) word;
typedef unsigned char u8;
static void copy_up(u8* d, const u8* s, unsigned long count) {
  if (count >= 8 && (((unsigned long)d ^ (unsigned long)s) & 3) == 0) {
    for (; ((unsigned long)d & 3) != 0; --count) *d++ = *s++;
    word* dw = (word*)d;
    const word* sw = (const word*)s;
    for (; count >= 16; count -= 16, dw += 4, sw += 4) {
      const u32 a = sw[0], b = sw[1], c = sw[2], e = sw[3];
      dw[0] = a;
      dw[1] = b;
      dw[2] = c;
      dw[3] = e;
    }
    for (; count >= 4; count -= 4) *dw++ = *sw++;
    d = (u8*)dw;
    s = (const u8*)sw;
  }
  while (count--) *d++ = *s++;
}
void* memcpy(void* dst, const void* src, unsigned long count) {
  copy_up(dst, src, count);
  return dst;
}
void* memmove(void* dst, const void* src, unsigned long count) {
  u8* d = dst;
  const u8* s = src;
  if ((unsigned long)d - (unsigned long)s >= count) {
    copy_up(d, s, count);
    return dst;
  }
  while (count--) d[count] = s[count];
  return dst;
}
void* memset(void* dst, int value, unsigned long count) {
  u8* d = dst;
  if (count >= 8) {
    for (; ((unsigned long)d & 3) != 0; --count) *d++ = (u8)value;
    const u32 fill = (u8)value * 0x01010101u;
    word* dw = (word*)d;
    for (; count >= 16; count -= 16, dw += 4) dw[0] = dw[1] = dw[2] = dw[3] = fill;
    for (; count >= 4; count -= 4) *dw++ = fill;
    d = (u8*)dw;
  }
  while (count--) *d++ = (u8)value;
  return dst;
}

volatile u32 bench_io[4] __attribute__((aligned(4096))) = {~0u, ~0u, ~0u, ~0u};
int main(void) {
  const u32 which = bench_io[0];
  bench_io[2] = which < 4 ? run_workload(which, bench_io[1]) : run_library_workload(which - 4, bench_io[1]);
  for (;;) __asm__ volatile(".long 0x04000000");
}
