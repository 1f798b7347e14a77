// Named bit fields of a register or packed word: `using Width = BitField<0, 10>;` then
// `Width::get(word)` and `word = Width::set(word, value)`.
#pragma once

#include <type_traits>

#include "base/types.hpp"

namespace sablon {

template <unsigned Position, unsigned Bits, typename Word = u32>
struct BitField {
  static_assert(std::is_unsigned_v<Word>);
  static_assert(Bits > 0 && Position + Bits <= sizeof(Word) * 8);

  static constexpr unsigned position = Position;
  static constexpr unsigned bits = Bits;
  static constexpr Word mask =
      static_cast<Word>((Bits == sizeof(Word) * 8 ? ~Word{0} : static_cast<Word>((Word{1} << Bits) - 1)) << Position);

  static constexpr Word get(Word word) { return static_cast<Word>((word & mask) >> Position); }
  // Value bits that do not fit are dropped.
  static constexpr Word set(Word word, Word value) {
    return static_cast<Word>((word & ~mask) | ((static_cast<Word>(value << Position)) & mask));
  }
  // The field's value sign-extended from its top bit.
  static constexpr std::make_signed_t<Word> get_signed(Word word) {
    using S = std::make_signed_t<Word>;
    constexpr unsigned shift = sizeof(Word) * 8 - Bits;
    return static_cast<S>(static_cast<S>(get(word) << shift) >> shift);
  }
};

template <unsigned Bit, typename Word = u32>
using Flag = BitField<Bit, 1, Word>;

}  // namespace sablon
