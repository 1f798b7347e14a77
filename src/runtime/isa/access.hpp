// Guest memory access from instruction semantics: RAM on the inline fast path, everything else through
// the accessors, after the environment has brought the state's PC and cycle count up to date and noted
// that the instruction went the slow way (see sync_access).
#pragma once

#include "base/big_endian.hpp"
#include "runtime/guest_access.hpp"
#include "runtime/isa/env.hpp"

namespace sablon::isa {

// Narrow loads come back widened on each path, so that the fast path's widening load needs no second
// one where the two paths meet.
template <typename E>
[[gnu::always_inline]] inline u32 read8(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<1>(e.s, ea)) return runtime::guest_load<u8>(p);
  e.sync_access();
  return mem_read8_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 read16(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<2>(e.s, ea)) return runtime::guest_load<u16>(p);
  e.sync_access();
  return mem_read16_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 read32(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<4>(e.s, ea)) return runtime::guest_load<u32>(p);
  e.sync_access();
  return mem_read32_cia(e.s, ea, e.cia);
}
// A double word as two words: guest code often stores the halves of a double word with two word
// stores and loads it whole at once (the classic integer-to-double conversion through the stack), and
// the host forwards a store to a load only when the store holds all the loaded bytes. Each word load
// here meets its own store; a double-word store still serves both. The empty statement keeps the
// compiler from merging the two loads back into one.
template <typename E>
[[gnu::always_inline]] inline u64 read64(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<8>(e.s, ea)) {
    u32 high = runtime::guest_load<u32>(p);
    asm("" : "+r"(high));
    return (u64{high} << 32) | runtime::guest_load<u32>(p + 4);
  }
  e.sync_access();
  return mem_read64_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write8(const E& e, u32 ea, u8 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 1)) {
    runtime::guest_store<u8>(p, v);
    return;
  }
  e.sync_access();
  mem_write8_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write16(const E& e, u32 ea, u16 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 2)) return runtime::guest_store<u16>(p, v);
  e.sync_access();
  mem_write16_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write32(const E& e, u32 ea, u32 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 4)) return runtime::guest_store<u32>(p, v);
  e.sync_access();
  mem_write32_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write64(const E& e, u32 ea, u64 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 8)) return runtime::guest_store<u64>(p, v);
  e.sync_access();
  mem_write64_cia(e.s, ea, v, e.cia);
}

}  // namespace sablon::isa
