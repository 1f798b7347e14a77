// GPU images read back to the CPU as RGBA8 rows, top row first: a blocking read of one texture, and the
// frame-buffer readback that copies the presented image after a submission and keeps it until taken.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <vector>

#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx {

// Empty on any failure, and on the render worker (which would wait for itself).
std::vector<std::uint8_t> read_texture_rgba8(const wgpu::Texture& texture, wgpu::Extent3D size,
                                             wgpu::TextureFormat format);
std::vector<std::uint8_t> read_texture_rgba8(const TextureHandle& texture);
// Drops the buffer that blocking reads reuse and prints how it was used; at GPU shutdown, before the
// device goes.
void release_readback_pool();

}  // namespace orlith::gfx

namespace orlith::gfx::efb_readback {

void request();
// Arms a readback of the next presented surface image when the surface allows copies from it.
bool request_surface();
void after_submit();
void after_surface_submit(const wgpu::Texture& texture);
// The last completed readback; the pixels stay valid until the next successful take.
bool take(const std::uint8_t** pixels, std::uint32_t* width, std::uint32_t* height);

}  // namespace orlith::gfx::efb_readback

extern "C" {
void orlith_request_framebuffer_readback();
bool orlith_take_framebuffer_readback(const std::uint8_t** pixels, std::uint32_t* width, std::uint32_t* height);
void orlith_pump_framebuffer_readback();
}
