/*
 * Collects facts about the processor, memory, operating system and display adapters and writes
 * them to the log. The processor's name comes from the CPUID instruction, with the platform layer
 * as second source, and cores are told apart by comparing their capacities.
 */
#include "renderer/orlith/system_info.hpp"

#include <cpuid.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/display_adapters.hpp"
#include "platform/system_facts.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith {

namespace {

constexpr Module Log{"orlith::system_info"};

// The error lines name the system call that failed.
#ifdef _WIN32
constexpr const char* kOsUnknown = "RtlGetVersion failed";
constexpr const char* kNoAdapterList = "Unable to create IDXGIFactory1";
#else
constexpr const char* kOsUnknown = "uname failed";
constexpr const char* kNoAdapterList = "Unable to list the PCI devices";
#endif
constexpr std::uint32_t kFirstBrandLeaf = 0x80000002;
constexpr std::uint32_t kLastBrandLeaf = 0x80000004;

// Text of blanks alone becomes empty, which sends log_system_information to its second source for
// the name.
std::string trim_blanks(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::string brand_string() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // The name spans three leaves up to 0x80000004, so a highest extended leaf of 0x80000003 or
  // lower means it is not available.
  if (__get_cpuid_max(0x80000000, nullptr) <= 0x80000003) return {};
  // Three leaves of 16 bytes fill 48; byte 49 stays zero and ends the string.
  std::array<char, 49> brand{};
  for (std::uint32_t leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf) {
    __get_cpuid(leaf, &a, &b, &c, &d);
    const unsigned words[4] = {a, b, c, d};
    std::memcpy(brand.data() + 16 * (leaf - kFirstBrandLeaf), words, 16);
  }
  return trim_blanks(std::string(brand.data()));
}

}  // namespace

std::string GetCpuTopology(const std::filesystem::path& sysfs) {
  const auto cores = sablon::platform::cpu_cores(sysfs);
  if (!cores) return "Unknown";
  std::uint32_t threads = 0, fastest = 0;
  for (const sablon::platform::CpuCore& core : *cores) {
    threads += core.threads;
    fastest = std::max(fastest, core.capacity);
  }
  // A core below the highest capacity counts as an efficiency core. With eight cores at 1024 and
  // eight at 700 the result is 8 and 8; with equal capacities nothing lies below the maximum and
  // the short form is used.
  const auto efficiency = static_cast<std::size_t>(
      std::count_if(cores->begin(), cores->end(),
                    [fastest](const sablon::platform::CpuCore& core) { return core.capacity < fastest; }));
  if (efficiency == 0) return fmt::format("{} cores, {} threads", cores->size(), threads);
  return fmt::format("{} cores ({} performance, {} efficiency), {} threads", cores->size(), cores->size() - efficiency,
                     efficiency, threads);
}

void log_system_information() {
  std::string model = brand_string();
  if (model.empty()) model = sablon::platform::cpu_model_name().value_or("Unknown");
  Log.info("CPU model: {}", model);
  // Memory of unknown size leaves its line out.
  if (const auto memory = sablon::platform::physical_memory_bytes()) Log.info("Memory: {} MiB", *memory / 1048576);
  Log.info("Architecture: x86_64");
  if (const auto os = sablon::platform::os_description()) {
    Log.info("OS: {}", *os);
  } else {
    Log.error("{}", kOsUnknown);
    Log.info("OS: {}", "Unknown");
  }
  Log.info("CPU cores: {}", GetCpuTopology());
  log_display_adapters("/sys");
}

void log_display_adapters(const std::filesystem::path& sysfs) {
  const auto adapters = sablon::platform::display_adapter_names(sysfs);
  if (!adapters) {
    Log.error("{}", kNoAdapterList);
    return;
  }
  for (const std::string& name : *adapters) Log.info("Detected GPU: {}", name);
}

}  // namespace orlith
