// Outside tools used as independent judges of what the devices wrote: each runs a command line and
// returns its exit status and standard output. A missing tool fails the test that needs it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "platform/process.hpp"

namespace sablon::ios::testing {

struct ToolRun {
  int status = -1;
  std::string output;
};

// The command line runs under the shell, so pipes and redirections work; standard error joins the output.
inline ToolRun run_tool(const std::string& command) {
  ToolRun run;
  std::error_code error;
  const auto result = platform::run_process("/bin/sh", {"-c", command + " 2>&1"}, {}, error);
  if (!result) {
    run.output = "could not run the shell: " + error.message();
    return run;
  }
  run.status = result->status;
  run.output = result->out;
  return run;
}

inline std::vector<u8> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, std::span<const u8> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace sablon::ios::testing
