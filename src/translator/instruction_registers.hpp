// Which general registers an instruction reads and writes, by its form: what a page's loop keeps in host
// registers is chosen from these.
#pragma once

#include "base/types.hpp"
#include "runtime/isa/table.hpp"

namespace sablon::translator {

// Bits by register number.
struct GprUse {
  u32 reads = 0;
  u32 writes = 0;
};

// The multiple and string forms, which reach the state's general registers by a number known only as they
// run: a block that holds one lies in no loop that keeps registers.
bool reaches_state_gprs(const isa::Instruction* row);

// The general registers that an instruction reads and writes, by its form, as bits by register number;
// the forms that reach the state's registers by a number known only as they run name none. Only the
// choice of the registers a loop keeps in locals rests on these: every instruction reaches each register
// through its environment, whichever holds it.
GprUse gpr_use(const isa::Instruction* row, u32 bits);

}  // namespace sablon::translator
