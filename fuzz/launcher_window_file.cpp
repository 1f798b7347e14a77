// Any bytes as launcher-window.ini give the default size or two dimensions in range, and a size written
// back reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/run/window_size.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablon::launcher;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const WindowSize got = window_size_parse(text);
  const bool is_default = got.width == kDefaultWindowSize.width && got.height == kDefaultWindowSize.height;
  const auto in_range = [](int v) { return v >= 200 && v <= 16384; };
  if (!is_default && (!in_range(got.width) || !in_range(got.height))) std::abort();
  const std::string written = window_size_text(got);
  const WindowSize back = window_size_parse(written);
  if (back.width != got.width || back.height != got.height) std::abort();
  const std::string line(text);
  const int dimension = window_dimension(line.c_str());
  if (dimension != 0 && !in_range(dimension)) std::abort();
  return 0;
}
