// Writes a random-sequence program (and its link script at 0x90000000) for translation at build time: its
// sequences also patch their own code and reach the hardware register window.
#include <cstdlib>
#include <fstream>
#include <random>

#include "runtime/random_program.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::mt19937 random(static_cast<unsigned>(std::atoi(argv[1])));
  std::ofstream(argv[2]) << sablon::testing::random_program(
      random, {.sequences = 48, .length = 32, .self_modifying = true, .device = true});
  std::ofstream(argv[3]) << "ENTRY(_start)\nSECTIONS {\n  . = 0x90000000;\n  .text : { *(.text) }\n"
                            "  .data ALIGN(4096) : { *(.data) }\n}\n";
  return 0;
}
