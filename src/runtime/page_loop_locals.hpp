// What a page's loops keep in locals of their own: general registers, CTR and condition register fields,
// taken from the state where control comes into a loop and given back where it leaves, and the page's copy
// of XER's summary overflow, with which the kept fields are put together.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/cpu_state.hpp"

namespace sablon::runtime {

// XER's summary overflow is copied by every compare and record form. The page keeps a copy of the state's
// bit in a local, so that a compare does not load XER: the o-forms, mtxer and mcrxr still write the state's
// XER whole and update the copy as well, so there is nothing to store on the way out, and the copy is read
// again wherever the carry is.
[[gnu::always_inline]] inline bool page_summary_overflow(const CPUState* s) { return (s->xer & kXerSo) != 0; }

// A loop of a page keeps some general registers, and CTR, in locals of its own (`gpr`, by number, and CTR
// after them): read from the state where control comes into the loop, and stored where it leaves and
// before a store's slow path, which may unwind the page. `Locals` has a bit for each that the
// instruction's loop keeps; the others are the state's.
//
// A loop keeps the condition register fields that its integer compares and record forms set in locals of
// their own too (`crf`, by field, each its four bits, low; named in `Locals` after CTR): a compare then
// writes its field as one value rather than merging it into the word, and where the loop sets a field
// again before anything reads it, no word goes from one round to the next. The page's `cr` holds the other
// fields; the loop's ways in take the kept fields out of it and its ways out put them back, and every slow
// way stores the word put together (PageEnv::sync). They are an array apart from `gpr`: the compiler keeps
// an array's elements in registers only up to a size, which the general registers and CTR nearly reach.
// A kept field that only compares and record forms set in the loop, and that only the branches read after
// one of those in their own block, is held as the compare's difference rather than as its four bits (named
// in `Locals` too, after the fields): the signed difference of the two operands widened to 64 bits (of the
// result and zero for a record form), whose sign and zero answer LT, GT and EQ, so that a compare writes one
// subtraction and its branch tests the host's flags, and the four bits are put together only where
// something reads the field whole: a way out, a slow way, an instruction that reads the word. SO is the
// page's `so`, which nothing in such a loop changes. Where anything else sets the field (the loop's way in,
// an mcrf, a move to the word), it holds kCrFieldInWord and its bits stay in the page's `cr`.
// Unoptimised pages (the sanitizer builds) keep no field, which would cost every instruction's environment
// a member and every slow way the putting together: the loops' masks name the fields there too, and
// kPageKeptLocals takes them out.
inline constexpr u32 kLocalCtr = 32;
inline constexpr u32 kLocalCount = 33;
inline constexpr u32 kLocalCrField = 33;  // the bit of field 0 in `Locals`
inline constexpr u64 kLocalCrFields = u64{0xFF} << kLocalCrField;
inline constexpr u32 kLocalCrDifference = 41;  // the bit of field 0 held as a difference
inline constexpr u64 kLocalCrDifferences = u64{0xFF} << kLocalCrDifference;
// No compare's difference, nor a record form's result, reaches it.
inline constexpr s64 kCrFieldInWord = INT64_MIN;
// (Tested as the one value that 1 cannot be taken from, which needs no constant in a register.)
[[gnu::always_inline]] inline bool page_field_in_word(s64 held) {
  s64 ignored;
  return __builtin_sub_overflow(held, 1, &ignored);
}
// The kept fields by field, as their bits or as differences: each in a word of its size, for a field's four
// bits in a double word cost the compares and branches of the loops that hold them so a widening each.
struct PageCrFields {
  u32 bits[8];
  s64 difference[8];
  // Beside them, a loop's copy of CPUState::fault_base, taken with the loop's other locals wherever control
  // comes in (page_load_locals): the state's field never changes while a page runs, but the compiler
  // cannot know it, and would read it again after every way that may have stored to the state and where
  // such ways meet the loop's own. Read apart at each loop, it is held in a host register there alone.
  u8* fault_base;
};
#if defined(__OPTIMIZE__)
inline constexpr u64 kPageKeptLocals = ~u64{0};
// The kept fields, declared in the page, and as an instruction's environment takes them.
#define SABLON_PAGE_CR_FIELD_LOCALS             \
  [[maybe_unused]] PageCrFields page_cr_fields; \
  [[maybe_unused]] PageCrFields* const crf = &page_cr_fields
#define SABLON_PAGE_CR_FIELDS crf,
#else
inline constexpr u64 kPageKeptLocals = ~(kLocalCrFields | kLocalCrDifferences);
// Unoptimised pages declare no fields, which costs the sanitizers' build memory even where no code reads
// them; the loops' ways in and out name this instead, and reach nothing through it.
inline constexpr PageCrFields* crf = nullptr;
#define SABLON_PAGE_CR_FIELD_LOCALS static_assert(true)
#define SABLON_PAGE_CR_FIELDS
#endif
template <u64 Locals>
inline constexpr bool kPageKeepsCrFields = (Locals & kPageKeptLocals & kLocalCrFields) != 0;
template <u64 Locals>
[[gnu::always_inline]] inline constexpr bool page_keeps_cr_field(u32 field) {
  return (((Locals & kPageKeptLocals) >> (kLocalCrField + field)) & 1) != 0;
}
template <u64 Locals>
[[gnu::always_inline]] inline constexpr bool page_holds_cr_difference(u32 field) {
  return page_keeps_cr_field<Locals>(field) && (((Locals >> (kLocalCrDifference + field)) & 1) != 0);
}
// The four bits of a field held as a difference.
[[gnu::always_inline]] inline u32 page_field_of_difference(s64 difference, bool so) {
  return (difference < 0 ? 8u : difference > 0 ? 4u : 2u) | u32{so};
}
[[gnu::always_inline]] inline u32& page_state_register(CPUState* s, u32 r) {
  return r == kLocalCtr ? s->ctr : s->gpr[r];
}
template <u64 Locals, u32... R>
[[gnu::always_inline]] inline void page_store_locals(CPUState* s, const u32* gpr, std::integer_sequence<u32, R...>) {
  ((((Locals >> R) & 1) != 0 ? void(page_state_register(s, R) = gpr[R]) : void()), ...);
}
template <u64 Locals, u32... R>
[[gnu::always_inline]] inline void page_load_locals(CPUState* s, u32* gpr, std::integer_sequence<u32, R...>) {
  ((((Locals >> R) & 1) != 0 ? void(gpr[R] = page_state_register(s, R)) : void()), ...);
}
// The general registers and CTR alone (before a store that may unwind the page, whose slow way has
// stored the condition register already).
template <u64 Locals>
[[gnu::always_inline]] inline void page_store_locals(CPUState* s, const u32* gpr) {
  page_store_locals<Locals>(s, gpr, std::make_integer_sequence<u32, kLocalCount>());
}
// The condition register with the kept fields put in, and the kept fields taken out of it. (By constant
// index, as the registers are: the compiler keeps an array in registers only where no index varies, and
// a page whose locals lived in memory could not end in its jump to the next page.)
template <u64 Locals, u32 F>
[[gnu::always_inline]] inline u32 page_put_cr_field(u32 cr, const PageCrFields* crf, bool so) {
  constexpr u32 kShift = 28 - 4 * F;
  if constexpr (page_holds_cr_difference<Locals>(F)) {
    if (page_field_in_word(crf->difference[F])) return cr;
    return (cr & ~(0xFu << kShift)) | (page_field_of_difference(crf->difference[F], so) << kShift);
  } else if constexpr (page_keeps_cr_field<Locals>(F)) {
    return (cr & ~(0xFu << kShift)) | (crf->bits[F] << kShift);
  }
  return cr;
}
template <u64 Locals, u32... F>
[[gnu::always_inline]] inline u32 page_cr(u32 cr, const PageCrFields* crf, bool so, std::integer_sequence<u32, F...>) {
  ((cr = page_put_cr_field<Locals, F>(cr, crf, so)), ...);
  return cr;
}
template <u64 Locals, u32... F>
[[gnu::always_inline]] inline void page_split_cr(u32 cr, PageCrFields* crf, std::integer_sequence<u32, F...>) {
  ((page_holds_cr_difference<Locals>(F) ? void(crf->difference[F] = kCrFieldInWord)
    : page_keeps_cr_field<Locals>(F)    ? void(crf->bits[F] = (cr >> (28 - 4 * F)) & 0xF)
                                        : void()),
   ...);
}
template <u64 Locals>
[[gnu::always_inline]] inline u32 page_cr(u32 cr, [[maybe_unused]] const PageCrFields* crf, [[maybe_unused]] bool so) {
  if constexpr (kPageKeepsCrFields<Locals>) cr = page_cr<Locals>(cr, crf, so, std::make_integer_sequence<u32, 8>());
  return cr;
}
template <u64 Locals>
[[gnu::always_inline]] inline void page_split_cr([[maybe_unused]] u32 cr, [[maybe_unused]] PageCrFields* crf) {
  if constexpr (kPageKeepsCrFields<Locals>) page_split_cr<Locals>(cr, crf, std::make_integer_sequence<u32, 8>());
}
// Where control leaves a loop and where it comes in. (The state's SO is the page's `so`, see
// page_summary_overflow.)
template <u64 Locals>
[[gnu::always_inline]] inline void page_store_locals(CPUState* s, const u32* gpr, const PageCrFields* crf, u32& cr) {
  page_store_locals<Locals>(s, gpr);
  cr = page_cr<Locals>(cr, crf, page_summary_overflow(s));
}
template <u64 Locals>
[[gnu::always_inline]] inline void page_load_locals(CPUState* s, u32* gpr, PageCrFields* crf, u32 cr) {
  page_load_locals<Locals>(s, gpr, std::make_integer_sequence<u32, kLocalCount>());
  page_split_cr<Locals>(cr, crf);
#if defined(__OPTIMIZE__)
  crf->fault_base = s->fault_base;
#endif
}

}  // namespace sablon::runtime
