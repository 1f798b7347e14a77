// Any bytes given to the DOL reader are refused with a sentence or accepted, and an accepted program's
// pages and bytes can be taken without reading outside the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "translator/dol_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto dol = sablon::translator::read_dol(std::span<const std::uint8_t>(data, size), error);
  if (!dol) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::size_t pages = 0;
  for (const u32 page : dol->code_pages()) {
    const auto bytes = dol->loaded_bytes(page, 0x1000);
    if (bytes.size() != 0x1000) __builtin_trap();
    if (++pages == 64) break;
  }
  return 0;
}
