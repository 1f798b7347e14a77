// Writes a random-sequence program (and its link script at 0x90000000) for translation at build time: its
// sequences also patch their own code and reach the hardware register window, or with "floating" they are
// floating-point and paired-single work in every FPSCR mode, with runs of single-precision arithmetic in the
// mode that pages keep in their own code, with "products" integer work rich in the two halves of 32 x 32
// products, or with "selects" integer work rich in low-bit selects; none of those three patches code. With
// "calls" the sequences call functions on other pages, which patch the code after the call and reach the
// hardware register window; "spans" adds loops across page boundaries to those. "compares" adds loops rich
// in compares and branches on condition bits to the first kind.
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include "runtime/random_program.hpp"

int main(int argc, char** argv) {
  const std::string_view mode = argc == 5 ? argv[4] : "";
  if (argc != 4 && !(argc == 5 && (mode == "floating" || mode == "products" || mode == "selects" || mode == "calls" ||
                                   mode == "spans" || mode == "compares"))) {
    return 2;
  }
  std::mt19937 random(static_cast<unsigned>(std::atoi(argv[1])));
  const sablon::testing::RandomProgramOptions options =
      mode == "floating" ? sablon::testing::RandomProgramOptions{.sequences = 64,
                                                                 .length = 56,
                                                                 .integer = false,
                                                                 .fpscr_modes = true,
                                                                 .paired = true,
                                                                 .single_runs = true}
      : mode == "products"
          ? sablon::testing::RandomProgramOptions{.sequences = 64, .length = 40, .floating = false, .products = true}
      : mode == "selects"
          ? sablon::testing::RandomProgramOptions{.sequences = 64, .length = 40, .floating = false, .selects = true}
      : mode == "calls" || mode == "spans" ? sablon::testing::RandomProgramOptions{.sequences = 48,
                                                                                   .length = 32,
                                                                                   .self_modifying = true,
                                                                                   .device = true,
                                                                                   .fpscr_modes = true,
                                                                                   .calls = true,
                                                                                   .spanning_loops = mode == "spans"}
                                           : sablon::testing::RandomProgramOptions{.sequences = 48,
                                                                                   .length = 32,
                                                                                   .self_modifying = true,
                                                                                   .device = true,
                                                                                   .fpscr_modes = true,
                                                                                   .compare_loops = mode == "compares"};
  std::ofstream(argv[2]) << sablon::testing::random_program(random, options);
  std::ofstream(argv[3]) << "ENTRY(_start)\nSECTIONS {\n  . = 0x90000000;\n  .text : { *(.text) }\n"
                            "  .data ALIGN(4096) : { *(.data) }\n}\n";
  return 0;
}
