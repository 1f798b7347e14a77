// The inline tests that decide whether a guest access may take the fast path: a load of RAM through the
// state's window table, a store through its page table of fast stores. Everything else (devices, ROM, code pages,
// reservations, faults) goes through the out-of-line accessors of memory.hpp.
#pragma once

#include "base/big_endian.hpp"
#include "runtime/memory.hpp"

namespace sablon::runtime {

// Guest RAM as instruction code sees it on the fast path: through a type of its own, which no host
// object has. The compiler may then keep guest registers and the rest of the state in host registers
// across guest loads and stores (bytes through a char type could alias all of them). Every width goes
// through the one union, so that guest accesses stay ordered among themselves; the byte member is no
// char type for the same reason.
enum class GuestByte : u8 {};
union [[gnu::packed]] GuestCell {
  GuestByte byte;
  u16 half;
  u32 word;
  u64 double_word;
};
static_assert(alignof(GuestCell) == 1 && sizeof(GuestCell) == 8);

template <typename T>
[[gnu::always_inline]] inline T guest_load(const u8* p) {
  const auto* cell = reinterpret_cast<const GuestCell*>(p);
  if constexpr (sizeof(T) == 1) return static_cast<T>(cell->byte);
  if constexpr (sizeof(T) == 2) return byte_swap(cell->half);
  if constexpr (sizeof(T) == 4) return byte_swap(cell->word);
  if constexpr (sizeof(T) == 8) return byte_swap(cell->double_word);
}

template <typename T>
[[gnu::always_inline]] inline void guest_store(u8* p, T value) {
  auto* cell = reinterpret_cast<GuestCell*>(p);
  if constexpr (sizeof(T) == 1) cell->byte = static_cast<GuestByte>(value);
  if constexpr (sizeof(T) == 2) cell->half = byte_swap(value);
  if constexpr (sizeof(T) == 4) cell->word = byte_swap(value);
  if constexpr (sizeof(T) == 8) cell->double_word = byte_swap(value);
}

// The same through volatile cells: the way translated code reaches RAM when a site of it has gone the
// tested way. Such accesses keep their order among themselves and with the sites, whose statements name
// no memory (see the sites in isa/access.hpp).
template <typename T>
[[gnu::always_inline]] inline T guest_load_volatile(const u8* p) {
  const auto* cell = reinterpret_cast<const volatile GuestCell*>(p);
  if constexpr (sizeof(T) == 1) return static_cast<T>(cell->byte);
  if constexpr (sizeof(T) == 2) return byte_swap(static_cast<u16>(cell->half));
  if constexpr (sizeof(T) == 4) return byte_swap(static_cast<u32>(cell->word));
  if constexpr (sizeof(T) == 8) return byte_swap(static_cast<u64>(cell->double_word));
}
template <typename T>
[[gnu::always_inline]] inline void guest_store_volatile(u8* p, T value) {
  auto* cell = reinterpret_cast<volatile GuestCell*>(p);
  if constexpr (sizeof(T) == 1) cell->byte = static_cast<GuestByte>(value);
  if constexpr (sizeof(T) == 2) cell->half = byte_swap(value);
  if constexpr (sizeof(T) == 4) cell->word = byte_swap(value);
  if constexpr (sizeof(T) == 8) cell->double_word = byte_swap(value);
}

// A byte of a window that is not empty: every window is mapped at its guest address above the one base.
// The views of a block are one memory at several host addresses, which the compiler cannot know: from
// two different constant addresses it would conclude that a store through one view leaves a load
// through another unchanged. The empty statement hides the address's value from it (and costs nothing:
// the address is in a register anyway). The result is never null, and saying so spares the caller's
// test of the pointer a second branch.
[[gnu::always_inline]] inline u8* window_address(const CPUState* cpu, u32 address) {
  u64 offset = address;
  asm("" : "+r"(offset));
  u8* const p = cpu->guest_base + offset;
  if (p == nullptr) __builtin_unreachable();
  return p;
}

// Whether `size` bytes at `address` all lie in the RAM window of its segment. The sum is taken in 64
// bits, so that an access at the top of the address space cannot wrap round into a window.
[[gnu::always_inline]] inline bool in_window(const CPUState* cpu, u32 segment, u32 address, u32 size) {
  return u64{address} + (size - 1) < cpu->window_end[segment];
}

// The host address of `size` bytes at `address` when they all lie in one RAM window, else null.
[[gnu::always_inline]] inline u8* fast_window(const CPUState* cpu, u32 address, u32 size) {
  const u32 segment = address >> 28;
  if (!in_window(cpu, segment, address, size)) return nullptr;
  return window_address(cpu, address);
}

// As fast_window for a guest load of 1, 2, 4 or 8 bytes: the same answer from one compare.
template <u32 Size>
[[gnu::always_inline]] inline const u8* fast_load_window(const CPUState* cpu, u32 address) {
  static_assert(Size == 1 || Size == 2 || Size == 4 || Size == 8);
  constexpr u32 width = Size == 1 ? 0 : Size == 2 ? 1 : Size == 4 ? 2 : 3;
  if (u64{address} >= cpu->window_limit[width][address >> 28]) return nullptr;
  return window_address(cpu, address);
}

// As fast_window, for stores: also null when the page carries a mark (code, a watched range, a load
// reservation), so that the slow path reports it, and when the bytes reach into the next page. The one
// table entry says all of it (native_code.hpp): the address just past the page, which the last byte must
// stay below, or 0. The last byte's address wraps round at the top of the space to the bottom, but the
// top page holds no RAM, and its entry is 0.
[[gnu::always_inline]] inline u8* fast_store_window(const CPUState* cpu, u32 address, u32 size) {
  if (address + (size - 1) >= cpu->store_tags[address >> kGcnPageShift]) return nullptr;
  return window_address(cpu, address);
}

}  // namespace sablon::runtime
