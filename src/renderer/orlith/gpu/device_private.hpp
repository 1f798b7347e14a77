// State of the device layer shared between device bring-up and the surface layer only.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <atomic>

namespace orlith::webgpu {

extern wgpu::Adapter g_adapter;
extern wgpu::SurfaceCapabilities g_surfaceCapabilities;
extern std::atomic<bool> g_initialized;

// Surface layer operations the bring-up uses.
bool create_surface();
wgpu::PresentMode best_present_mode(bool vsync);
void create_copy_pipeline();
void create_resample_pipeline();
void release_present_objects();

}  // namespace orlith::webgpu
