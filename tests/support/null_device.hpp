// A WebGPU device on Dawn's null backend: it validates every descriptor and shader but draws nothing, so
// tests of what the renderer creates need no display. Installed as the renderer's device while it lives.
#pragma once

#include <gtest/gtest.h>
#include <webgpu/webgpu_cpp.h>

#include <string>
#include <vector>

#include "renderer/orlith/gpu/gpu_state.hpp"

namespace sablon::test {

class NullDevice {
 public:
  NullDevice() {
    static const wgpu::InstanceFeatureName kFeatures[] = {wgpu::InstanceFeatureName::TimedWaitAny};
    wgpu::InstanceDescriptor instance_desc;
    instance_desc.requiredFeatureCount = 1;
    instance_desc.requiredFeatures = kFeatures;
    instance_ = wgpu::CreateInstance(&instance_desc);
    wgpu::RequestAdapterOptions options;
    options.backendType = wgpu::BackendType::Null;
    wgpu::Adapter adapter;
    instance_.WaitAny(instance_.RequestAdapter(&options, wgpu::CallbackMode::WaitAnyOnly,
                                               [&](wgpu::RequestAdapterStatus, wgpu::Adapter a, wgpu::StringView) {
                                                 adapter = std::move(a);
                                               }),
                      UINT64_MAX);
    wgpu::DeviceDescriptor device_desc;
    // Dual-source blending where the adapter offers it, so that modules declaring it validate too.
    static const wgpu::FeatureName kDualSource[] = {wgpu::FeatureName::DualSourceBlending};
    if (adapter && adapter.HasFeature(wgpu::FeatureName::DualSourceBlending)) {
      device_desc.requiredFeatureCount = 1;
      device_desc.requiredFeatures = kDualSource;
    }
    device_desc.SetUncapturedErrorCallback(
        [](const wgpu::Device&, wgpu::ErrorType, wgpu::StringView message, std::vector<std::string>* errors) {
          errors->emplace_back(message.data, message.length);
        },
        &errors_);
    if (adapter) {
      instance_.WaitAny(adapter.RequestDevice(&device_desc, wgpu::CallbackMode::WaitAnyOnly,
                                              [&](wgpu::RequestDeviceStatus, wgpu::Device d, wgpu::StringView) {
                                                device_ = std::move(d);
                                              }),
                        UINT64_MAX);
    }
    orlith::webgpu::g_device = device_;
    orlith::webgpu::g_graphicsConfig.surfaceConfiguration.format = wgpu::TextureFormat::BGRA8Unorm;
  }
  ~NullDevice() {
    orlith::webgpu::g_device = nullptr;
    device_ = nullptr;
  }
  NullDevice(const NullDevice&) = delete;
  NullDevice& operator=(const NullDevice&) = delete;

  bool ready() const { return static_cast<bool>(device_); }
  const wgpu::Device& device() const { return device_; }
  const wgpu::Instance& instance() const { return instance_; }
  // Validation errors reported since the last call.
  std::vector<std::string> take_errors() {
    instance_.ProcessEvents();
    return std::exchange(errors_, {});
  }

 private:
  wgpu::Instance instance_;
  wgpu::Device device_;
  std::vector<std::string> errors_;
};

// One device for the whole test program: the renderer's bind-group and sampler caches are process-wide
// and would hand a later device objects of an earlier one.
inline NullDevice& null_device() {
  static NullDevice device;
  return device;
}

}  // namespace sablon::test
