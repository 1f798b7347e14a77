// What the host lets this process do with a byte, asked without touching it: the system refuses to copy
// out of or into memory that the process may not read or write, where the process itself would fault.
#pragma once

#include "base/types.hpp"

namespace sablon::testing {

struct Allowed {
  bool read, write;
  bool operator==(const Allowed&) const = default;
};

// The byte is copied into a pipe and back: a writable byte keeps its value.
Allowed allowed(u8* place);

}  // namespace sablon::testing
