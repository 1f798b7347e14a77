// Facts about the host machine for the start-up log: memory, operating system and processor topology.
#pragma once

#include <optional>
#include <string>

#include "base/types.hpp"

namespace sablon::platform {

struct CpuTopology {
  u32 cores;    // physical cores
  u32 threads;  // logical processors
};

std::optional<u64> physical_memory_bytes();
// "Linux 6.1.0 (x86_64)" and the like; nothing when the system does not say.
std::optional<std::string> os_description();
std::optional<CpuTopology> cpu_topology();
// The processor's marketing name as the system reports it.
std::optional<std::string> cpu_model_name();

}  // namespace sablon::platform
