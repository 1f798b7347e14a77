/* The guest program: the host pokes the workload and its size, and reads the result. The values sit on a
   page of their own in the data section (initialised, so the start-up code leaves them alone), and the
   program ends with the host call, which stops the run. Workloads from 4 on are the library ones. */
typedef unsigned int u32;
u32 run_workload(u32 which, u32 rounds);
u32 run_library_workload(u32 which, u32 rounds);
/* The library workloads need memmove beside the kit's memcpy and memset. */
void* memcpy(void* dst, const void* src, unsigned long count);
void* memmove(void* dst, const void* src, unsigned long count) {
  unsigned char* d = dst;
  const unsigned char* s = src;
  if (d <= s || d >= s + count) return memcpy(dst, src, count);
  while (count--) d[count] = s[count];
  return dst;
}

volatile u32 bench_io[4] __attribute__((aligned(4096))) = {~0u, ~0u, ~0u, ~0u};
int main(void) {
  const u32 which = bench_io[0];
  bench_io[2] = which < 4 ? run_workload(which, bench_io[1]) : run_library_workload(which - 4, bench_io[1]);
  for (;;) __asm__ volatile(".long 0x04000000");
}
