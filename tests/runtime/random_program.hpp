// Random PowerPC instruction sequences over edge values, wrapped in a small Linux program that loads
// each sequence's starting state, runs it and writes the resulting state to standard output. The same
// program runs under the reference emulator and on our interpreter, so both sides start from the same
// bytes.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"

namespace sablon::testing {

struct RandomProgramOptions {
  u32 sequences = 64;
  u32 length = 24;
  bool integer = true;
  bool floating = true;
  bool memory = true;
  // Stores of instruction words into the sequence's own code ahead of them, and word accesses to the
  // hardware register window at 0xCC000000 (served by `RandomDevice`). Neither runs as a Linux program.
  bool self_modifying = false;
  bool device = false;
  // Floating-point work as only this system runs it: starting FPSCRs with enabled exceptions, the
  // non-IEEE mode and sticky bits already set, moves that change them on the way, every single-precision
  // arithmetic instruction on any operands and the compares. The reference differs from this processor
  // in some of these (see the generator), so that it is for runs of ours against each other.
  bool fpscr_modes = false;
  // The low and high words of 32 x 32 products of the same registers, with other integer work, a branch
  // to the next word or a rewrite of an operand between them; and counted loops of 64-bit work in 32-bit
  // pairs (products, sums and rotates of pairs, with word accesses).
  bool products = false;
  // Low-bit selects (clrlwi t,s,31; neg t,t; and t,t,x, or x,t) with integer work, an access, a branch to
  // the next word or a rewrite of one of their registers between the words, and runs of bitwise CRC steps
  // built on them.
  bool selects = false;
  // Paired-single work: arithmetic, sums, merges, compares, moves and quantised loads and stores under
  // random GQRs, which the sequences also change on the way; both halves of every floating-point
  // register are loaded and recorded (`kPairedRecordSize` more bytes per sequence). HID2 and the GQRs
  // are supervisor registers, so that such a program runs with MSR[PR] clear. The reference knows none
  // of this either.
  bool paired = false;
  // Runs of single-precision arithmetic in the mode where a page keeps it in its own code, on operands that
  // hold singles and with results on either side of the single's range, each observed on the way.
  bool single_runs = false;
  // Calls to functions on pages of their own, which come back: leaves, functions that call a function on
  // a further page in turn, pairs on two pages that call each other down to a depth of up to a few
  // thousand, and callees that return past the word after the call or branch back to it. With
  // `self_modifying` the stores into code are the callees': each writes an instruction word over the
  // word after the call or one a little further on, and the caller, having run it, writes the old word
  // back, so that its page matches its translation again. With `device` the callees reach the hardware
  // register window too, and now and then make a store that nothing backs, which raises a data storage
  // exception; the program's runner goes on after the store (not `run_linux_program`). Some calls lie in a
  // loop of a few rounds, or are followed by one that the word after the call heads. Without those two
  // options such a program still runs under the reference.
  bool calls = false;
  // Loops of a few rounds of integer work whose head ends a page and whose way back lies on the next, a
  // page's worth of no-ops or less before each.
  bool spanning_loops = false;
  // Loops of a few rounds that read and write many registers, with compares, branches on any condition
  // bit and accesses among their integer work.
  bool compare_loops = false;
};

// The device behind the hardware register window of a random program: each read answers a value
// stepped from the last, and every access is logged with the PC and cycle count it saw.
struct RandomDevice {
  std::vector<u64> log;  // per access: address, value, PC, cycle count, CR, r31
  u32 next = 0x9E3779B9;
  static bool read(void* context, CPUState* cpu, u32 address, u32 width, u64* value);
  static bool write(void* context, CPUState* cpu, u32 address, u32 width, u64 value);
};

// The assembly of the whole program; its output is, per sequence, a record of the final registers
// (`kStateRecordSize` bytes) followed by the 256-byte memory buffer, and with `paired` then the second
// halves of the floating-point registers and the GQRs.
std::string random_program(std::mt19937& random, const RandomProgramOptions& options);

inline constexpr u32 kStateRecordSize = 32 * 4 + 32 * 8 + 4 + 4 + 8;
inline constexpr u32 kBufferSize = 256;
inline constexpr u32 kPairedRecordSize = 32 * 8 + 8 * 4;
inline constexpr u32 kProgramBase = 0x10000000;

// Links the program at `base`; returns the ELF path and fills `image` with its flat bytes.
bool build_program(const std::string& source, const std::string& directory, std::string& elf, std::vector<u8>& image,
                   u32 base = kProgramBase);

// Runs a program that the processor already holds from its PC, serving its write and exit system calls
// as Linux would; returns what it wrote. Stops with a test failure at anything else.
std::vector<u8> run_linux_program(CPUState& cpu);

// After a run that ended at the system call vector: serves the write or the exit call there as Linux would,
// appending what a write writes to `output`, and returns to the program. False at the exit call.
bool serve_linux_call(CPUState& cpu, std::vector<u8>& output);

}  // namespace sablon::testing
