// Any text given as game.ini is refused with one sentence naming the file or read into a package that
// names its profile one way only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launch/package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string sentence;
  const auto package = sablon::launch::parse_title_package(text, "/package/game.ini", "/package", sentence);
  if (!package) {
    if (!sentence.starts_with("The title package /package/game.ini") || !sentence.ends_with(".")) __builtin_trap();
    return 0;
  }
  if (package->nand.has_value() == package->import_wad || package->name.empty() || package->ios != 37) __builtin_trap();
  return 0;
}
