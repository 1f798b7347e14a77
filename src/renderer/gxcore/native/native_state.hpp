// The native draw path's process-wide state shared between its units: the de-duplicating uniform channels,
// the environment switches, the bind-group-layout cache and the empty texmap, and the helpers that the
// submission of plans and of resident draws both use.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/native/draw_plan.hpp"
#include "renderer/orlith/native/native_draw.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx::gxcore {

bool needs_early_depth_emulation(const gxnative::gxcore::PipelineKey& key);

inline constexpr Module Log{"orlith::gfx::gxcore"};

inline constexpr std::uint32_t kVertexStride = 132;
inline constexpr std::uint32_t kVertexBlockBytes = sizeof(gxnative::gxcore::VertexShaderConstants);
inline constexpr std::uint32_t kPixelBlockBytes = sizeof(gxnative::gxcore::PixelShaderConstants);
inline constexpr std::uint32_t kUberPixelBlockBytes = 1344;
inline constexpr std::uint32_t kTevPixelBlockBytes = 1824;  // what the staging check reserves with TEV
inline constexpr std::uint32_t kAllSlots = 0xFF;

// The memory of the last block pushed through one de-duplicating channel.
struct UniformCache {
  Range range;
  std::uint64_t frame = 0;
  std::uint64_t reused = 0;
  std::uint64_t pushed = 0;
  std::vector<std::uint8_t> bytes;
};

enum class DedupHint : int { CompareBytes = -1, NoClaim = 0, Unchanged = 1 };

Range push_uniform_dedup(UniformCache& cache, const void* bytes, std::uint64_t length, DedupHint hint);

extern UniformCache g_vertexUniformCache;
extern UniformCache g_pixelUniformCache;
extern UniformCache g_uberPixelUniformCache;
extern UniformCache g_interpUniformCache;
extern std::uint64_t g_pushedConstantsId;

// Settings read from the environment once.
struct NativeSettings {
  std::uint64_t dump_frame = 0;
  bool keep_scissor_479 = false;
  bool uniform_dedup = true;
  bool interp_all_vertices = false;
  bool interp_vertex_log = false;
  bool batching = true;
  bool copy_scale = true;
  bool tex_verify = false;
  bool tex_upload_log = false;
  bool texrep_log_misses = false;
  std::int64_t dump_tex_address = -1;
  // Tests only: the uber mode each draw is recorded with, and whether encoding takes the uber route
  // whenever a draw carries uber data (-1: the pipeline registry's mode).
  int uber_mode = -1;
};
const NativeSettings& settings();
namespace testing {
// Replaces the settings for tests; null goes back to the environment's.
void override_settings(const NativeSettings* replacement);
}  // namespace testing

// Parses TAZEL_ORLITH_FORCE_ANISO the way the unit does at load: decimal, clamped to 1..16, 1 when unset.
std::uint16_t parse_forced_anisotropy(const char* text);
extern std::uint16_t g_forcedAnisotropy;

// The generated pipeline of a key and, when its alpha test needs early depth emulated, its depth pre-pass.
struct PipelineHandles {
  std::uint64_t pipeline = 0;
  std::uint64_t depthPipeline = 0;  // 0: none
};
template <typename Ref>
PipelineHandles generated_pipelines(const gxnative::gxcore::PipelineKey& key, std::uint32_t sample_count, Ref&& ref) {
  PipelineConfig config{};  // no padding: every byte is a field
  config.pipeline_key = key;
  config.sample_count = sample_count;
  config.variant = kVariantGenerated;
  PipelineHandles handles{ref(config), 0};
  if (needs_early_depth_emulation(key)) {
    config.variant = kVariantDepthPrepass;
    handles.depthPipeline = ref(config);
  }
  return handles;
}

// Texture bind group layouts by texture-slot mask, rebuilt when the device changes.
wgpu::BindGroupLayout texture_bind_group_layout(std::uint32_t mask);
wgpu::SamplerDescriptor sampler_descriptor(const gxnative::gxcore::PlanSampler& sampler, std::uint32_t levels);
// The texture slots a configuration's shader samples: bit n for map n; a lone map is slot 0's layout.
std::uint32_t texture_slot_mask(const gxnative::gxcore::PipelineKey& key, std::uint32_t variant);
// The vertex attribute locations a configuration's pipeline supplies: bit n for location n.
std::uint32_t vertex_input_locations(const gxnative::gxcore::PipelineKey& key, std::uint32_t variant);
// One texture slot of a bind group: the texture at `binding`, its sampler at `binding` + 1.
struct TextureEntry {
  std::uint32_t binding = 0;
  WGPUTextureView view = nullptr;
  WGPUSampler sampler = nullptr;
};
// The cached bind group's handle; the cache keeps its own references.
std::uint64_t texture_bind_group(const char* label, const wgpu::BindGroupLayout& layout, const TextureEntry* entries,
                                 std::size_t count);
// The texture of one slot with its sampler; both empty when the slot resolves to nothing.
struct BoundTexture {
  TextureHandle texture;
  wgpu::Sampler sampler;
};
BoundTexture bind_slot(const gxnative::gxcore::PlanTexture& texture, const gxnative::gxcore::PlanSampler& sampler);
enum class SampledTextures { Bound, NotGiven, Unresolved };
// The texture bind group of a generated shader: the maps its stages sample, taken from `slots`, a lone map at
// bindings 0 and 1 and several at 2n and 2n + 1, as the module and its pipeline layout declare them. NotGiven
// when `texture_mask` lacks a sampled map, Unresolved when one resolves to nothing; `*handle` is then 0.
SampledTextures bind_sampled_textures(const char* label, const gxnative::gxcore::ShaderKey& key,
                                      std::uint32_t texture_mask,
                                      const std::array<gxnative::gxcore::PlanTextureSlot, 8>& slots,
                                      const std::array<gxnative::gxcore::PlanSampler, 8>& samplers,
                                      std::uint64_t* handle);
// The level count a sampler of this texture may use: its mip chain when that may be sampled, else 1.
std::uint32_t sampler_levels(const TextureRef& texture);
// The 1x1 opaque white texture bound where a draw leaves a slot empty, made for the current device.
wgpu::TextureView empty_texmap_view();
void release_layouts_and_empty_texmap();

}  // namespace orlith::gfx::gxcore
