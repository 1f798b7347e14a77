// The outside programs the binding-file tests read files back with. Each run is kept by the file's bytes
// and what is asked of them, so that a build that cannot start the programs (Windows, under Wine) reads
// what the Linux build's run of the same test made; a file written otherwise there finds no kept run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../ios/tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {

namespace outside_tools {

inline std::vector<u8> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Standard output of `command` over the file, which it reads as `file`; a failing run fails the test.
inline std::string over_file(const std::string& command, const std::string& path,
                             const std::vector<ios::testing::ToolFile>& more = {}) {
  std::vector<ios::testing::ToolFile> inputs = more;
  inputs.push_back({"file", bytes_of(read_text(path))});
  const auto run = ios::testing::run_kept_tool(command, inputs);
  EXPECT_EQ(run.status, 0) << command << ": " << run.output;
  return run.output;
}

}  // namespace outside_tools

inline std::string sha256(const std::string& path) { return outside_tools::over_file("sha256sum file", path); }

// What Python's INI reader prints for `expression` over the file, as a RawConfigParser named c.
inline std::string python_ini(const std::string& path, const std::string& expression) {
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.RawConfigParser()\n"
      "c.read(sys.argv[1])\n"
      "print(" +
      expression + ")\n";
  return outside_tools::over_file("python3 read.py file", path, {{"read.py", outside_tools::bytes_of(script)}});
}

}  // namespace sablon::testing
