#include "platform/system_facts.hpp"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <utility>

namespace sablon::platform {

std::optional<u64> physical_memory_bytes() {
  struct sysinfo info{};
  if (sysinfo(&info) != 0) return std::nullopt;
  return static_cast<u64>(info.totalram) * info.mem_unit;
}

std::optional<std::string> os_description() {
  struct utsname name{};
  if (uname(&name) != 0) return std::nullopt;
  return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}

std::optional<CpuTopology> cpu_topology() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online <= 0) return std::nullopt;
  std::set<std::pair<std::string, std::string>> cores;
  for (long cpu = 0; cpu < online; ++cpu) {
    const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    std::ifstream package{base + "physical_package_id"};
    std::ifstream core{base + "core_id"};
    std::string package_id, core_id;
    if (!(package >> package_id) || !(core >> core_id)) continue;
    cores.emplace(package_id, core_id);
  }
  const auto threads = static_cast<u32>(online);
  return CpuTopology{cores.empty() ? threads : static_cast<u32>(cores.size()), threads};
}

std::optional<std::string> cpu_model_name() {
  std::ifstream info{"/proc/cpuinfo"};
  std::string line;
  while (std::getline(info, line)) {
    if (!line.starts_with("model name")) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t first = line.find_first_not_of(' ', colon + 1);
    if (first == std::string::npos) return std::nullopt;
    return line.substr(first, line.find_last_not_of(' ') + 1 - first);
  }
  return std::nullopt;
}

}  // namespace sablon::platform
