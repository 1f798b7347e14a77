// A render target or present source: a texture with its view, size, format and (optional) sampler.
#pragma once

#include <webgpu/webgpu_cpp.h>

namespace orlith::webgpu {

struct TextureWithSampler {
  wgpu::Texture texture;
  wgpu::TextureView view;
  wgpu::Extent3D size{0, 1, 1};
  wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
  wgpu::Sampler sampler;
};

}  // namespace orlith::webgpu
