// What the process has used of the machine, for its statistics line.
#pragma once

#include "base/types.hpp"

namespace sablon::platform {

// The largest resident set the process has had, in bytes.
u64 peak_resident_bytes();

}  // namespace sablon::platform
