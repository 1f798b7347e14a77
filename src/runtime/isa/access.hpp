// Guest memory access from instruction semantics: RAM on the inline fast path, everything else through
// the accessors, after the environment has brought the state's PC and cycle count up to date and noted
// that the instruction went the slow way (see sync_access).
#pragma once

#include <type_traits>

#include "base/big_endian.hpp"
#include "platform/access_faults.hpp"
#include "runtime/guest_access.hpp"
#include "runtime/isa/env.hpp"

namespace sablon::isa {

// Whether the environment reaches RAM through the fault range (a translated page).
template <typename E>
concept FaultingAccess = E::kFaultingAccess;

// An address as a D-form instruction names it: a register's value and a displacement, added in 32 bits.
struct Displaced {
  u32 base;
  u32 displacement;
  [[gnu::always_inline]] u32 ea() const { return base + displacement; }
};

// RAM on the tested way: through volatile cells where the environment's other accesses are the fault
// range's sites, so that the two kinds keep their order (see the sites below).
template <typename T, typename E>
[[gnu::always_inline]] inline T ram_load(const E&, const u8* p) {
  if constexpr (FaultingAccess<E>) return runtime::guest_load_volatile<T>(p);
  return runtime::guest_load<T>(p);
}
template <typename E, typename T>
[[gnu::always_inline]] inline void ram_store(const E&, u8* p, T v) {
  if constexpr (FaultingAccess<E>) return runtime::guest_store_volatile<T>(p, v);
  runtime::guest_store<T>(p, v);
}

// Narrow loads come back widened on each path, so that the fast path's widening load needs no second
// one where the two paths meet.
template <typename E>
[[gnu::always_inline]] inline u32 read8_tested(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<1>(e.s, ea)) return ram_load<u8>(e, p);
  e.sync_access();
  return mem_read8_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 read16_tested(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<2>(e.s, ea)) return ram_load<u16>(e, p);
  e.sync_access();
  return mem_read16_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 read32_tested(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<4>(e.s, ea)) return ram_load<u32>(e, p);
  e.sync_access();
  return mem_read32_cia(e.s, ea, e.cia);
}
// A double word as two words: guest code often stores the halves of a double word with two word
// stores and loads it whole at once (the classic integer-to-double conversion through the stack), and
// the host forwards a store to a load only when the store holds all the loaded bytes. Each word load
// here meets its own store; a double-word store still serves both. The empty statement keeps the
// compiler from merging the two loads back into one.
template <typename E>
[[gnu::always_inline]] inline u64 read64_tested(const E& e, u32 ea) {
  if (const u8* p = runtime::fast_load_window<8>(e.s, ea)) {
    u32 high = ram_load<u32>(e, p);
    asm("" : "+r"(high));
    return (u64{high} << 32) | ram_load<u32>(e, p + 4);
  }
  e.sync_access();
  return mem_read64_cia(e.s, ea, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write8_tested(const E& e, u32 ea, u8 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 1)) {
    ram_store(e, p, v);
    return;
  }
  e.sync_access();
  e.before_unwinding_store();
  mem_write8_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write16_tested(const E& e, u32 ea, u16 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 2)) return ram_store(e, p, v);
  e.sync_access();
  e.before_unwinding_store();
  mem_write16_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write32_tested(const E& e, u32 ea, u32 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 4)) return ram_store(e, p, v);
  e.sync_access();
  e.before_unwinding_store();
  mem_write32_cia(e.s, ea, v, e.cia);
}
template <typename E>
[[gnu::always_inline]] inline void write64_tested(const E& e, u32 ea, u64 v) {
  if (u8* p = runtime::fast_store_window(e.s, ea, 8)) return ram_store(e, p, v);
  e.sync_access();
  e.before_unwinding_store();
  mem_write64_cia(e.s, ea, v, e.cia);
}

// Follows the label where a site's slow way begins, telling GCC that the way is rarely taken: it lays the way
// out of line and gives the common way the first claim on registers. Without it, a page's values that live
// across an access were placed as if its slow way, with its calls, ran as often as the access itself.
#if defined(__clang__)
#define SABLON_RARELY_TAKEN
#else
#define SABLON_RARELY_TAKEN __attribute__((cold))
#endif

// Whether the host's store instruction itself turns a halfword's, a word's or a double word's bytes into the
// guest's order (MOVBE, which pages built for x86-64-v3 have): a store then needs neither the swap before it
// nor the copy that a swap in place takes where the value lives on. The byte-reversed stores (stwbrx and
// sthbrx, `Reversed`) store the bytes in the host's order, and take the plain move. Loads keep the plain move
// and the swap after it: the swapping load made the hashes' loops no faster.
#if defined(__MOVBE__)
inline constexpr bool kSwappingStores = true;
#else
inline constexpr bool kSwappingStores = false;
#endif
// A stored value in the guest's order, from the value a store of `Size` bytes was given (the bytes in the
// host's order, for a byte-reversed one).
template <u32 Size, bool Reversed, typename T>
[[gnu::always_inline]] inline T guest_order(T v) {
  if constexpr (!Reversed || Size == 1) return v;
  return byte_swap(v);
}

// A halfword that its load widened with zeros, in the host's order: the word's swap and a shift, as exact.
// (Where MOVBE is there, GCC swaps a halfword held in a register through a stack slot, a store and a
// swapping load, whose forward puts several cycles on every halfword load.)
[[gnu::always_inline]] inline u32 loaded_halfword(u32 v) { return __builtin_bswap32(v) >> 16; }

// Translated code reaches RAM through the fault range with no test of its own: an access that the tests
// above would refuse faults there, and the fault resumes at `slow`, which makes the access those tests'
// way (platform/access_faults.hpp). A site that has faulted once takes that way from then on. Every site
// is volatile: the access is made where its value goes unused too, as the interpreter makes it, for a
// device read has effects and a wild one raises. The environment learns at `slow` that the slow way is
// taken (enter_slow_way).
//
// Each site is an `asm goto` statement whose text SABLON_ACCESS_SITE lays out (platform/access_faults.hpp):
// the access instruction names the fault range's base as operand `base` (in a loop, the loop's copy of it, see
// PageEnv::fault_range) and the address as `offset`, and a
// fault there resumes at the label `slow`. The statement names no memory: GCC takes a statement that writes
// a memory operand to write all memory, the processor's state with it, and would load every guest register
// and the base again after each guest store. Guest accesses keep their order all the same: the sites are
// volatile, the tested way's RAM accesses in a page are volatile too (guest_load_volatile), and every other
// access a page makes to guest memory is a call or stands between compiler barriers.
//
// The address is an operand that the statement is said to change (it never does), and the slow way takes
// it from there. GCC puts a copy that the way to the label needs before the statement, not on that way:
// taken as the caller's own word, a value apart from the operand, the address would be copied before every
// access, on the common way too, into the register where the slow way's call wants it. A store's slow way
// likewise takes its value back from the swapped operand (which the compiler folds back to the caller's
// value for words and double words, and keeps for halfwords).

// A load of 1, 2 or 4 bytes through the fault range, widened, handed to `then` on each way apart; the
// access instruction by its width. The two ways join after `then`, just before the page's test of
// slow_access, and from there the compiler sends the slow way straight to the resume point. Were they to
// join before what the instruction makes of the value (a single's widening, with a branch of its own), the
// join would stay, and past it the common way would know nothing of the state, which the slow way's calls
// may have changed.
template <u32 Size, typename E, typename Then>
[[gnu::always_inline]] inline void load_through_fault_range(const E& e, u32 ea, Then then) {
  u32 v;
  u64 offset = ea;
  if constexpr (Size == 1) {
    asm volatile goto(SABLON_ACCESS_SITE("movzbl (%[base],%[offset]), %[v]")
                      : [v] "=r"(v), [offset] "+r"(offset)
                      : [base] "r"(e.fault_range())
                      :
                      : slow);
    then(v);
  } else if constexpr (Size == 2) {
    asm volatile goto(SABLON_ACCESS_SITE("movzwl (%[base],%[offset]), %[v]")
                      : [v] "=r"(v), [offset] "+r"(offset)
                      : [base] "r"(e.fault_range())
                      :
                      : slow);
    then(loaded_halfword(v));
  } else {
    static_assert(Size == 4);
    asm volatile goto(SABLON_ACCESS_SITE("movl (%[base],%[offset]), %[v]")
                      : [v] "=r"(v), [offset] "+r"(offset)
                      : [base] "r"(e.fault_range())
                      :
                      : slow);
    then(byte_swap(v));
  }
  return;
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  const u32 address = static_cast<u32>(offset);
  if constexpr (Size == 1) then(read8_tested(e, address));
  if constexpr (Size == 2) then(read16_tested(e, address));
  if constexpr (Size == 4) then(read32_tested(e, address));
}
// Two word loads, as read64_tested makes them, in one statement of two sites; either one's fault takes the
// whole access the slow way. The range reaches past 4 GiB, so the second word of an access at the top faults
// rather than wraps. The words are put together as the host's double word at the address would read, and
// swapped once.
[[gnu::always_inline]] inline u64 double_word_of(u32 first, u32 second) {
  return byte_swap((u64{second} << 32) | first);
}
template <typename E>
[[gnu::always_inline]] inline u64 load_double_word_through_fault_range(const E& e, u32 ea) {
  u32 first;
  u32 second;
  u64 offset = ea;
  asm volatile goto(SABLON_ACCESS_SITE("movl (%[base],%[offset]), %[first]") "\n\t" SABLON_ACCESS_SITE(
                        "movl 4(%[base],%[offset]), %[second]")
                    : [first] "=&r"(first), [second] "=r"(second), [offset] "+r"(offset)
                    : [base] "r"(e.fault_range())
                    :
                    : slow);
  return double_word_of(first, second);
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  return read64_tested(e, static_cast<u32>(offset));
}
// Whether a store of a T swaps its bytes itself.
template <bool Reversed, typename T>
inline constexpr bool kStoreSwaps = kSwappingStores && !Reversed && sizeof(T) > 1;
// The operand of a store's access instruction: the value itself where the instruction swaps it, or where
// the caller's value is in the host's order already (a byte-reversed store), else the value swapped.
template <bool Reversed, typename T>
[[gnu::always_inline]] inline T store_operand(T v) {
  if constexpr (kStoreSwaps<Reversed, T> || Reversed) return v;
  return byte_swap(v);
}
// The value in the guest's order again, from the operand, for the store's slow way.
template <bool Reversed, typename T>
[[gnu::always_inline]] inline T stored_value(T operand) {
  if constexpr (kStoreSwaps<Reversed, T>) return operand;
  return byte_swap(operand);
}
template <bool Reversed = false, typename E, typename T>
[[gnu::always_inline]] inline void store_through_fault_range(const E& e, u32 ea, T v) {
  const T swapped = store_operand<Reversed>(v);
  u64 offset = ea;
#define SABLON_STORE_SITE(text)                                     \
  asm volatile goto(SABLON_ACCESS_SITE(text)                        \
                    : [offset] "+r"(offset)                         \
                    : [v] "r"(swapped), [base] "r"(e.fault_range()) \
                    :                                               \
                    : slow)
  if constexpr (sizeof(T) == 1) {
    SABLON_STORE_SITE("movb %b[v], (%[base],%[offset])");
  } else if constexpr (sizeof(T) == 2 && kStoreSwaps<Reversed, T>) {
    SABLON_STORE_SITE("movbe %w[v], (%[base],%[offset])");
  } else if constexpr (sizeof(T) == 2) {
    SABLON_STORE_SITE("movw %w[v], (%[base],%[offset])");
  } else if constexpr (sizeof(T) == 4 && kStoreSwaps<Reversed, T>) {
    SABLON_STORE_SITE("movbe %k[v], (%[base],%[offset])");
  } else if constexpr (sizeof(T) == 4) {
    SABLON_STORE_SITE("movl %k[v], (%[base],%[offset])");
  } else if constexpr (kStoreSwaps<Reversed, T>) {
    SABLON_STORE_SITE("movbe %q[v], (%[base],%[offset])");
  } else {
    SABLON_STORE_SITE("movq %q[v], (%[base],%[offset])");
  }
#undef SABLON_STORE_SITE
  return;
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  const u32 address = static_cast<u32>(offset);
  const T value = stored_value<Reversed>(swapped);
  if constexpr (sizeof(T) == 1) write8_tested(e, address, value);
  if constexpr (sizeof(T) == 2) write16_tested(e, address, value);
  if constexpr (sizeof(T) == 4) write32_tested(e, address, value);
  if constexpr (sizeof(T) == 8) write64_tested(e, address, value);
}

// A page's access instruction names a displacement of less than runtime::kFoldedDisplacements either way
// itself, the register's value as its index: the host adds the two in 64 bits, with no instruction of its
// own for the sum and no copy of the address for the slow way, which adds them again. A sum that would wrap
// in 32 bits lies past 4 GiB, or below the guest's 0, in the fault range's guards, where nothing is mapped
// (runtime::kFaultRangeBeyond, runtime::kFaultRangeBefore), and so takes the slow way, which wraps it. Only
// displacements known as the page is compiled fold.
[[gnu::always_inline]] inline bool folds([[maybe_unused]] Displaced a) {
#if defined(__OPTIMIZE__)
  return __builtin_constant_p(a.displacement) &&
         a.displacement + runtime::kFoldedDisplacements < 2 * runtime::kFoldedDisplacements;
#else
  return false;
#endif
}
// The displacement as the host's instruction names it: signed.
[[gnu::always_inline]] constexpr s32 host_displacement(u32 displacement) { return static_cast<s32>(displacement); }

#if defined(__OPTIMIZE__)
// The access sites of folded addresses, as load_through_fault_range and store_through_fault_range make
// them, with the register's value an operand that the statement only reads.
#define SABLON_DISPLACED_LOAD(text, out)                                                                            \
  asm volatile goto(SABLON_ACCESS_SITE(text)                                                                        \
                    : [v] "=r"(out)                                                                                 \
                    : [offset] "r"(offset), [base] "r"(e.fault_range()), [d] "i"(host_displacement(a.displacement)) \
                    :                                                                                               \
                    : slow)
#define SABLON_DISPLACED_STORE(text)                                                       \
  asm volatile goto(SABLON_ACCESS_SITE(text)                                               \
                    :                                                                      \
                    : [v] "r"(swapped), [offset] "r"(offset), [base] "r"(e.fault_range()), \
                      [d] "i"(host_displacement(a.displacement))                           \
                    :                                                                      \
                    : slow)
template <u32 Size, typename E, typename Then>
[[gnu::always_inline]] inline void load_displaced_through_fault_range(const E& e, Displaced a, Then then) {
  u32 v;
  const u64 offset = a.base;
  if constexpr (Size == 1) {
    SABLON_DISPLACED_LOAD("movzbl %c[d](%[base],%[offset]), %[v]", v);
    then(v);
  } else if constexpr (Size == 2) {
    SABLON_DISPLACED_LOAD("movzwl %c[d](%[base],%[offset]), %[v]", v);
    then(loaded_halfword(v));
  } else {
    static_assert(Size == 4);
    SABLON_DISPLACED_LOAD("movl %c[d](%[base],%[offset]), %[v]", v);
    then(byte_swap(v));
  }
  return;
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  if constexpr (Size == 1) then(read8_tested(e, a.ea()));
  if constexpr (Size == 2) then(read16_tested(e, a.ea()));
  if constexpr (Size == 4) then(read32_tested(e, a.ea()));
}
template <typename E>
[[gnu::always_inline]] inline u64 load_displaced_double_word_through_fault_range(const E& e, Displaced a) {
  u32 first;
  u32 second;
  const u64 offset = a.base;
  asm volatile goto(SABLON_ACCESS_SITE("movl %c[d](%[base],%[offset]), %[first]") "\n\t" SABLON_ACCESS_SITE(
                        "movl %c[d4](%[base],%[offset]), %[second]")
                    : [first] "=&r"(first), [second] "=r"(second)
                    : [offset] "r"(offset), [base] "r"(e.fault_range()), [d] "i"(host_displacement(a.displacement)),
                      [d4] "i"(host_displacement(a.displacement + 4))
                    :
                    : slow);
  return double_word_of(first, second);
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  return read64_tested(e, a.ea());
}
template <bool Reversed = false, typename E, typename T>
[[gnu::always_inline]] inline void store_displaced_through_fault_range(const E& e, Displaced a, T v) {
  const T swapped = store_operand<Reversed>(v);
  const u64 offset = a.base;
  if constexpr (sizeof(T) == 1) {
    SABLON_DISPLACED_STORE("movb %b[v], %c[d](%[base],%[offset])");
  } else if constexpr (sizeof(T) == 2 && kStoreSwaps<Reversed, T>) {
    SABLON_DISPLACED_STORE("movbe %w[v], %c[d](%[base],%[offset])");
  } else if constexpr (sizeof(T) == 2) {
    SABLON_DISPLACED_STORE("movw %w[v], %c[d](%[base],%[offset])");
  } else if constexpr (sizeof(T) == 4 && kStoreSwaps<Reversed, T>) {
    SABLON_DISPLACED_STORE("movbe %k[v], %c[d](%[base],%[offset])");
  } else if constexpr (sizeof(T) == 4) {
    SABLON_DISPLACED_STORE("movl %k[v], %c[d](%[base],%[offset])");
  } else if constexpr (kStoreSwaps<Reversed, T>) {
    SABLON_DISPLACED_STORE("movbe %q[v], %c[d](%[base],%[offset])");
  } else {
    SABLON_DISPLACED_STORE("movq %q[v], %c[d](%[base],%[offset])");
  }
  return;
slow:
  SABLON_RARELY_TAKEN;
  e.enter_slow_way();
  const T value = guest_order<sizeof(T), Reversed>(v);
  if constexpr (sizeof(T) == 1) write8_tested(e, a.ea(), value);
  if constexpr (sizeof(T) == 2) write16_tested(e, a.ea(), value);
  if constexpr (sizeof(T) == 4) write32_tested(e, a.ea(), value);
  if constexpr (sizeof(T) == 8) write64_tested(e, a.ea(), value);
}
#undef SABLON_DISPLACED_LOAD
#undef SABLON_DISPLACED_STORE
#else
// (Nothing folds in unoptimised code, whose operands are no constants: these are never reached there.)
template <u32 Size, typename E, typename Then>
void load_displaced_through_fault_range(const E& e, Displaced a, Then then) {
  load_through_fault_range<Size>(e, a.ea(), then);
}
template <typename E>
u64 load_displaced_double_word_through_fault_range(const E& e, Displaced a) {
  return load_double_word_through_fault_range(e, a.ea());
}
template <bool Reversed = false, typename E, typename T>
void store_displaced_through_fault_range(const E& e, Displaced a, T v) {
  store_through_fault_range<Reversed>(e, a.ea(), v);
}
#endif

// A load through the fault range returning the value, at a word's address or at a D-form's.
template <u32 Size, typename E, typename Address>
[[gnu::always_inline]] inline u32 load_through_fault_range(const E& e, Address ea) {
  u32 value;
  const auto keep = [&](u32 v) __attribute__((always_inline)) { value = v; };
  if constexpr (std::is_same_v<Address, Displaced>) {
    load_displaced_through_fault_range<Size>(e, ea, keep);
  } else {
    load_through_fault_range<Size>(e, ea, keep);
  }
  return value;
}

// The accesses that instruction semantics make: through the fault range in a page, tested elsewhere.
template <typename E>
[[gnu::always_inline]] inline u32 read8(const E& e, u32 ea) {
  if constexpr (FaultingAccess<E>) return load_through_fault_range<1>(e, ea);
  return read8_tested(e, ea);
}
template <typename E>
[[gnu::always_inline]] inline u32 read16(const E& e, u32 ea) {
  if constexpr (FaultingAccess<E>) return load_through_fault_range<2>(e, ea);
  return read16_tested(e, ea);
}
template <typename E>
[[gnu::always_inline]] inline u32 read32(const E& e, u32 ea) {
  if constexpr (FaultingAccess<E>) return load_through_fault_range<4>(e, ea);
  return read32_tested(e, ea);
}
// A word handed to `then`, on each of the fault range's ways apart (see load_through_fault_range).
template <typename E, typename Then>
[[gnu::always_inline]] inline void read32_then(const E& e, u32 ea, Then then) {
  if constexpr (FaultingAccess<E>) return load_through_fault_range<4>(e, ea, then);
  then(read32_tested(e, ea));
}
template <typename E>
[[gnu::always_inline]] inline u64 read64(const E& e, u32 ea) {
  if constexpr (FaultingAccess<E>) return load_double_word_through_fault_range(e, ea);
  return read64_tested(e, ea);
}
template <typename E>
[[gnu::always_inline]] inline void write8(const E& e, u32 ea, u8 v) {
  if constexpr (FaultingAccess<E>) return store_through_fault_range(e, ea, v);
  write8_tested(e, ea, v);
}
template <typename E>
[[gnu::always_inline]] inline void write16(const E& e, u32 ea, u16 v) {
  if constexpr (FaultingAccess<E>) return store_through_fault_range(e, ea, v);
  write16_tested(e, ea, v);
}
template <typename E>
[[gnu::always_inline]] inline void write32(const E& e, u32 ea, u32 v) {
  if constexpr (FaultingAccess<E>) return store_through_fault_range(e, ea, v);
  write32_tested(e, ea, v);
}
template <typename E>
[[gnu::always_inline]] inline void write64(const E& e, u32 ea, u64 v) {
  if constexpr (FaultingAccess<E>) return store_through_fault_range(e, ea, v);
  write64_tested(e, ea, v);
}

// The same for an address that a D-form instruction names (see Displaced).
template <typename E>
[[gnu::always_inline]] inline u32 read8(const E& e, Displaced a) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return load_through_fault_range<1>(e, a);
  }
  return read8(e, a.ea());
}
template <typename E>
[[gnu::always_inline]] inline u32 read16(const E& e, Displaced a) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return load_through_fault_range<2>(e, a);
  }
  return read16(e, a.ea());
}
template <typename E>
[[gnu::always_inline]] inline u32 read32(const E& e, Displaced a) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return load_through_fault_range<4>(e, a);
  }
  return read32(e, a.ea());
}
template <typename E, typename Then>
[[gnu::always_inline]] inline void read32_then(const E& e, Displaced a, Then then) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return load_displaced_through_fault_range<4>(e, a, then);
  }
  read32_then(e, a.ea(), then);
}
template <typename E>
[[gnu::always_inline]] inline u64 read64(const E& e, Displaced a) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return load_displaced_double_word_through_fault_range(e, a);
  }
  return read64(e, a.ea());
}
// A store of the value's width, at a word's address or at a D-form's.
template <typename E, typename T>
[[gnu::always_inline]] inline void write_sized(const E& e, u32 ea, T v) {
  if constexpr (sizeof(T) == 1) write8(e, ea, v);
  if constexpr (sizeof(T) == 2) write16(e, ea, v);
  if constexpr (sizeof(T) == 4) write32(e, ea, v);
  if constexpr (sizeof(T) == 8) write64(e, ea, v);
}
template <typename E, typename T>
[[gnu::always_inline]] inline void write_sized(const E& e, Displaced a, T v) {
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return store_displaced_through_fault_range(e, a, v);
  }
  write_sized(e, a.ea(), v);
}

// The byte-reversed stores (stwbrx, sthbrx): a word or a halfword given in the host's order, as its bytes are
// to lie in guest memory, at an X-form's address.
template <typename E, typename T>
[[gnu::always_inline]] inline void write_reversed(const E& e, Displaced a, T v) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  if constexpr (FaultingAccess<E>) {
    if (folds(a)) return store_displaced_through_fault_range<true>(e, a, v);
    return store_through_fault_range<true>(e, a.ea(), v);
  }
  write_sized(e, a.ea(), guest_order<sizeof(T), true>(v));
}

#undef SABLON_RARELY_TAKEN

}  // namespace sablon::isa
