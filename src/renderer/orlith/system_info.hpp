// A short description of the host machine written to the log at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace orlith {

void log_system_information();
// One "Detected GPU" line per display controller the kernel lists below the sysfs folder.
void log_display_adapters(const std::filesystem::path& sysfs);
std::string GetCpuTopology();

}  // namespace orlith
