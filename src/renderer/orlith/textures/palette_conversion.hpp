// Palette textures whose indices live only on the GPU (an EFB copy sampled as colour-indexed) are
// resolved by a conversion pass: each index is read from the index texture, looked up in the palette
// row and written as RGBA8 into the target that draws then sample.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx::tex_palette_conv {

inline constexpr std::uint8_t kDirect = 0;
inline constexpr std::uint8_t kFromFloat8 = 1;
inline constexpr std::uint8_t kFromFloat4 = 2;

void initialize();
void shutdown();
// An unknown variant ends the process.
void run(const wgpu::CommandEncoder& encoder, const ConvRequest& request);

}  // namespace orlith::gfx::tex_palette_conv
