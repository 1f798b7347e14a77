// Stable identities of guest textures and vertex arrays for the GX decoder's caches: an id and a version
// that change exactly when the bytes change. A range the host tracks answers by its write epoch; an
// untracked one by comparing a snapshot of its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace morvik {

class RetailTextureIdentity {
 public:
  struct Identity {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    bool operator==(const Identity&) const = default;
  };
  // What the host's epoch service says of a range.
  struct Epoch {
    bool tracked = false;
    std::uint64_t token = 0;
  };

  Identity texture(std::uint32_t offset, std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                   std::uint32_t format, std::uint32_t mip_levels, Epoch epoch);
  // A vertex array while the host's writers may change it between reads.
  Identity array(std::uint32_t offset, std::span<const std::uint8_t> bytes, Epoch epoch);
  // A vertex array while the host's writers are stopped: bytes compared once per read scope.
  Identity scoped_array(std::uint32_t offset, std::span<const std::uint8_t> bytes, std::uint64_t scope);
  // Forgets every identity; later requests start new ids.
  void clear();

  std::uint64_t lookups() const { return lookups_; }
  std::uint64_t reuses() const { return reuses_; }
  std::uint64_t scope_reuses() const { return scope_reuses_; }

 private:
  using Key = std::array<std::uint32_t, 6>;
  struct Entry {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint64_t token = 0;
    bool tracked = false;
    std::vector<std::uint8_t> snapshot;
  };
  struct Array {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint32_t compared = 0;
    std::uint64_t scope = 0;
    std::vector<std::uint8_t> snapshot;
  };

  Identity entry(const Key& key, std::span<const std::uint8_t> bytes, Epoch epoch, const char* exhausted);
  std::uint32_t new_id(const char* exhausted);

  std::uint64_t lookups_ = 0;
  std::uint64_t reuses_ = 0;
  std::uint64_t scope_reuses_ = 0;
  std::map<Key, Entry> entries_;
  std::map<std::uint32_t, Array> arrays_;
  std::uint32_t next_id_ = 0;
};

}  // namespace morvik
