/*
 * Builds the texture bind groups of native draws: layouts cached by slot mask, a white texture for
 * slots without a map, and groups of texture and sampler pairs. bind_sampled_textures ties these
 * together by resolving the maps a shader samples, picking the matching layout and handing back a
 * group handle. Map i sits at binding 2i and its sampler at 2i + 1, except that a lone map moves
 * to 0 and 1. The layout cache and the white texture have a mutex each and are tied to the device
 * that made them.
 */
#include <absl/container/flat_hash_map.h>

#include <bit>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx::gxcore {

namespace {

constexpr std::uint32_t kWhiteTexel = 0xFFFFFFFF;

std::mutex g_texBindLayoutMutex;
absl::flat_hash_map<std::uint32_t, wgpu::BindGroupLayout> g_texBindLayoutCache;
wgpu::Device g_texBindLayoutOwner;

std::mutex g_emptyTexmapMutex;
wgpu::Texture g_emptyTexmapTexture;
wgpu::TextureView g_emptyTexmapView;
wgpu::Device g_emptyTexmapOwner;

}  // namespace

// Bit i of the mask adds two entries, so mask 0b101 yields bindings 0, 1, 4 and 5. The lock is
// held through creation so that two threads asking for one mask share a single layout.
wgpu::BindGroupLayout texture_bind_group_layout(std::uint32_t mask) {
  std::lock_guard lock{g_texBindLayoutMutex};
  // A layout is valid only on the device that created it, so a changed device empties the cache
  // before the lookup.
  if (g_texBindLayoutOwner.Get() != webgpu::g_device.Get()) {
    g_texBindLayoutCache.clear();
    g_texBindLayoutOwner = webgpu::g_device;
  }
  if (const auto it = g_texBindLayoutCache.find(mask); it != g_texBindLayoutCache.end()) return it->second;
  std::array<wgpu::BindGroupLayoutEntry, 16> entries{};
  std::size_t count = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    wgpu::BindGroupLayoutEntry& texture = entries[count++];
    texture.binding = 2 * i;
    texture.visibility = wgpu::ShaderStage::Fragment;
    texture.texture.sampleType = wgpu::TextureSampleType::Float;
    texture.texture.viewDimension = wgpu::TextureViewDimension::e2D;
    texture.texture.multisampled = false;
    wgpu::BindGroupLayoutEntry& sampler = entries[count++];
    sampler.binding = 2 * i + 1;
    sampler.visibility = wgpu::ShaderStage::Fragment;
    sampler.sampler.type = wgpu::SamplerBindingType::Filtering;
  }
  wgpu::BindGroupLayoutDescriptor desc;
  desc.label = "GXCore Texture Bind Group Layout";
  desc.entryCount = count;
  desc.entries = entries.data();
  wgpu::BindGroupLayout layout = webgpu::g_device.CreateBindGroupLayout(&desc);
  g_texBindLayoutCache.emplace(mask, layout);
  return layout;
}

// Created on first use and again after a device change; the texel is written only then, and later
// calls return the same view.
wgpu::TextureView empty_texmap_view() {
  std::lock_guard lock{g_emptyTexmapMutex};
  if (g_emptyTexmapOwner.Get() != webgpu::g_device.Get() || g_emptyTexmapView == nullptr) {
    wgpu::TextureDescriptor desc;
    desc.label = "GXCore ubershader empty texmap";
    desc.size = {1, 1, 1};
    desc.format = wgpu::TextureFormat::RGBA8Unorm;
    desc.dimension = wgpu::TextureDimension::e2D;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    desc.usage = wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopyDst;
    g_emptyTexmapTexture = webgpu::g_device.CreateTexture(&desc);
    g_emptyTexmapView = g_emptyTexmapTexture.CreateView();
    g_emptyTexmapOwner = webgpu::g_device;
    wgpu::TexelCopyTextureInfo destination{.texture = g_emptyTexmapTexture};
    wgpu::TexelCopyBufferLayout layout{.offset = 0, .bytesPerRow = 4, .rowsPerImage = 1};
    const wgpu::Extent3D size{1, 1, 1};
    webgpu::g_queue.WriteTexture(&destination, &kWhiteTexel, sizeof kWhiteTexel, &layout, &size);
  }
  return g_emptyTexmapView;
}

std::uint64_t texture_bind_group(const char* label, const wgpu::BindGroupLayout& layout, const TextureEntry* entries,
                                 std::size_t count) {
  // Room for eight pairs, so count must not exceed 8.
  std::array<WGPUBindGroupEntry, 16> plain{};
  for (std::size_t i = 0; i < count; ++i) {
    plain[2 * i] = WGPU_BIND_GROUP_ENTRY_INIT;
    plain[2 * i].binding = entries[i].binding;
    plain[2 * i].textureView = entries[i].view;
    plain[2 * i + 1] = WGPU_BIND_GROUP_ENTRY_INIT;
    plain[2 * i + 1].binding = entries[i].binding + 1;
    plain[2 * i + 1].sampler = entries[i].sampler;
  }
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.layout = layout.Get();
  desc.entryCount = 2 * count;
  desc.entries = plain.data();
  return bind_group_ref(desc);
}

// An empty result means that the texture did not resolve or has no view; callers test the texture
// member. The sampler comes second because its level count depends on the resolved texture.
BoundTexture bind_slot(const gxnative::gxcore::PlanTexture& texture, const gxnative::gxcore::PlanSampler& sampler) {
  BoundTexture bound{resolve_texture_handle(texture), nullptr};
  if (bound.texture == nullptr || bound.texture->view == nullptr) return {};
  bound.sampler = sampler_ref(sampler_descriptor(sampler, sampler_levels(*bound.texture)));
  return bound;
}

SampledTextures bind_sampled_textures(const char* label, const gxnative::gxcore::ShaderKey& key,
                                      std::uint32_t texture_mask,
                                      const std::array<gxnative::gxcore::PlanTextureSlot, 8>& slots,
                                      const std::array<gxnative::gxcore::PlanSampler, 8>& samplers,
                                      std::uint64_t* handle) {
  *handle = 0;
  // Without a TEV program the module samples map 0 alone.
  const std::uint32_t sampled = gxnative::gxcore::shaders::used_texture_units(key);
  // Sampled units 0 and 3 use bindings 0, 1, 6 and 7 under layout mask 0b1001. Unit 3 alone uses
  // bindings 0 and 1 under mask 1, so entries and layout must both follow this flag.
  const bool lone = std::popcount(sampled) == 1;
  // Holds the resolved textures and samplers until the group is made, since the entries carry only
  // their raw handles.
  std::array<BoundTexture, 8> bound;
  std::array<TextureEntry, 8> entries{};
  std::size_t count = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    if ((sampled & (1u << i)) == 0) continue;
    // Both early returns leave the handle at 0: NotGiven when the plan names no texture for a
    // sampled unit, Unresolved when it names one that cannot be bound.
    if ((texture_mask & (1u << i)) == 0) return SampledTextures::NotGiven;
    bound[i] = bind_slot(slots[i].texture, samplers[i]);
    if (bound[i].texture == nullptr) return SampledTextures::Unresolved;
    entries[count++] = {lone ? 0 : 2 * i, bound[i].texture->view.Get(), bound[i].sampler.Get()};
  }
  *handle = texture_bind_group(label, texture_bind_group_layout(lone ? 1u : sampled), entries.data(), count);
  return SampledTextures::Bound;
}

std::uint32_t sampler_levels(const TextureRef& texture) {
  // A chain whose levels are not reductions of the first is not sampled past level 0.
  return texture.hasArbitraryMips || texture.mipCount == 0 ? 1 : texture.mipCount;
}

void release_layouts_and_empty_texmap() {
  {
    // This lock ends with its block, so the two mutexes are not held together. Clearing the owners
    // as well makes the next request build everything anew.
    std::lock_guard lock{g_texBindLayoutMutex};
    g_texBindLayoutCache.clear();
    g_texBindLayoutOwner = nullptr;
  }
  std::lock_guard lock{g_emptyTexmapMutex};
  g_emptyTexmapView = nullptr;
  g_emptyTexmapTexture = nullptr;
  g_emptyTexmapOwner = nullptr;
}

}  // namespace orlith::gfx::gxcore
