#include "runtime/isa/table.hpp"

#include <array>

#include "runtime/isa/semantics.hpp"
#include "runtime/isa/table_rows.hpp"

namespace sablon::isa {
namespace {

// The interpreter's entry of a semantics function: the environment is made in registers, and the
// semantics are inlined into it.
template <u32 (*F)(const InterpreterEnv&, u32), u16 Flags>
u64 interpret(CPUState* s, u32 cia, u32 i) {
  const InterpreterEnv e{s, cia};
  const u64 next = F(e, i);
  if constexpr ((Flags & kReachesOut) == 0) {
    return next;
  } else if constexpr ((Flags & kEndsBlock) != 0) {
    return next | kMayStop;
  } else {
    // The others raise an exception or call out only after bringing the state up to date through their
    // environment: a RAM access or a floating-point result on the fast path leaves the loop's conditions
    // alone.
    return e.reached_out ? next | kMayStop : next;
  }
}
u64 interpret_illegal(CPUState* s, u32 cia, u32) { return illegal(InterpreterEnv{s, cia}) | kMayStop; }

#define SABLON_TABLE_ROW(mnemonic, function, primary, extended, mask, flags) \
  Instruction{mnemonic,                                                      \
              #function,                                                     \
              primary,                                                       \
              extended,                                                      \
              mask,                                                          \
              static_cast<u16>(flags),                                       \
              &interpret<&function<InterpreterEnv>, static_cast<u16>(flags)>},

// clang-format off
constexpr Instruction kInstructions[] = {
    SABLON_INTEGER_ROWS(SABLON_TABLE_ROW)
    SABLON_BRANCH_ROWS(SABLON_TABLE_ROW)
    SABLON_SYSTEM_ROWS(SABLON_TABLE_ROW)
    SABLON_LOAD_STORE_ROWS(SABLON_TABLE_ROW)
    SABLON_FLOAT_ROWS(SABLON_TABLE_ROW)
    SABLON_PAIRED_ROWS(SABLON_TABLE_ROW)
};
// clang-format on

#undef SABLON_TABLE_ROW

constexpr u32 kExtendedPrimaries[] = {4, 19, 31, 59, 63};
constexpr u16 kNone = 0xFFFF;
constexpr u16 kExtendedBase = 0xF000;

// Built at compile time: a row per primary opcode, and for the primaries with extended opcodes a row
// per value of bits 1-10. More specific rows win over the A-form rows that share their low bits.
struct Decoder {
  std::array<u16, 64> primary{};
  std::array<std::array<u16, 1024>, std::size(kExtendedPrimaries)> extended{};
};

constexpr Decoder make_decoder() {
  Decoder d;
  for (u16& entry : d.primary) entry = kNone;
  for (auto& table : d.extended) {
    for (u16& entry : table) entry = kNone;
  }
  for (u16 t = 0; t < std::size(kExtendedPrimaries); ++t) d.primary[kExtendedPrimaries[t]] = kExtendedBase + t;
  for (u16 row = 0; row < std::size(kInstructions); ++row) {
    const Instruction& in = kInstructions[row];
    if (d.primary[in.primary] == kNone) {
      d.primary[in.primary] = row;
      continue;
    }
    if (d.primary[in.primary] < kExtendedBase) continue;
    auto& table = d.extended[d.primary[in.primary] - kExtendedBase];
    for (u32 index = 0; index < 1024; ++index) {
      if ((index & in.extended_mask) != in.extended) continue;
      if (table[index] == kNone || kInstructions[table[index]].extended_mask < in.extended_mask) table[index] = row;
    }
  }
  return d;
}

constexpr Decoder kDecoder = make_decoder();
static_assert(kExtendedBase == detail::kExtendedBase && kNone == detail::kNone);
static_assert(sizeof(kDecoder.extended) == sizeof(detail::DecodeTables::extended));

}  // namespace

namespace detail {
constexpr DecodeTables make_tables() {
  DecodeTables t{};
  for (u32 p = 0; p < 64; ++p) t.primary[p] = kDecoder.primary[p];
  for (u32 e = 0; e < std::size(kExtendedPrimaries); ++e) {
    for (u32 k = 0; k < 1024; ++k) t.extended[e][k] = kDecoder.extended[e][k];
  }
  return t;
}
constinit const DecodeTables kDecodeTables = make_tables();
const Instruction* const kRows = kInstructions;

constexpr EntryTables make_entries() {
  EntryTables t{};
  const auto entry = [](u16 row) { return row == kNone ? &interpret_illegal : kInstructions[row].run; };
  for (u32 p = 0; p < 64; ++p) {
    const u16 row = kDecoder.primary[p];
    t.primary[p] = row >= kExtendedBase && row != kNone ? nullptr : entry(row);
    t.extended_of[p] = row >= kExtendedBase && row != kNone ? static_cast<u8>(row - kExtendedBase) : 0;
  }
  for (u32 e = 0; e < std::size(kExtendedPrimaries); ++e) {
    for (u32 k = 0; k < 1024; ++k) t.extended[e][k] = entry(kDecoder.extended[e][k]);
  }
  return t;
}
constinit const EntryTables kEntries = make_entries();
}  // namespace detail

constexpr std::array<u32, 1024> make_rotate_masks() {
  std::array<u32, 1024> t{};
  for (u32 k = 0; k < 1024; ++k) t[k] = rotate_mask(k >> 5, k & 31);
  return t;
}
constinit const std::array<u32, 1024> kRotateMasks = make_rotate_masks();

std::span<const Instruction> instructions() { return kInstructions; }

}  // namespace sablon::isa
