// A short description of the host machine written to the log at start-up.
#pragma once

#include <string>

namespace orlith {

void log_system_information();
std::string GetCpuTopology();

}  // namespace orlith
