// Reads arbitrary bytes as config.ini's [KeyMap]: every pair is one line's key and value, neither
// holding a line break nor blanks at its ends, and a value cut at a comment keeps no blank before it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/binds/keymap.hpp"

namespace {

bool blank_edge(std::string_view s) {
  return !s.empty() && (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  launcher_binds::read_keymap(text, [](std::string_view key, std::string_view value) {
    if (key.find('\n') != std::string_view::npos || value.find('\n') != std::string_view::npos) std::abort();
    if (blank_edge(key) || blank_edge(value) || value.find(" #") != std::string_view::npos ||
        value.find("\t#") != std::string_view::npos)
      std::abort();
  });
  return 0;
}
