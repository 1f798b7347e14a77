// A short description of the host machine written to the log at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace orlith {

void log_system_information();
// One "Detected GPU" line per display controller the kernel lists below the sysfs folder.
void log_display_adapters(const std::filesystem::path& sysfs);
// "16 cores (8 performance, 8 efficiency), 24 threads", or "8 cores, 16 threads" when all cores are alike.
std::string GetCpuTopology(const std::filesystem::path& sysfs = "/sys");

}  // namespace orlith
