// Writes a random-sequence program (and its link script at 0x90000000) for translation at build time: its
// sequences also patch their own code and reach the hardware register window, or with "floating" they are
// floating-point and paired-single work in every FPSCR mode, none of which patches code.
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include "runtime/random_program.hpp"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string_view(argv[4]) == "floating")) return 2;
  std::mt19937 random(static_cast<unsigned>(std::atoi(argv[1])));
  const sablon::testing::RandomProgramOptions options =
      argc == 5 ? sablon::testing::RandomProgramOptions{.sequences = 64,
                                                        .length = 56,
                                                        .integer = false,
                                                        .fpscr_modes = true,
                                                        .paired = true}
                : sablon::testing::RandomProgramOptions{
                      .sequences = 48, .length = 32, .self_modifying = true, .device = true, .fpscr_modes = true};
  std::ofstream(argv[2]) << sablon::testing::random_program(random, options);
  std::ofstream(argv[3]) << "ENTRY(_start)\nSECTIONS {\n  . = 0x90000000;\n  .text : { *(.text) }\n"
                            "  .data ALIGN(4096) : { *(.data) }\n}\n";
  return 0;
}
