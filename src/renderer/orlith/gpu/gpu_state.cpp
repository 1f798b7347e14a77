/*
 * Holds the single definitions of the GPU handles, graphics configuration and feature flags the
 * renderer shares; handles start null and flags false until device bring-up fills them.
 */
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::webgpu {

wgpu::Instance g_instance;
wgpu::AdapterInfo g_adapterInfo;
std::uint32_t g_backendType = 0;
wgpu::Device g_device;
wgpu::Queue g_queue;
wgpu::Surface g_surface;
GraphicsConfig g_graphicsConfig;
std::atomic<std::uint32_t> g_surfaceConfigures{0};

bool g_deviceLock = false;
bool g_hasCoreFeatures = false;
bool g_bcTexturesSupported = false;
bool g_astcTexturesSupported = false;
bool g_componentSwizzleSupported = false;
bool g_dualSourceBlendingSupported = false;

}  // namespace orlith::webgpu
