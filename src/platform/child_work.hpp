// Inside the platform layer: finding the child work that a name registered (see process_faults.hpp).
#pragma once

#include <string_view>

#include "platform/process_faults.hpp"

namespace sablon::platform {

// The work registered as `name`, or null.
ChildWork find_child_work(std::string_view name);

}  // namespace sablon::platform
