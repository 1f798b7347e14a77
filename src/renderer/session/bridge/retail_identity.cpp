/*
 * Gives guest byte ranges an id and version by comparing them with what was stored at the last
 * request. Textures and unscoped arrays share one map through `entry`, while scoped arrays have
 * their own map keyed by offset alone. Both draw from one id counter, so an id is never shared
 * between them.
 */
#include "renderer/session/bridge/retail_identity.hpp"

#include <algorithm>
#include <stdexcept>

namespace morvik {

namespace {

constexpr std::uint32_t kLastValue = 0xFFFFFFFF;
constexpr std::uint32_t kArrayFormat = 0xFFFFFFFF;  // arrays and textures never share a key

}  // namespace

// Ids run from 1 to 0xFFFFFFFF and then throw instead of wrapping, because 0 marks an unused
// entry.
std::uint32_t RetailTextureIdentity::new_id(const char* exhausted) {
  if (next_id_ == kLastValue) throw std::runtime_error(exhausted);
  return ++next_id_;
}

RetailTextureIdentity::Identity RetailTextureIdentity::entry(const Key& key, std::span<const std::uint8_t> bytes,
                                                             Epoch epoch, const char* exhausted) {
  ++lookups_;
  Entry& e = entries_[key];
  if (e.id != 0) {
    // A range that switches between tracked and untracked counts as changed, since a token and a
    // snapshot cannot be compared.
    const bool same =
        epoch.tracked ? e.tracked && e.token == epoch.token : !e.tracked && std::ranges::equal(e.snapshot, bytes);
    if (same) {
      ++reuses_;
      return {e.id, e.version};
    }
  }
  // A version that can go no higher takes a new id, so no old id and version pair returns.
  if (e.id == 0 || e.version == kLastValue) {
    e.id = new_id(exhausted);
    e.version = 1;
  } else {
    ++e.version;
  }
  e.tracked = epoch.tracked;
  e.token = epoch.token;
  if (epoch.tracked) {
    e.snapshot = {};
  } else {
    e.snapshot.assign(bytes.begin(), bytes.end());
  }
  return {e.id, e.version};
}

RetailTextureIdentity::Identity RetailTextureIdentity::texture(std::uint32_t offset,
                                                               std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                               std::uint32_t height, std::uint32_t format,
                                                               std::uint32_t mip_levels, Epoch epoch) {
  const auto length = static_cast<std::uint32_t>(bytes.size());
  return entry({offset, length, width, height, format, mip_levels}, bytes, epoch,
               "Native texture identities exhausted");
}

RetailTextureIdentity::Identity RetailTextureIdentity::array(std::uint32_t offset, std::span<const std::uint8_t> bytes,
                                                             Epoch epoch) {
  const auto length = static_cast<std::uint32_t>(bytes.size());
  return entry({offset, length, 0, 0, kArrayFormat, 0}, bytes, epoch, "Native texture identities exhausted");
}

RetailTextureIdentity::Identity RetailTextureIdentity::scoped_array(std::uint32_t offset,
                                                                    std::span<const std::uint8_t> bytes,
                                                                    std::uint64_t scope) {
  if (bytes.data() == nullptr || bytes.empty() || scope == 0) {
    throw std::runtime_error("Invalid native vertex array span");
  }
  ++lookups_;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  const auto found = arrays_.find(offset);
  // Within one scope, a range no longer than what was already compared is answered without reading
  // its bytes.
  if (found != arrays_.end() && found->second.scope == scope && length <= found->second.compared) {
    ++reuses_;
    ++scope_reuses_;
    return {found->second.id, found->second.version};
  }
  const bool fresh = found == arrays_.end();
  Array& a = arrays_[offset];
  // A new scope compares from the start: the host may have written anything since the last one.
  const std::uint32_t from = !fresh && a.scope == scope ? a.compared : 0;
  bool changed = fresh;
  // After 64 bytes compared in this scope, a request for 96 reads only bytes 64 to 95. The
  // snapshot never shrinks, and growing it counts as a change.
  for (std::uint32_t i = from; i < length; ++i) {
    if (i < a.snapshot.size()) {
      if (a.snapshot[i] != bytes[i]) {
        a.snapshot[i] = bytes[i];
        changed = true;
      }
    } else {
      a.snapshot.push_back(bytes[i]);
      changed = true;
    }
  }
  if (changed) {
    if (fresh || a.version == kLastValue) {
      a.id = new_id("Native vertex array identities exhausted");
      a.version = 1;
    } else {
      ++a.version;
    }
  } else {
    ++reuses_;
  }
  a.compared = length;
  a.scope = scope;
  return {a.id, a.version};
}

// The id counter is kept, so ids handed out earlier are not issued again.
void RetailTextureIdentity::clear() {
  entries_.clear();
  arrays_.clear();
}

}  // namespace morvik
