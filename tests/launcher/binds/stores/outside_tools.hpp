// The outside programs the binding-file tests read files back with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.hpp"

namespace sablon::testing {

// Standard output of a program run with an argument vector; a failing run fails the test.
inline std::string tool(const std::string& program, const std::vector<std::string>& args) {
  std::error_code error;
  const auto result = platform::run_process(program, args, {}, error);
  EXPECT_TRUE(result && result->status == 0) << program << ": " << (result ? result->err : error.message());
  return result ? result->out : "";
}

inline std::string sha256(const std::string& path) { return tool("/usr/bin/sha256sum", {path}); }

// What Python's INI reader prints for `expression` over the file, as a RawConfigParser named c.
inline std::string python_ini(const std::string& path, const std::string& expression) {
  return tool("/usr/bin/python3", {"-c",
                                   "import configparser,sys\n"
                                   "c=configparser.RawConfigParser()\n"
                                   "c.read(sys.argv[1])\n"
                                   "print(" +
                                       expression + ")",
                                   path});
}

}  // namespace sablon::testing
