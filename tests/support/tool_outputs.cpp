/*
 * Maps each input text to one file under SABLON_TOOL_OUTPUTS, which the Linux branch writes after
 * running the tool and the Windows branch only reads.
 */
#include "tool_outputs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/fnv1a.hpp"
#include "platform/file.hpp"

namespace sablon::testing {

namespace {

// The name is a hash of the whole input, so a changed option or source looks for a different file.
std::filesystem::path kept_output(std::string_view input) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(fnv1a64(input)));
  return std::filesystem::path(SABLON_TOOL_OUTPUTS) / name;
}

}  // namespace

std::optional<std::vector<u8>> tool_output(std::string_view input,
                                           const std::function<std::optional<std::vector<u8>>()>& make) {
  const auto kept = kept_output(input);
  std::error_code error;
#ifdef _WIN32
  (void)make;
  auto output = platform::read_file(kept, error);
  if (!output) {
    ADD_FAILURE() << "no Linux tool output is kept at " << kept.string()
                  << "; run the Linux tests (scripts/test release) first";
  }
  return output;
#else
  auto output = make();
  if (output) {
    std::filesystem::create_directories(kept.parent_path(), error);
    // A failed write fails the test, but the caller still gets the output just made.
    EXPECT_TRUE(platform::durable_replace(kept, *output, error)) << kept << ": " << error.message();
  }
  return output;
#endif
}

}  // namespace sablon::testing
