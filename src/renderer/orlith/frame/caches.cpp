/*
 * Keeps bind groups and samplers in two maps keyed by a hash of their descriptors, each map under
 * its own mutex. bind_group_ref creates or finds a group and stamps it with the current frame,
 * find_bind_group turns the handle back into the group, and evict_bind_groups drops groups whose
 * stamp has grown old. Samplers have no stamp and stay until clear_bind_group_caches.
 */
#include "renderer/orlith/frame/caches.hpp"

#include <absl/container/flat_hash_map.h>
#include <xxhash.h>

#include <cstddef>
#include <mutex>
#include <stdexcept>

#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx {

namespace {

struct CachedBindGroup {
  wgpu::BindGroup bindGroup;
  std::uint32_t lastUsedFrame = 0;
};

constexpr std::uint32_t kEvictionPeriod = 16;
constexpr std::uint32_t kMaxAge = 32;
constexpr std::uint32_t kShutDownFrame = 0xFFFFFFFF;

absl::flat_hash_map<std::uint64_t, CachedBindGroup> g_cachedBindGroups;
std::mutex g_bindGroupCacheMutex;
absl::flat_hash_map<std::uint64_t, wgpu::Sampler> g_cachedSamplers;
std::mutex g_samplerCacheMutex;

// The hash of the layout handle and entry count seeds the hash of the entries. The entries go in
// as raw bytes, so a difference in padding also gives another key.
std::uint64_t bind_group_key(const WGPUBindGroupDescriptor& descriptor) {
  struct Head {
    WGPUBindGroupLayout layout;
    std::uint64_t entryCount;
  } const head{descriptor.layout, descriptor.entryCount};
  static_assert(sizeof(Head) == 16);
  const std::uint64_t seed = XXH3_64bits_withSeed(&head, sizeof head, 0);
  return XXH3_64bits_withSeed(descriptor.entries, descriptor.entryCount * sizeof(WGPUBindGroupEntry), seed);
}

// Hashing starts at addressModeU and ends with maxAnisotropy, which leaves out the label and the
// chain pointer before them.
std::uint64_t sampler_key(const wgpu::SamplerDescriptor& descriptor) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(&descriptor.addressModeU);
  const auto* last =
      reinterpret_cast<const std::uint8_t*>(&descriptor.maxAnisotropy) + sizeof(descriptor.maxAnisotropy);
  return XXH3_64bits_withSeed(first, static_cast<std::size_t>(last - first), 0);
}

}  // namespace

std::uint64_t bind_group_ref(const WGPUBindGroupDescriptor& descriptor) {
  const std::uint64_t handle = bind_group_key(descriptor);
  const std::uint32_t frame = g_frameIndex.load(std::memory_order_relaxed);
  std::lock_guard lock{g_bindGroupCacheMutex};
  // Lookup and creation share one lock, so two threads asking for the same new key create one
  // group.
  auto [it, inserted] = g_cachedBindGroups.try_emplace(handle);
  if (inserted) {
    it->second.bindGroup = wgpu::BindGroup::Acquire(wgpuDeviceCreateBindGroup(webgpu::g_device.Get(), &descriptor));
  }
  it->second.lastUsedFrame = frame;
  return handle;
}

wgpu::BindGroup find_bind_group(std::uint64_t handle) {
  std::lock_guard lock{g_bindGroupCacheMutex};
  const auto it = g_cachedBindGroups.find(handle);
  if (it == g_cachedBindGroups.end()) throw std::runtime_error("Native draw lost its recorded bind group");
  return it->second.bindGroup;
}

wgpu::Sampler sampler_ref(const wgpu::SamplerDescriptor& descriptor) {
  const std::uint64_t key = sampler_key(descriptor);
  std::lock_guard lock{g_samplerCacheMutex};
  auto [it, inserted] = g_cachedSamplers.try_emplace(key);
  if (inserted) it->second = webgpu::g_device.CreateSampler(&descriptor);
  return it->second;
}

void evict_bind_groups() {
  const std::uint32_t frame = g_frameIndex.load(std::memory_order_relaxed);
  std::lock_guard lock{g_bindGroupCacheMutex};
  if (g_cachedBindGroups.empty() || frame == kShutDownFrame || frame % kEvictionPeriod != 0) return;
  // A group last stamped in frame 10 has age 22 at frame 32 and stays; at frame 48 its age is 38
  // and it goes. The unsigned difference also holds when the frame counter wraps.
  absl::erase_if(g_cachedBindGroups,
                 [frame](const auto& entry) { return frame - entry.second.lastUsedFrame > kMaxAge; });
}

void clear_bind_group_caches() {
  {
    std::lock_guard lock{g_bindGroupCacheMutex};
    g_cachedBindGroups.clear();
  }
  std::lock_guard lock{g_samplerCacheMutex};
  g_cachedSamplers.clear();
}

}  // namespace orlith::gfx
