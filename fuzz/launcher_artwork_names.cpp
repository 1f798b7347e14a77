// Any serial the artwork scan accepts as a folder name stays inside the artwork folder, and any path ranks
// 0 to 3, the same whatever the case of its file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/screens/game/artwork_scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path base("/art");
  if (launcher_artwork::valid_name(text)) {
    const std::filesystem::path inside = (base / text).lexically_normal();
    if (inside.parent_path() != base || inside.filename() != text) std::abort();
  }
  const int r = launcher_artwork::rank(text);
  if (r < 0 || r > 3) std::abort();
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (launcher_artwork::rank(upper) != r) std::abort();
  return 0;
}
