// EFB copies whose format changes the texel values (intensity, fewer bits, one channel, a channel pair,
// depth bytes) are drawn by a conversion pass that samples the EFB and writes what the copy format
// holds, as RGBA8, into the copy's texture; copies in other formats that change size go through a
// scaled blit. The pipelines are built once at start.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

#include "renderer/orlith/frame/neighbours.hpp"

namespace orlith::gfx::tex_copy_conv {

using ConvRequest = CopyConversion;

void initialize();
void shutdown();
// False for every format before initialize and after shutdown.
bool needs_conversion(std::uint32_t format);
// The format must have a pipeline (ask needs_conversion first).
void run(const wgpu::CommandEncoder& encoder, const ConvRequest& request);
void blit(const wgpu::CommandEncoder& encoder, const ConvRequest& request);

}  // namespace orlith::gfx::tex_copy_conv
