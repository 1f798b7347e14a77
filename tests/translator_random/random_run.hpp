// Runs a random-sequence program's DOL on the interpreter or translated, with the logging device behind
// the hardware register window, and compares the two runs' outputs.
#pragma once

#include <string>
#include <vector>

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"

namespace sablon::testing {

struct Outcome {
  std::vector<u8> output;
  u64 cycles;
  std::vector<u64> device_log;
  u64 misses;  // pages whose bytes no longer matched their translation: the sequences patched them
  u64 native_calls;
};

// Initialises `cpu` and loads a random-sequence program's DOL into it, at its entry, with the program's own
// page registry bound where `translated`, in the mode the program's work needs (see run_random_dol).
void load_random_dol(CPUState& cpu, const std::string& path, bool translated, bool paired = false);

// Translated through the program's own page registry, or interpreted. `paired`: a program written with
// paired-single work, which runs in supervisor mode and records more per sequence.
Outcome run_random_dol(const std::string& path, bool translated, bool paired = false);

// The translated run's output and cycles are the interpreted run's, bit for bit (a test failure names
// the first sequence and byte that differ).
void expect_same_output(const Outcome& translated, const Outcome& interpreted, bool paired = false);

// For a program that never patches its code: every sequence ran translated, and left the interpreter's
// output.
void expect_wholly_translated_run_like_interpreted(const std::string& path, bool paired = false);

}  // namespace sablon::testing
