// Render pipelines of the GX path: one per pipeline key, built on a compile thread or inline from the
// key's generated program and fixed-function state.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <span>
#include <string_view>

#include "renderer/orlith/gx/pipeline_config.hpp"

namespace orlith::gx {

// Builds the key's program and pipeline. A key whose program is refused gives an empty pipeline (its
// draws are skipped) and the refusal is logged.
wgpu::RenderPipeline create_pipeline(const PipelineConfig& config);

wgpu::RenderPipeline build_pipeline(const PipelineConfig& config, std::span<const wgpu::VertexBufferLayout> buffers,
                                    const wgpu::ShaderModule& module, std::string_view label);

// pipeline_ref of a GX key throws ShaderKeyError (a std::runtime_error) for a key whose program is
// refused, the first time it meets it, so that the decoder fails the session.

// A key read back from the persistent pipeline cache: compiled only when every value lies within what
// the builders take, else an empty pipeline.
wgpu::RenderPipeline create_stored_pipeline(const void* config);
// Whether a stored key may be compiled at all; the cache loader skips a row for which it is false.
bool stored_pipeline_config_usable(const void* config);

}  // namespace orlith::gx
