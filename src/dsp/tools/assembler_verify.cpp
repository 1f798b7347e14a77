// Checking operands against their templates and building the words.
#include "dsp/tools/assembler.hpp"

namespace DSP {
namespace {

// The operand mask moved down to bit 0: the largest field value.
u32 field_range(u16 mask) {
  u32 m = mask;
  // Without this return a zero mask would keep the shift loop running forever. A mask of 0x0700
  // gives 7.
  if (m == 0) return 0;
  while ((m & 1) == 0) m >>= 1;
  return m;
}

bool is_range_kind(OperandKind kind) {
  return kind == OperandKind::Value || kind == OperandKind::Immediate || kind == OperandKind::Memory ||
         kind == OperandKind::CodeAddress || kind == OperandKind::DataAddress;
}

// An accumulator part given where another part of the same accumulator is expected: still encoded from
// the register's low bit, with a warning.
struct NearMiss {
  u32 first_register;
  const char* warning;
};
// The two registers of a pair differ only in bit 0, so `accepted` and each `first_register` must
// be even for the comparison in CheckRegister to work.
struct AccumulatorCheck {
  OperandKind kind;
  u32 accepted;  // the first of the two accepted registers
  std::array<NearMiss, 2> near_misses;
};
constexpr std::array<AccumulatorCheck, 3> kAccumulatorChecks{{
    {OperandKind::AccumulatorMid,
     reg::AC0_M,
     {{{reg::AC0_L, "$ACL{0} register used instead of $ACCM{0} register"},
       {reg::ACC0, "$ACC{0} register used instead of $ACM{0} register"}}}},
    {OperandKind::Accumulator,
     reg::ACC0,
     {{{reg::AC0_M, "$ACM{0} register used instead of $ACC{0} register"},
       {reg::AC0_L, "$ACL{0} register used instead of $ACC{0} register"}}}},
    {OperandKind::AccumulatorLow,
     reg::AC0_L,
     {{{reg::AC0_M, "$ACM{0} register used instead of $ACL{0} register"},
       {reg::ACC0, "$ACC{0} register used instead of $ACL{0} register"}}}},
}};

// These are the two register forms GetParams produces, from "$" and "@$". VerifyParams takes
// either one for a register slot.
bool is_given_register(OperandKind kind) {
  return kind == OperandKind::Register || kind == OperandKind::AddressIndirect;
}

}  // namespace

// Compares each operand's kind with its template slot, then checks the value. Problems are
// reported through ShowError and not through the result, which is true in each case. A wrong kind
// ends the loop, while a bad register or range lets it go on to the next operand.
bool DSPAssembler::VerifyParams(const DSPOPCTemplate& opc, const Params& params, u32 count, OpcodeType type) {
  (void)type;
  for (u32 i = 0; i < count && i < kMaxOperands; ++i) {
    // Set before the checks so that a message raised in them can refer to this operand, counted
    // from 1. It is cleared after the loop, also when a wrong kind ended it, so that later
    // messages do not inherit it.
    location_.operand_index = i + 1;
    const OperandTemplate& slot = opc.operands[i];
    const OperandKind expected = slot.kind;
    const OperandKind given = params[i].kind;
    const u32 value = params[i].value;

    if (expected == given) {
      if (is_register_kind(expected)) {
        CheckRegister(expected, slot.mask, value);
      } else if (is_range_kind(expected)) {
        CheckRange(expected, slot.mask, value);
      }
      continue;
    }
    if (given == OperandKind::Value) {
      // GetParams gives a bare number or label the kind Value, so address slots take it here
      // without a range check. BuildCode later keeps its low 16 bits.
      if (expected == OperandKind::CodeAddress || expected == OperandKind::DataAddress) continue;
      ShowError(AssemblerError::ExpectedParamVal);
      ShowError(AssemblerError::WrongParameter);
      break;
    }
    if (is_register_kind(expected) && is_given_register(given)) {
      CheckRegister(expected, slot.mask, value);
      continue;
    }
    if (given == OperandKind::Memory) {
      ShowError(AssemblerError::ExpectedParamMem);
    } else if (given == OperandKind::Immediate) {
      ShowError(AssemblerError::ExpectedParamImm);
    } else if (is_register_kind(given)) {
      ShowError(AssemblerError::ExpectedParamReg);
    }
    ShowError(AssemblerError::WrongParameter);
    break;
  }
  location_.operand_index.reset();
  return true;
}

void DSPAssembler::CheckRegister(OperandKind expected, u16 mask, u32 value) {
  for (const auto& check : kAccumulatorChecks) {
    if (check.kind != expected) continue;
    // Clearing bit 0 matches both registers of the pair with one comparison.
    if ((value & ~1u) == check.accepted) return;
    for (const auto& near : check.near_misses) {
      // A near miss only warns, and bit 0 fills in the accumulator number in the text. The format
      // comes from the table at run time, so fmt::runtime is needed to bypass the compile-time
      // format check.
      if ((value & ~1u) == near.first_register) return ShowWarning(fmt::runtime(near.warning), value & 1);
    }
    return ShowError(AssemblerError::WrongParameterExpectedAccumulator);
  }
  switch (expected) {
    case OperandKind::AddressIndirect:
      if (value > 3) ShowError(AssemblerError::InvalidRegister);
      return;
    case OperandKind::RegisterFrom18:
    case OperandKind::RegisterFrom19:
    case OperandKind::RegisterFrom1A:
    case OperandKind::RegisterFrom1C: {
      const u32 base = static_cast<u32>(kind_base_register(expected) & 0x1F);
      // The mask width sets how many registers may follow the base: with a base of 0x18 and a
      // three-bit mask, 0x18 to 0x1F pass.
      if (value < base || value > base + field_range(mask)) ShowError(AssemblerError::InvalidRegister);
      return;
    }
    default: return;
  }
}

// The accepted range follows from the mask width m. A three-bit field is unsigned, 0 to 7. Other
// fields up to 0x7F are signed, so m = 0x3F takes -0x20 to 0x1F. Wider ones take both readings, so
// m = 0xFF takes -0x80 to 0xFF. Memory operands have rules of their own and must not be negative.
void DSPAssembler::CheckRange(OperandKind kind, u16 template_mask, u32 raw) {
  const s32 v = static_cast<s32>(raw);
  const s32 m = static_cast<s32>(field_range(template_mask));
  const s32 h = m >> 1;
  const s32 low_window = 0xFFFF & ~h;
  const bool memory = kind == OperandKind::Memory;
  // Negative numbers print with their sign ("-0x20").
  const auto hex = [](s32 x) { return x < 0 ? fmt::format("-{:#x}", -static_cast<s64>(x)) : fmt::format("{:#x}", x); };

  if (v >= 0) {
    if (m == 7) {
      if (v > 7) ShowError(AssemblerError::NumberOutOfRange, "Value must be from {:#x} to {:#x}, was {:#x}\n", 0, m, v);
    } else if (memory && m <= 0xFF) {
      // A short address stands for a sign-extended 16-bit one. With m = 0xFF, h is 0x7F and
      // low_window 0xFF80, so 0 to 0x7F and 0xFF80 to 0xFFFF pass, and 0x80 does not.
      if (!(v <= h || (v >= low_window && v <= 0xFFFF))) {
        ShowError(AssemblerError::NumberOutOfRange, "Address value must be from {:#x} to {:#x}, was {:04x}\n",
                  low_window, h, v);
      }
    } else if (memory) {
      if (!(v <= m || (v >= low_window && v <= 0xFFFF))) {
        ShowError(AssemblerError::NumberOutOfRange, "Address value must be less than {:#x}, was {:04x}\n", m + 1, v);
      }
    } else if (m > 0x7F) {
      if (v > m) ShowError(AssemblerError::NumberOutOfRange, "Value must be less than {:#x}, was {:#x}\n", m + 1, v);
    } else if (v > h) {
      ShowError(AssemblerError::NumberOutOfRange, "Value must be from {} to {:#x}, was {:#x}\n", hex(-(h + 1)), h, v);
    }
    return;
  }
  if (m == 7) {
    ShowError(AssemblerError::NumberOutOfRange, "Value must be from 0x0 to {:#x}, was {}", m, hex(v));
  } else if (memory && m <= 0xFF) {
    // Negative addresses are refused whatever their size; the top of memory is written as 0xFFFF,
    // not as -1.
    ShowError(AssemblerError::NumberOutOfRange, "Address value must be from {:#x} to {:#x}, was {}", low_window, h,
              hex(v));
  } else if (memory) {
    ShowError(AssemblerError::NumberOutOfRange, "Address value must be from 0x0 to {:#x}, was {}", m, hex(v));
  } else if (v < -(h + 1)) {
    // The limit is the same for both widths and only the message differs, since wide fields also
    // accept the unsigned range.
    if (m <= 0x7F) {
      ShowError(AssemblerError::NumberOutOfRange, "Value must be from {} to {:#x}, was {}", hex(-(h + 1)), h, hex(v));
    } else {
      ShowError(AssemblerError::NumberOutOfRange, "Value must be from {} to {:#x} or 0x0 to {:#x}, was {}",
                hex(-(h + 1)), h, m, hex(v));
    }
  }
}

// Needs `out` to reach already to the last word the template uses, as the indexing does not check.
// Bits are only ORed in, so whatever the words held before stays set.
void DSPAssembler::BuildCode(const DSPOPCTemplate& opc, const Params& params, u32 count, std::vector<u16>& out) {
  out[address_] |= opc.opcode;
  for (u32 i = 0; i < count && i < kMaxOperands; ++i) {
    const OperandTemplate& slot = opc.operands[i];
    // These operands are written in the text but add no bits to the words.
    if (slot.kind == OperandKind::AccumulatorMidOther || slot.kind == OperandKind::AccumulatorOther) continue;
    if (slot.mask == 0) continue;
    // `slot.word` picks the word, counted from the current address. Cutting to 16 bits drops the
    // sign extension, so -2 goes in as 0xFFFE.
    out[address_ + slot.word] |= slot.encode(params[i].value & 0xFFFF);
  }
}

}  // namespace DSP
