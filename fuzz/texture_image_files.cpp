// Replacement texture files are outside input: any bytes must give a texture or nothing, never a crash,
// an overread or an oversized allocation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/texture_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orlith::g_config.logLevel = static_cast<OrlithLogLevel>(5);  // silence the readers' error lines
  const std::span<const std::uint8_t> bytes{data, size};
  if (const auto png = orlith::gfx::png::load_png_bytes(bytes)) {
    if (png->data.size() != static_cast<std::size_t>(png->width) * png->height * 4) __builtin_trap();
  }
  if (const auto dds = orlith::gfx::dds::parse_dds_bytes({data, size})) {
    if (dds->data.size() != orlith::gfx::calc_texture_size(dds->format, dds->width, dds->height, dds->mips)) {
      __builtin_trap();
    }
  }
  return 0;
}
