// The hooks through which the GX command decoder calls back into the library while it decodes guest FIFO
// bytes: retail draws, BP writes, guest memory observation, and identities of guest textures and vertex
// arrays. The library interface defines them; each is inert (0 or empty) unless a session runs the retail
// path.
#pragma once

#include <cstdint>

#include "renderer/orlith/textures/texture_ref.hpp"

struct GXTexObj_;
struct GXTlutObj_;

// Counts one retail draw and advances the EFB generation.
void morvik_orlith_retail_draw();
// Mirrors a BP register write; 1 when the library handled the register (PE finish and token, copy execute).
std::uint8_t morvik_orlith_retail_bp(std::uint32_t reg, std::uint32_t value);
// Called before the decoder reads guest memory for a texture.
void morvik_orlith_retail_observe(const void* host, std::uint32_t length);
// The identity of a vertex array: id in the high half, version in the low half; 0 when inert.
std::uint64_t morvik_orlith_retail_array(const void* host, std::uint32_t length);
// The identity of a guest texture; 1 with an identity written to id and version.
std::uint8_t morvik_orlith_retail_texture(const void* host, std::uint32_t length, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t format, std::uint32_t mipLevels,
                                          std::uint32_t* id, std::uint32_t* version);
// A retained EFB copy that lives on the GPU at that guest range, or empty.
orlith::gfx::TextureHandle morvik_orlith_retail_owned(const void* host, std::uint32_t length, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t format,
                                                      std::uint32_t mipLevels);
// Always empty: palette textures are never retained copies.
orlith::gfx::TextureHandle morvik_orlith_retail_owned_ci8(const GXTexObj_* texture, const GXTlutObj_* tlut);
