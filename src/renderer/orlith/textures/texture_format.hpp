// The GPU texture formats the renderer knows: block size and bytes per block, and the byte sizes of mip
// chains built on them.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace orlith::gfx {

struct TextureFormatInfo {
  std::uint8_t blockWidth;
  std::uint8_t blockHeight;
  std::uint8_t blockSize;
  bool compressed;
};

// Ends the process for a format outside the table ("unimplemented texture format {}").
TextureFormatInfo format_info(wgpu::TextureFormat format);
// The bytes of mips levels, largest first, each rounded up to whole blocks; 0 for no levels, and the
// largest u64 when the sum does not fit in one.
std::uint64_t calc_texture_size(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                                std::uint32_t mips);
bool is_block_aligned(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height);

}  // namespace orlith::gfx
