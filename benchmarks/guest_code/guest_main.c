/* The guest program: the host pokes the workload and its size, and reads the result. The values sit on a
   page of their own in the data section (initialised, so the start-up code leaves them alone), and the
   program ends with the host call, which stops the run. */
typedef unsigned int u32;
u32 run_workload(u32 which, u32 rounds);
volatile u32 bench_io[4] __attribute__((aligned(4096))) = {~0u, ~0u, ~0u, ~0u};
int main(void) {
  bench_io[2] = run_workload(bench_io[0], bench_io[1]);
  for (;;) __asm__ volatile(".long 0x04000000");
}
