#include "renderer/session/guest_memory.hpp"

#include <stdexcept>

#include "renderer/session/bridge/retail_hooks.hpp"
#include "renderer/session/session_state.hpp"

namespace morvik::session {

namespace {

constexpr u64 kAddressSpaceEnd = u64{1} << 32;
constexpr u32 kPage = 4096;

}  // namespace

bool resolve_range(u32 address, u32 size, HostRange& out) {
  return resolve_range(session().config, address, size, out);
}

bool resolve_guest_address(void*, u32 address, u32 size, orlith::gx::trelk::AddressSpace,
                           orlith::gx::trelk::ResourceKind kind, const u8** host, u32* available) {
  using orlith::gx::trelk::ResourceKind;
  HostRange range;
  if (!resolve_range(address, size, range)) return false;
  // Textures and copy destinations are observed by their own paths; everything else read from guest
  // memory must first see renderer-owned output materialised over it.
  if (kind != ResourceKind::Texture && kind != ResourceKind::CopyDestination &&
      !observe_pending_memory(range.offset, size)) {
    return false;
  }
  *host = range.pointer;
  *available = range.available;
  return true;
}

void advance_read_scope() {
  State& s = session();
  if (++s.array_read_scope == 0) invalidate_memory_observations();
}

void invalidate_memory_observations() {
  gpu_bridge::reset_retail_identity();
  ++session().array_read_scope;
}

namespace {

// Asks the host to prepare renderer-owned output over the range; the answer of `output_prepare`.
bool prepare_output(u32 address, u32 size) {
  State& s = session();
  bool prepared = false;
  machine_effect([&] {
    const MorvikNativeGxConfig& config = s.config;
    prepared = config.output_prepare != nullptr && config.output_prepare(config.host, address, size);
  });
  s.memory_epochs.clear();
  advance_read_scope();
  return prepared;
}

bool output_pending(u32 address, u32 size) {
  const MorvikNativeGxConfig& config = session().config;
  return config.output_pending != nullptr && config.output_pending(config.host, address, size);
}

}  // namespace

bool observe_pending_memory(u32 address, u32 size) {
  if (!output_pending(address, size)) return true;
  return prepare_output(address, size);
}

bool memory_epoch(u32 address, u32 size, u64* epoch) {
  State& s = session();
  if (!observe_pending_memory(address, size)) throw std::runtime_error("GPU memory observation failed");
  if (size != 0) {
    HostRange range;
    if (resolve_range(address, size, range)) {
      const u64 first = range.offset / kPage * kPage;
      const u64 end = (u64{range.offset} + size + kPage - 1) / kPage * kPage;
      if (end <= kAddressSpaceEnd) {
        address = static_cast<u32>(first);
        size = static_cast<u32>(end - first);
      } else {
        address = range.offset;
      }
    }
  }
  if (const MemoryEpoch* cached = s.memory_epochs.find(address, size)) {
    ++s.state.epoch_cached;
    if (epoch != nullptr) *epoch = cached->epoch;
    return cached->ok;
  }
  ++s.state.epoch_queries;
  const MorvikNativeGxConfig& config = s.config;
  u64 value = 0;
  const bool ok = config.memory_epoch != nullptr && config.memory_epoch(config.host, address, size, &value);
  if (!ok && config.memory_epoch == nullptr) value = 0;
  s.memory_epochs.add({address, size, value, ok});
  if (epoch != nullptr) *epoch = value;
  return ok;
}

bool texture_epoch(u32 address, u32 size, u64* epoch) {
  State& s = session();
  const MorvikNativeGxConfig& config = s.config;
  if (config.texture_epoch == nullptr) return memory_epoch(address, size, epoch);
  if (output_pending(address, size) && !prepare_output(address, size)) {
    throw std::runtime_error("GPU texture observation failed");
  }
  ++s.state.epoch_queries;
  return config.texture_epoch(config.host, address, size, epoch);
}

}  // namespace morvik::session
