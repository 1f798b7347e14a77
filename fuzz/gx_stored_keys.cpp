// Pipeline keys as the persistent pipeline cache hands them back, damaged in any way: the loader's check
// must refuse every key that the shader information builder or the WGSL generator would overrun or abort
// on, so that a key it lets through always yields a program (or the guest-value refusal) and nothing else,
// and a fixed-function state.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "renderer/orlith/gx/pipeline.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"
#include "renderer/orlith/gx/pipeline_state.hpp"
#include "renderer/orlith/gx/shader/shader_module.hpp"
#include "renderer/orlith/gx/shader_info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Short inputs fill the front of a valid key, so that single damaged fields are reached quickly.
  orlith::gx::PipelineConfig config = orlith::gx::default_pipeline_config();
  config.version = orlith::gx::kPipelineConfigVersion;
  if (size != 0) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&config) + sizeof config.version, data,
                std::min(size, sizeof config - sizeof config.version));
  }
  if (!orlith::gx::stored_pipeline_config_usable(&config)) return 0;
  (void)orlith::gx::build_shader_info(config.shaderConfig, 256);
  // The fixed-function half: every stored value, depth bias floats included, must convert soundly.
  (void)orlith::gx::depth_state(config, true);
  (void)orlith::gx::blend_state(config);
  (void)orlith::gx::cull_mode(config.cullMode);
  try {
    (void)orlith::gx::build_shader_source(config.shaderConfig);
  } catch (const orlith::gx::ShaderKeyError&) {
  }
  return 0;
}
