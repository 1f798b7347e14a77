// Compiles WGSL on the shared null-backend device and reports every error message.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <string>
#include <vector>

#include "support/null_device.hpp"

namespace sablon::test {

// Hands WGSL text to the device and gathers what it objects to from two places: the module's
// compilation messages and the errors the device itself collected. The readiness check comes
// first, since dual-source modules need a feature the device may lack.
inline bool wgsl_compiler_ready() {
  NullDevice& gpu = null_device();
  return gpu.ready() && gpu.device().HasFeature(wgpu::FeatureName::DualSourceBlending);
}

// The error messages of compiling `source`; empty when it compiled cleanly.
inline std::vector<std::string> wgsl_errors(const std::string& source) {
  NullDevice& gpu = null_device();
  wgpu::ShaderSourceWGSL wgsl;
  wgsl.code = {source.data(), source.size()};
  wgpu::ShaderModuleDescriptor desc;
  desc.nextInChain = &wgsl;
  const wgpu::ShaderModule module = gpu.device().CreateShaderModule(&desc);
  std::vector<std::string> found;
  // The callback runs only inside this wait, which has no time limit, so `found` is still alive
  // when the lambda writes to it through its reference.
  gpu.instance().WaitAny(
      module.GetCompilationInfo(wgpu::CallbackMode::WaitAnyOnly,
                                [&](wgpu::CompilationInfoRequestStatus, const wgpu::CompilationInfo* info) {
                                  for (size_t i = 0; info != nullptr && i < info->messageCount; ++i) {
                                    const auto& m = info->messages[i];
                                    // Warnings and notes are dropped, so they do not count as a
                                    // failed compile.
                                    if (m.type == wgpu::CompilationMessageType::Error) {
                                      found.emplace_back(m.message.data, m.message.length);
                                    }
                                  }
                                }),
      UINT64_MAX);
  for (std::string& e : gpu.take_errors()) found.push_back(std::move(e));
  return found;
}

}  // namespace sablon::test
