// A processor with full guest memory, and an assembler for small guest programs (the cross assembler
// that the set-up installs).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cpu_state.hpp"

namespace sablon::testing {

// Assembles PowerPC source (the paired-single extensions included) into raw big-endian code.
std::vector<u8> assemble(const std::string& source);

class GuestTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies code to `address` (a RAM address) and points the PC at it.
  void load(u32 address, const std::vector<u8>& code);
  // Assembles, loads at 0x80003000 with a trailing `b .` and runs until that branch; the FP unit is on.
  void run_program(const std::string& source, u64 deadline = 0);

  u32 code_end = 0;
  CPUState cpu{};
};

}  // namespace sablon::testing
