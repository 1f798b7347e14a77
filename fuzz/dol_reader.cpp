// Any bytes given to the DOL reader are refused with a sentence or accepted, and an accepted program's
// pages and bytes can be taken without reading outside the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "machine/dol/dol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::span<const std::uint8_t> file(data, size);
  const auto dol = sablon::machine::parse_dol(file, sablon::machine::kWiiDolMemory, error);
  if (!dol) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::size_t pages = 0;
  for (const u32 page : dol->code_pages()) {
    const auto bytes = dol->loaded_bytes(file, page, 0x1000);
    if (bytes.size() != 0x1000) __builtin_trap();
    if (++pages == 64) break;
  }
  return 0;
}
