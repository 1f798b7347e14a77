// The texture cache's maps, shared by texture resolution and the EFB copies that bind GPU textures to guest
// addresses. Recording thread only.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <atomic>
#include <cstdint>

#include "renderer/gxcore/native/native_path.hpp"

namespace orlith::gfx::gxcore {

// The GPU texture the last EFB copy into a guest address produced.
struct EfbCopyBinding {
  TextureHandle texture;
  std::uint32_t copy_size = 0;
  std::uint64_t epoch = 0;
  bool epoch_known = false;
  std::uint64_t memory_hash = 0;
  std::uint32_t memory_size = 0;  // 0: the guest bytes were not published
  std::uint32_t memory_width = 0;
  std::uint32_t memory_height = 0;
  std::uint32_t memory_format = 0;
};

struct EfbCopyKey {
  std::uint32_t address = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  std::uint8_t opaque = 0;

  bool operator==(const EfbCopyKey&) const = default;
  template <typename H>
  friend H AbslHashValue(H h, const EfbCopyKey& k) {
    return H::combine(std::move(h), k.address, k.width, k.height, k.format, k.opaque);
  }
};

extern absl::flat_hash_map<std::uint32_t, EfbCopyBinding> g_efbCopyTextures;
extern absl::flat_hash_map<EfbCopyKey, TextureHandle> g_efbCopyCache;
extern std::uint64_t g_verifiedCopyHits;
extern std::uint64_t g_verifiedCopyMisses;
extern EpochObserver g_textureDirtyEpochObserver;
extern EpochObserver g_efbCopyEpochObserver;

// The observer asked for EFB copy destinations: the copy observer, else the texture-dirty one.
inline EpochObserver copy_epoch_observer() {
  return g_efbCopyEpochObserver != nullptr ? g_efbCopyEpochObserver : g_textureDirtyEpochObserver;
}

}  // namespace orlith::gfx::gxcore
