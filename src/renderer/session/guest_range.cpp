#include "renderer/session/guest_range.hpp"

namespace morvik::session {

namespace {

constexpr u64 kAddressSpaceEnd = u64{1} << 32;

bool through_host(const MorvikNativeGxConfig& config, u32 address, u32 size, HostRange& out) {
  MorvikNativeGxResolvedRange range{};
  if (!config.resolve(config.host, address, size, &range)) return false;
  if (range.pointer == nullptr || range.available < size) return false;
  if (u64{range.offset} + range.available > kAddressSpaceEnd) return false;
  out = {range.pointer, range.offset, range.available};
  return true;
}

bool inside_mem1(const MorvikNativeGxConfig& config, u32 address, u32 size, HostRange& out) {
  // Each view spans 512 MiB; the segments between them are not MEM1.
  const u32 segment = address & ~kPhysicalMask;
  if (segment != 0 && segment != kCachedMirror && segment != kUncachedMirror) return false;
  const u32 offset = address & kPhysicalMask;
  if (config.mem1 == nullptr || offset >= config.mem1_size || config.mem1_size - offset < size) return false;
  out = {config.mem1 + offset, offset, config.mem1_size - offset};
  return true;
}

}  // namespace

bool resolve_range(const MorvikNativeGxConfig& config, u32 address, u32 size, HostRange& out) {
  return config.resolve != nullptr ? through_host(config, address, size, out) : inside_mem1(config, address, size, out);
}

}  // namespace morvik::session
