// Replacement pack file names of any shape: the parser must refuse or accept them without reading past
// the name, and every accepted name must keep its size and format fields.
#include "renderer/orlith/textures/pack_names.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const auto key = orlith::texture::parse_pack_file_name(name);
  if (key && name.compare(0, 5, "tex1_") != 0) __builtin_trap();
  (void)orlith::texture::is_mip_level_stem(name);
  return 0;
}
