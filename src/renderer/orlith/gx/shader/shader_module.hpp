// The WGSL program of a GX draw: one module per shader key, with the vertex stage pulling its vertices
// from raw storage buffers and the fragment stage evaluating the TEV in floating point.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <stdexcept>
#include <string>

#include "renderer/orlith/gx/pipeline_config.hpp"

namespace orlith::gx {

// A key holding a value the hardware reserves (a guest can program one): no program is made, and the
// caller fails the session instead of the process.
class ShaderKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The complete WGSL text. Pure: compile threads call it. Throws ShaderKeyError.
std::string build_shader_source(const ShaderConfig& config);

// Creates the module on the renderer's device, labelled by the key's hash. Throws ShaderKeyError.
wgpu::ShaderModule build_shader(const ShaderConfig& config);

}  // namespace orlith::gx
