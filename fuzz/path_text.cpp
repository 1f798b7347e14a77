// Feeds path text to the conversions and the Windows name rules: valid UTF-8 must come back from a path
// unchanged, and a refusal is one sentence.
#include "platform/path_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto problem = sablon::platform::windows_path_text_problem(text)) {
    if (problem->empty() || problem->back() != '.') std::abort();
  }
  if (sablon::is_valid_utf8(text) && text.find('\0') == std::string_view::npos) {
    if (sablon::platform::path_to_utf8(sablon::platform::path_from_utf8(text)) != text) std::abort();
  }
  return 0;
}
