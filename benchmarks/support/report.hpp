// How a benchmark program reports: one tab-separated line per figure, which scripts/bench gathers into
// its table. `ratio` compares the measurement with real time or with a reference measured in the same run.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace sablon::bench {

inline void report(std::string_view figure, std::string_view measured, std::string_view target, double ratio) {
  fmt::print("BENCH\t{}\t{}\t{}\t{:.2f}\n", figure, measured, target, ratio);
  std::fflush(stdout);
}

// True when the program was asked for the short run that keeps benchmarks from rotting in the test suite.
inline bool brief_run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--brief") == 0) return true;
  }
  return false;
}

}  // namespace sablon::bench
