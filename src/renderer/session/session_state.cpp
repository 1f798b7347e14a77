/*
 * Holds the one session record, a small memory-epoch cache, the sticky failure report and the
 * immediate path by which BP writes reach the host.
 */
#include "renderer/session/session_state.hpp"

#include <algorithm>
#include <cstdio>

#include "renderer/session/diagnostics.hpp"

namespace morvik::session {

namespace {
State g_session;
}

State& session() { return g_session; }

const MemoryEpoch* MemoryEpochCache::find(u32 address, u32 size) const {
  // Entries past count are leftovers from before clear() and must not match.
  const auto end = entries.begin() + static_cast<std::ptrdiff_t>(count);
  // Both fields must agree: a 64-byte entry does not answer a 32-byte query at the same address.
  const auto found =
      std::find_if(entries.begin(), end, [&](const MemoryEpoch& e) { return e.address == address && e.size == size; });
  return found == end ? nullptr : &*found;
}

void MemoryEpochCache::add(const MemoryEpoch& entry) {
  if (count < entries.size()) entries[count++] = entry;
}

void fail(std::string_view what) {
  // The precision bounds the print, since a string_view need not end in a null byte.
  std::fprintf(stderr, "morvik native GX: %.*s\n", static_cast<int>(what.size()), what.data());
  g_session.failed.exchange(true);
}

void run_effect_measured(void (*effect)(void*), void* context) {
  const diagnostics::Measure measure{diagnostics::kOwnerEffectCost};
  effect(context);
}

void bp_effect(u32 reg, u32 value) {
  machine_effect([reg, value] {
    const MorvikNativeGxConfig& config = g_session.config;
    if (config.bp_write != nullptr) config.bp_write(config.host, reg, value);
  });
}

}  // namespace morvik::session
