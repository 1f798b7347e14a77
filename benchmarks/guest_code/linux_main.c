/* The same workloads as a Linux program for the reference emulator: workload and rounds from the
   command line, the result as the exit status's source on standard output. */
#include <stdio.h>
#include <stdlib.h>
unsigned int run_workload(unsigned int which, unsigned int rounds);
unsigned int run_library_workload(unsigned int which, unsigned int rounds);
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const unsigned which = (unsigned)atoi(argv[1]), rounds = (unsigned)atoi(argv[2]);
  printf("%08x\n", which < 4 ? run_workload(which, rounds) : run_library_workload(which - 4, rounds));
  return 0;
}
