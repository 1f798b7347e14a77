// Facts about the host machine for the start-up log: memory, operating system and processor topology.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

// One physical core: its logical processors and the kernel's capacity of the fastest of them (0 when the
// kernel does not say). On hybrid processors the efficiency cores have the lower capacity.
struct CpuCore {
  u32 threads;
  u32 capacity;
};

std::optional<u64> physical_memory_bytes();
// "Linux 6.1.0 (x86_64)" and the like; nothing when the system does not say.
std::optional<std::string> os_description();
// The online processors' cores as the kernel lists them below the sysfs folder; nothing when it lists none.
std::optional<std::vector<CpuCore>> cpu_cores(const std::filesystem::path& sysfs = "/sys");
// The processor's marketing name as the system reports it, empty where it reports a processor without
// one; nothing when it cannot be asked, and then, where asking takes several steps (Windows), the failed
// step's sentence in `failure`.
std::optional<std::string> cpu_model_name(std::string* failure = nullptr);

}  // namespace sablon::platform
