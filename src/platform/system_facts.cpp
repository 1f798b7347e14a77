/*
 * Gathers facts about a Linux host straight from the kernel: two system calls give memory and
 * system name, while processor facts are read as text from sysfs and /proc. Each function asks
 * afresh and keeps nothing between calls, so they can run in any order. A fact that cannot be had
 * comes back as an empty optional.
 */
#include "platform/system_facts.hpp"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

namespace sablon::platform {

std::optional<u64> physical_memory_bytes() {
  struct sysinfo info{};
  if (sysinfo(&info) != 0) return std::nullopt;
  // totalram counts units of mem_unit bytes: 4,194,304 units of 4,096 make 17,179,869,184.
  // Widening first keeps the product in 64 bits.
  return static_cast<u64>(info.totalram) * info.mem_unit;
}

std::optional<std::string> os_description() {
  struct utsname name{};
  if (uname(&name) != 0) return std::nullopt;
  return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}

namespace {

// A missing, unreadable or blank file gives nothing, so callers need no separate check for
// existence.
std::optional<std::string> first_word(const std::filesystem::path& path) {
  std::ifstream file{path};
  std::string word;
  if (!(file >> word)) return std::nullopt;
  return word;
}

}  // namespace

std::optional<std::vector<CpuCore>> cpu_cores(const std::filesystem::path& sysfs) {
  std::error_code error;
  std::map<std::pair<std::string, std::string>, CpuCore> cores;
  for (const auto& entry : std::filesystem::directory_iterator(sysfs / "devices/system/cpu", error)) {
    const std::string name = entry.path().filename().string();
    // Takes cpu0 or cpu12; the bare "cpu" is too short, and cpufreq or cpuidle fail on their
    // letters.
    if (name.size() < 4 || !name.starts_with("cpu") || name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    // A processor without an "online" file gives nothing, which differs from "0", so it counts as
    // online.
    if (first_word(entry.path() / "online") == "0") continue;
    const auto package = first_word(entry.path() / "topology/physical_package_id");
    const auto core = first_word(entry.path() / "topology/core_id");
    if (!package || !core) continue;
    const u32 capacity =
        static_cast<u32>(std::strtoul(first_word(entry.path() / "cpu_capacity").value_or("0").c_str(), nullptr, 10));
    // Core ids repeat across packages, hence the paired key. A new record starts zeroed; two
    // logical processors sharing package 0, core 3 leave one record with threads at 2.
    CpuCore& record = cores[{*package, *core}];
    ++record.threads;
    record.capacity = std::max(record.capacity, capacity);
  }
  if (cores.empty()) return std::nullopt;
  std::vector<CpuCore> result;
  // The keys are text, so core "10" comes before core "2".
  for (const auto& [id, core] : cores) result.push_back(core);
  return result;
}

std::optional<std::string> cpu_model_name(std::string* failure) {
  if (failure) failure->clear();
  std::ifstream info{"/proc/cpuinfo"};
  std::string line;
  while (std::getline(info, line)) {
    if (!line.starts_with("model name")) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t first = line.find_first_not_of(' ', colon + 1);
    if (first == std::string::npos) return std::nullopt;
    // In "model name\t: X" the colon is at 11 and the value starts at 13. The check above ensures
    // a character that is not a blank, so the length is at least 1.
    return line.substr(first, line.find_last_not_of(' ') + 1 - first);
  }
  return std::nullopt;
}

}  // namespace sablon::platform
