/*
 * Owns the WebGPU objects shared by GX draws and replays recorded draws into a render pass.
 * initialize creates the texture layout, the placeholders and the pipeline layout;
 * build_bind_groups then turns the bound textures into a cached group id while a draw is recorded,
 * and render resolves that id later. install_frame_entries hands these functions to the frame core
 * as pointers. The frame core's static and uniform layouts must exist before initialize runs, and
 * shutdown drops both the objects and the textures held by the GX state.
 */
#include "renderer/orlith/gx/gpu_objects.hpp"

#include <array>

#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/pipeline.hpp"
#include "renderer/orlith/gx/pipeline_state.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"

namespace orlith::gx {

wgpu::BindGroupLayout sTextureBindGroupLayout;
// Placeholders for texture maps a shader does not sample, so that one layout fits every GX
// pipeline.
wgpu::Sampler sEmptySampler;
wgpu::Texture sEmptyTexture;
wgpu::TextureView sEmptyTextureView;
wgpu::BindGroup g_emptyTextureBindGroup;
wgpu::PipelineLayout sPipelineLayout;
bool enableLodBias = true;

namespace {

// Each map takes two neighbouring bindings, the texture at 2j and its sampler at 2j + 1, so map 3
// uses 6 and 7. make_texture_layout and texture_entries must agree on this.
constexpr u32 kTextureMaps = 8;

wgpu::BindGroupLayout make_texture_layout() {
  std::array<wgpu::BindGroupLayoutEntry, 2 * kTextureMaps> entries{};
  for (u32 j = 0; j < kTextureMaps; ++j) {
    wgpu::BindGroupLayoutEntry& texture = entries[2 * j];
    texture.binding = 2 * j;
    texture.visibility = wgpu::ShaderStage::Fragment;
    texture.texture.sampleType = wgpu::TextureSampleType::Float;
    texture.texture.viewDimension = wgpu::TextureViewDimension::e2D;
    texture.texture.multisampled = false;
    wgpu::BindGroupLayoutEntry& sampler = entries[2 * j + 1];
    sampler.binding = 2 * j + 1;
    sampler.visibility = wgpu::ShaderStage::Fragment;
    sampler.sampler.type = wgpu::SamplerBindingType::Filtering;
  }
  wgpu::BindGroupLayoutDescriptor desc;
  desc.label = "GX Texture Bind Group Layout";
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return webgpu::g_device.CreateBindGroupLayout(&desc);
}

// Fills all 16 bindings, since WebGPU wants a bind group to supply every entry of its layout. A
// null info marks no map as used and gives placeholders throughout.
std::array<wgpu::BindGroupEntry, 2 * kTextureMaps> texture_entries(const ShaderInfo* info) {
  std::array<wgpu::BindGroupEntry, 2 * kTextureMaps> entries{};
  // Joins direct and indirect sampling into one bit per map: masks 0b001 and 0b100 give 0b101, so
  // maps 0 and 2 get real textures.
  const u32 used = info != nullptr ? info->sampledTextures | info->sampledIndTextures : 0;
  for (u32 j = 0; j < kTextureMaps; ++j) {
    entries[2 * j].binding = 2 * j;
    entries[2 * j + 1].binding = 2 * j + 1;
    const TextureBind& bound = g_gxState.boundTextures[j];
    // A map that is sampled but has no texture or view also falls back to the placeholders.
    if ((used & (1u << j)) != 0 && bound.texture && bound.texture->view) {
      entries[2 * j].textureView = bound.texture->view;
      const BoundTextureFlags flags{bound.texture->isReplacement, bound.texture->hasArbitraryMips};
      entries[2 * j + 1].sampler =
          gfx::sampler_ref(sampler_descriptor(bound.texObj, flags, webgpu::g_graphicsConfig.textureAnisotropy));
    } else {
      entries[2 * j].textureView = sEmptyTextureView;
      entries[2 * j + 1].sampler = sEmptySampler;
    }
  }
  return entries;
}

}  // namespace

// Replays one recorded draw. It is skipped when all faces are culled or when bind_pipeline reports
// failure, before any other pass state is touched.
void render(const DrawData& draw, const wgpu::RenderPassEncoder& pass) {
  if (draw.cullMode == kCullAll || !gfx::bind_pipeline(draw.pipeline, pass)) return;
  const u32 offset = draw.uniformRange.offset;
  // The uniform group is shared by the draws, and the dynamic offset selects this draw's block.
  // Groups 1 and 2 match the layout order in initialize; group 0 is not set here.
  pass.SetBindGroup(1, gfx::g_uniformBindGroup, 1, &offset);
  // Id 0 is what build_bind_groups returns for a shader that samples nothing.
  pass.SetBindGroup(2,
                    draw.textureBindGroup != 0 ? gfx::find_bind_group(draw.textureBindGroup) : g_emptyTextureBindGroup);
  pass.SetIndexBuffer(gfx::g_indexBuffer, wgpu::IndexFormat::Uint16, draw.idxRange.offset, draw.idxRange.size);
  if (draw.dstAlpha != kDstAlphaOff) {
    // Passes the destination alpha as the blend constant, scaled from 0-255 to 0-1: 51 becomes
    // 0.2.
    const wgpu::Color constant{0, 0, 0, static_cast<f64>(draw.dstAlpha) / 255.0};
    pass.SetBlendConstant(&constant);
  }
  if (draw.indexCount != 0) {
    // The first index is 0 because the index buffer was bound at this draw's own offset.
    pass.DrawIndexed(draw.indexCount, draw.instanceCount, 0, 0, 0);
  } else {
    pass.Draw(draw.vertexCount, draw.instanceCount, 0, 0);
  }
}

namespace {

gfx::GxFrameState frame_state() {
  const GXState& s = g_gxState;
  return {s.clearColor, s.clearDepth, s.projectionType == 1};
}

webgpu::Viewport current_viewport() { return g_gxState.logicalViewport; }
gfx::ClipRect current_scissor() { return g_gxState.logicalScissor; }

void clear_array_ranges() {
  // Empties just the cached range and leaves the rest of each array's state alone.
  for (auto& array : g_gxState.arrays) array.cachedRange = {};
}

wgpu::BindGroup empty_texture_bind_group() { return g_emptyTextureBindGroup; }

std::array<u32, 2> vi_fb_size() {
  const vi::FrameBufferSize size = vi::configured_fb_size();
  return {size.width, size.height};
}

}  // namespace

// The steps build on each other: the empty group needs the layout, sampler and view, and the
// pipeline layout needs the texture layout.
void initialize() {
  sTextureBindGroupLayout = make_texture_layout();
  wgpu::SamplerDescriptor empty_sampler;
  empty_sampler.label = "Empty sampler";
  empty_sampler.lodMaxClamp = 32;
  empty_sampler.maxAnisotropy = 1;
  sEmptySampler = gfx::sampler_ref(empty_sampler);
  wgpu::TextureDescriptor texture;
  texture.label = "Empty texture";
  // Nothing is uploaded to this single texel; WebGPU makes unwritten textures read as zero.
  texture.size = {1, 1, 1};
  texture.format = wgpu::TextureFormat::RGBA8Unorm;
  texture.usage = wgpu::TextureUsage::TextureBinding;
  sEmptyTexture = webgpu::g_device.CreateTexture(&texture);
  sEmptyTextureView = sEmptyTexture ? sEmptyTexture.CreateView() : nullptr;
  // Null selects the placeholders for every map, so they must have been created by now.
  const auto entries = texture_entries(nullptr);
  wgpu::BindGroupDescriptor group;
  group.label = "GX Empty Texture Bind Group";
  group.layout = sTextureBindGroupLayout;
  group.entryCount = entries.size();
  group.entries = entries.data();
  g_emptyTextureBindGroup = webgpu::g_device.CreateBindGroup(&group);
  // The position in this array is the bind group number used in shaders and in render: 0 static, 1
  // uniform, 2 textures.
  const wgpu::BindGroupLayout layouts[] = {gfx::g_staticBindGroupLayout, gfx::g_uniformBindGroupLayout,
                                           sTextureBindGroupLayout};
  wgpu::PipelineLayoutDescriptor pipeline;
  pipeline.label = "GX Pipeline Layout";
  pipeline.bindGroupLayoutCount = std::size(layouts);
  pipeline.bindGroupLayouts = layouts;
  sPipelineLayout = webgpu::g_device.CreatePipelineLayout(&pipeline);
}

void shutdown() {
  sPipelineLayout = nullptr;
  g_emptyTextureBindGroup = nullptr;
  sEmptyTextureView = nullptr;
  sEmptyTexture = nullptr;
  sEmptySampler = nullptr;
  sTextureBindGroupLayout = nullptr;
  // Bound textures hold references of their own, so clearing the caches alone would keep them
  // alive past shutdown.
  for (TextureBind& bound : g_gxState.boundTextures) bound.texture.reset();
  release_texture_caches();
  g_gxState.texObjs.fill(GXTexObj_{});
  g_gxState.tlutObjs.fill(GXTlutObj_{});
  g_gxState.tmemTluts.fill(GXTlutObj_{});
  clear_copy_texture_cache();
  // A chunk that failed mid-batch must not reach the next session.
  fifo::discard_batch();
}

// Returns the cache id of the group for the currently bound textures, or 0 if the shader samples
// none, in which case render binds the empty group.
u64 build_bind_groups(const ShaderInfo& info) {
  if ((info.sampledTextures | info.sampledIndTextures) == 0) return 0;
  // Has to outlive the bind_group_ref call, because it holds the references behind the raw handles
  // below.
  const auto entries = texture_entries(&info);
  // The cache takes the plain descriptor: the same handles, without references of their own.
  std::array<WGPUBindGroupEntry, 2 * kTextureMaps> plain{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Starts from the library's defaults, since each entry sets either a view or a sampler and
    // leaves the other null.
    plain[i] = WGPU_BIND_GROUP_ENTRY_INIT;
    plain[i].binding = entries[i].binding;
    plain[i].textureView = entries[i].textureView.Get();
    plain[i].sampler = entries[i].sampler.Get();
  }
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  // WGPU_STRLEN tells the library that the label ends at its null character.
  desc.label = {"GX Texture Bind Group", WGPU_STRLEN};
  desc.layout = sTextureBindGroupLayout.Get();
  desc.entryCount = plain.size();
  desc.entries = plain.data();
  return gfx::bind_group_ref(desc);
}

// Gives the frame core its way into the GX code. The stored pointers refer to plain functions, so
// they stay valid after shutdown, but render still needs the objects made by initialize.
void install_frame_entries(gfx::Neighbours& n) {
  n.gx_initialize = &initialize;
  n.gx_create_pipeline = &create_stored_pipeline;
  n.gx_stored_config_usable = &stored_pipeline_config_usable;
  n.gx_shutdown = &shutdown;
  n.gx_render = &render;
  n.gx_frame_state = &frame_state;
  n.gx_map_logical_viewport = &map_logical_viewport;
  n.gx_map_logical_scissor = &map_logical_scissor;
  n.gx_current_viewport = &current_viewport;
  n.gx_current_scissor = &current_scissor;
  n.gx_clear_array_ranges = &clear_array_ranges;
  n.gx_empty_texture_bind_group = &empty_texture_bind_group;
  n.gx_fifo_drain = &fifo::drain;
  n.vi_configured_fb_size = &vi_fb_size;
}

}  // namespace orlith::gx
