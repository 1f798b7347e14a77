// Bring-up and tear-down of the renderer's GPU: the instance, the window surface, the adapter of one
// backend, the device with its features, limits, toggles and callbacks, and the swap-chain configuration.
#pragma once

#include <dawn/native/DawnNative.h>
#include <webgpu/webgpu_cpp.h>

#include "renderer/orlith/start_config.hpp"

namespace orlith::webgpu {

// True when the device, queue, surface configuration, present pipelines and render targets exist. The window
// for the backend must exist.
bool initialize(OrlithBackend backend, bool allowCpuAdapter);
void shutdown();

wgpu::BackendType requested_backend_type(OrlithBackend backend);

}  // namespace orlith::webgpu

namespace gc_wii::dawn_abi {

// Hands Dawn's native instance options to the library as plain chained records; a custom platform object
// is refused with a run-time error.
wgpu::Instance create_instance(const wgpu::InstanceDescriptor& descriptor,
                               const dawn::native::DawnInstanceDescriptor& native);

}  // namespace gc_wii::dawn_abi
