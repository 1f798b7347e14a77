// The shared GPU texture record every sampled, rendered-into or read-back texture is held as, and the
// converted texel data that uploads and image readers produce.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <memory>

#include "renderer/orlith/frame/range.hpp"

namespace orlith::gfx {

inline constexpr std::uint32_t kNoGxFormat = 0xFFFFFFFF;  // the bytes are already in the GPU format

struct TextureRef {
  wgpu::Texture texture;             // null when creation failed
  wgpu::TextureView view;            // what shaders sample
  wgpu::TextureView attachmentView;  // what conversion passes render into; null for sampled textures
  wgpu::Extent3D size{0, 1, 1};
  wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
  std::uint32_t mipCount = 0;
  std::uint32_t gxFormat = kNoGxFormat;
  bool hasArbitraryMips = false;  // levels are not plain reductions of the first
  bool isReplacement = false;

  TextureRef() = default;
  TextureRef(const TextureRef&) = delete;
  TextureRef& operator=(const TextureRef&) = delete;
  // The attachment view goes first, then the view, then the texture.
  ~TextureRef() {
    attachmentView = nullptr;
    view = nullptr;
    texture = nullptr;
  }
};

using TextureHandle = std::shared_ptr<TextureRef>;

// Texel data ready for upload: all levels back to back, largest first.
struct ConvertedTexture {
  wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mips = 0;
  ByteBuffer data;
  bool hasArbitraryMips = false;
};

}  // namespace orlith::gfx

namespace orlith::gfx::tex_palette_conv {

// One palette conversion run before a pass: index texture in, palette texture, converted target out.
struct ConvRequest {
  std::uint8_t variant = 0;    // 0 integer source, 1 8-bit float source, 2 4-bit float source
  TextureHandle indexTexture;  // sampled through its view
  TextureHandle target;        // written through its attachment view
  TextureHandle tlutTexture;   // one row of RGBA8 entries

  // Released in the order palette, target, index texture.
  ~ConvRequest() {
    tlutTexture.reset();
    target.reset();
    indexTexture.reset();
  }
  ConvRequest() = default;
  ConvRequest(ConvRequest&&) noexcept = default;
  ConvRequest& operator=(ConvRequest&&) noexcept = default;
};

}  // namespace orlith::gfx::tex_palette_conv
