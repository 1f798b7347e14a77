// Native pipeline rows of the pipeline cache are outside input: a stored configuration that the load check
// accepts must be one the shader generator can specialise without reading outside its tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "renderer/gxcore/pipelines/stored_config_check.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orlith::gfx::gxcore::PipelineConfig config;
  if (size < sizeof config) return 0;
  std::memcpy(&config, data, sizeof config);
  if (!orlith::gfx::native_config_in_range(config)) return 0;
  const std::string wgsl = gxnative::gxcore::generate_wgsl(config.pipeline_key.shader);
  if (wgsl.find("fs_main") == std::string::npos) __builtin_trap();
  return 0;
}
