// sablon-native: runs a Wii program on this machine.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fputs("usage: sablon-native ORIGINAL-DOL MAX-CYCLES MEM1-OUTPUT STOP-PC\n", stderr);
    return 2;
  }
  return 2;
}
