// The process-global GPU objects every renderer unit reaches directly: instance, device, queue, surface,
// the graphics configuration and the device's feature flags. Written on the main thread during start-up,
// tear-down and while the render worker is parked; read without locks elsewhere.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <atomic>
#include <cstdint>

namespace orlith::webgpu {

struct GraphicsConfig {
  // Each configure copies this record and puts the device into the copy.
  wgpu::SurfaceConfiguration surfaceConfiguration{
      .device = nullptr,
      .format = wgpu::TextureFormat::Undefined,
      .usage = wgpu::TextureUsage::RenderAttachment,
      .width = 0,
      .height = 0,
  };
  wgpu::TextureFormat depthFormat = wgpu::TextureFormat::Depth32Float;
  std::uint32_t msaaSamples = 0;
  std::uint16_t textureAnisotropy = 0;
};

extern wgpu::Instance g_instance;
extern wgpu::AdapterInfo g_adapterInfo;
extern std::uint32_t g_backendType;  // a wgpu::BackendType value
extern wgpu::Device g_device;
extern wgpu::Queue g_queue;
extern wgpu::Surface g_surface;
extern GraphicsConfig g_graphicsConfig;
extern std::atomic<std::uint32_t> g_surfaceConfigures;

extern bool g_deviceLock;  // created with implicit device synchronization: pipelines may compile on threads
extern bool g_hasCoreFeatures;
extern bool g_bcTexturesSupported;
extern bool g_astcTexturesSupported;
extern bool g_componentSwizzleSupported;
extern bool g_dualSourceBlendingSupported;
// The texture units know the swizzle flag by this name; it is the same variable.
inline bool& g_textureComponentSwizzleSupported = g_componentSwizzleSupported;

// True from the end of a successful initialize until the start of shutdown.
bool is_initialized();

}  // namespace orlith::webgpu
