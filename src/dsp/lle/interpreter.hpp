// Executes DSP instructions one at a time on the state of its core: the run loops, the control register as
// the CPU sees it, condition codes, the wrapping address registers, accumulator and product access,
// multiplication, status-register updates, register access by number and the hardware loops. An extension
// runs before its main instruction but holds its register changes until after it, so that the main
// instruction still sees the old values.
#pragma once

#include <array>

#include "base/types.hpp"
#include "dsp/lle/core.hpp"

namespace DSP::Interpreter {

class Interpreter;
using Handler = void (*)(Interpreter&, u16 word);
// An extension runs first, then calls the main handler, then lands its register changes.
using Extension = void (*)(Interpreter&, u16 word, Handler main);

// One instruction word decoded: its main handler and its extension, null when the word carries none or one
// that does nothing.
struct DecodedOp {
  Handler main;
  Extension extension;
};

void InitInstructionTables();
Handler GetOp(u16 word);
Extension GetExtOp(u16 word);

class Interpreter {
 public:
  explicit Interpreter(DSPCore& core);

  void Step();
  s32 RunCycles(s32 cycles);
  s32 RunCyclesThread(s32 cycles);
  s32 RunCyclesDebug(s32 cycles);
  void ExecuteInstruction(u16 word);

  void WriteControlRegister(u16 value);
  u16 ReadControlRegister();

  // Shared operations of the instruction handlers.
  void SetSRFlag(u16 mask) { state.regs.sr |= mask; }
  // With several bits in the mask, one set bit is enough for true.
  bool IsSRFlagSet(u16 mask) const { return (state.regs.sr & mask) != 0; }
  bool CheckCondition(u8 code) const;

  u16 IncrementAddressRegister(int reg) const;
  u16 DecrementAddressRegister(int reg) const;
  u16 IncreaseAddressRegister(int reg, s16 step) const;
  u16 DecreaseAddressRegister(int reg, s16 step) const;

  // Shifting up and back down by 24 copies bit 39 into the bits above it, so the 40-bit value
  // 0x80'0000'0000 comes out as -2^39.
  s64 GetLongAcc(int n) const { return static_cast<s64>(state.regs.ac[n] << 24) >> 24; }
  void SetLongAcc(int n, s64 value) {
    // The accumulator is kept sign-extended to 64 bits: a result past 40 bits wraps here, and bits
    // 40 to 63 repeat bit 39. Writing ac directly must keep this, since GetAccHigh reads some of
    // those bits.
    state.regs.ac[n] = static_cast<u64>(static_cast<s64>(static_cast<u64>(value) << 24) >> 24);
  }
  u16 GetAccLow(int n) const { return static_cast<u16>(state.regs.ac[n]); }
  u16 GetAccMid(int n) const { return static_cast<u16>(state.regs.ac[n] >> 16); }
  // Returns 16 bits although the high part has only 8; the upper byte is the stored sign
  // extension, so a high part of 0x80 reads as 0xFF80.
  u16 GetAccHigh(int n) const { return static_cast<u16>(state.regs.ac[n] >> 32); }
  s32 GetLongACX(int n) const { return static_cast<s32>(state.regs.ax[n]); }
  u16 GetAXLow(int n) const { return static_cast<u16>(state.regs.ax[n]); }
  u16 GetAXHigh(int n) const { return static_cast<u16>(state.regs.ax[n] >> 16); }

  s64 GetLongProduct() const;
  s64 GetLongProductRounded() const;
  // The mask also clears bits 48 to 63, the second middle word that GetLongProduct adds in. A
  // value stored here therefore reads back unchanged, as long as it fits 40 signed bits.
  void SetLongProduct(s64 value) { state.regs.prod = static_cast<u64>(value) & 0xFF'FFFF'FFFFull; }
  s64 Multiply(u16 a, u16 b, u8 sign) const;
  s64 GetMultiplyProduct(u16 a, u16 b, u8 sign) const { return Multiply(a, b, sign); }
  // Like MultiplySub, this only computes; the product register keeps its old value until the
  // caller passes the sum to SetLongProduct.
  s64 MultiplyAdd(u16 a, u16 b, u8 sign) const { return GetLongProduct() + Multiply(a, b, sign); }
  s64 MultiplySub(u16 a, u16 b, u8 sign) const { return GetLongProduct() - Multiply(a, b, sign); }
  s64 MultiplyMulX(u8 first_high, u8 second_high, u16 x, u16 y) const;

  void UpdateSR16(s16 value, bool carry = false, bool overflow = false, bool above_s32 = false);
  void UpdateSR64(s64 value, bool carry = false, bool overflow = false);
  void UpdateSR64Add(s64 a, s64 b, s64 result);
  void UpdateSR64Sub(s64 a, s64 b, s64 result);
  void UpdateSRLogicZero(bool zero);

  u16 OpReadRegister(int reg);
  void OpWriteRegister(int reg, u16 value);
  void ConditionalExtendAccum(int reg);

  void HandleLoop();
  // The program counter must already stand on the immediate word, and it is left on the word after
  // it.
  u16 FetchImmediate() { return state.FetchInstruction(state.pc++); }

  DSPCore& core;
  SDSP& state;
};

// The shared operations run for nearly every instruction, so they are defined here for inlining.

// Each address register steps inside a window whose size is the power of two not below WR + 1.
[[gnu::always_inline]] inline u16 Interpreter::IncrementAddressRegister(int reg) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 m = (wr | 1) << 1;
  u32 nar = ar + 1;
  // The XOR shows which bits the step flipped; a value above m means the carry left the window.
  // With WR = 3, 0x13 + 1 = 0x14 flips 7, above m = 6, and 4 is taken off to give 0x10. With WR =
  // 4, 7 steps to 8 and falls back to 3, so the addresses run from 3 to 7.
  if ((nar ^ ar) > m) nar -= wr + 1;
  return static_cast<u16>(nar);
}

[[gnu::always_inline]] inline u16 Interpreter::DecrementAddressRegister(int reg) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 m = (wr | 1) << 1;
  // Adding WR is a step of -1 plus one window length, so the wrapped result is the starting point
  // and the length comes off when no wrap is due. With WR = 3, 0x10 gives 0x13 and stays, while
  // 0x12 gives 0x15, whose masked difference 6 is above 3, and becomes 0x11.
  u32 nar = ar + wr;
  if (((nar ^ ar) & m) > wr) nar -= wr + 1;
  return static_cast<u16>(nar);
}

[[gnu::always_inline]] inline u16 Interpreter::IncreaseAddressRegister(int reg, s16 step) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 ix = static_cast<u32>(static_cast<s32>(step));
  const u32 m = (wr | 1) << 1;
  u32 nar = ar + ix;
  // XOR of a sum with both its operands leaves the carry into each bit; m keeps the ones around
  // the top of the window.
  const u32 d = (nar ^ ar ^ ix) & m;
  if (step >= 0) {
    // Moving up, a carry out of the window means it was passed. With WR = 3, 0x13 + 2 = 0x15 has
    // carry bit 4, above 3, and wraps to 0x11.
    if (d > wr) nar -= wr + 1;
  } else if ((((nar + wr + 1) ^ nar) & d) <= wr) {
    // Moving down, a missing carry is the borrow that shows the window was left at the bottom.
    // With WR = 3, 0x11 - 2 = 0x0F leaves d = 0, and adding 4 gives 0x13.
    nar += wr + 1;
  }
  return static_cast<u16>(nar);
}

[[gnu::always_inline]] inline u16 Interpreter::DecreaseAddressRegister(int reg, s16 step) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 ix = static_cast<u32>(static_cast<s32>(step));
  const u32 m = (wr | 1) << 1;
  u32 nar = ar - ix;
  // The subtraction is ar + ~ix + 1, so the carries are recovered with ~ix in place of ix.
  const u32 d = (nar ^ ar ^ ~ix) & m;
  // Subtracting a negative step moves up, so the two wrap cases of IncreaseAddressRegister trade
  // places. The step -32768 is kept out of the upward case and takes the downward test together
  // with zero and the positive steps.
  if (step < 0 && step != -32768) {
    if (d > wr) nar -= wr + 1;
  } else if ((((nar + wr + 1) ^ nar) & d) <= wr) {
    nar += wr + 1;
  }
  return static_cast<u16>(nar);
}

inline s64 Interpreter::GetLongProduct() const {
  const u64 prod = state.regs.prod;
  const s64 low = static_cast<s64>(prod & 0xFFFF);
  const s64 m1 = static_cast<s64>((prod >> 16) & 0xFFFF);
  const s64 high = static_cast<s8>(static_cast<u8>(prod >> 32));
  const s64 m2 = static_cast<s64>((prod >> 48) & 0xFFFF);
  // The product is held in carry-save form with two middle words, and their sum may carry into the
  // high part: 0xFFFF and 1 add up to 0x1'0000'0000. Code that needs the value must come through
  // here and not read prod as one number.
  return static_cast<s64>(static_cast<u64>(high) << 32) + ((m1 + m2) << 16) + low;
}

inline s64 Interpreter::GetLongProductRounded() const {
  const s64 p = GetLongProduct();
  // Rounds to a multiple of 0x10000, with ties going to the even one: 0x8000 becomes 0, while
  // 0x18000 becomes 0x20000.
  return (p & 0x10000) != 0 ? (p + 0x8000) & ~s64{0xFFFF} : (p + 0x7FFF) & ~s64{0xFFFF};
}

inline s64 Interpreter::Multiply(u16 a, u16 b, u8 sign) const {
  s64 product = 0;
  if (sign == 1 && IsSRFlagSet(SR_MUL_UNSIGNED)) {
    product = static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b));
  } else if (sign == 2 && IsSRFlagSet(SR_MUL_UNSIGNED)) {
    // Here a is unsigned and b signed, so the order of the arguments matters.
    product = static_cast<s64>(a) * static_cast<s16>(b);
  } else {
    product = static_cast<s64>(static_cast<s16>(a)) * static_cast<s16>(b);
  }
  // Unless the flag forbids it, the result is doubled: 0x4000 times 0x4000 gives 0x2000'0000 and
  // not 0x1000'0000.
  if (!IsSRFlagSet(SR_MUL_NO_SHIFT)) product <<= 1;
  return product;
}

inline s64 Interpreter::MultiplyMulX(u8 first_high, u8 second_high, u16 x, u16 y) const {
  if (first_high == 0 && second_high == 0) return Multiply(x, y, 1);
  if (first_high == 0) return Multiply(x, y, 2);
  // The low half has to be the first argument, the one Multiply takes as unsigned, hence the swap.
  if (second_high == 0) return Multiply(y, x, 2);
  return Multiply(x, y, 0);
}

// A 16-bit value cannot tell whether the whole accumulator exceeds 32 bits, so the caller passes
// that in as above_s32.
inline void Interpreter::UpdateSR16(s16 value, bool carry, bool overflow, bool above_s32) {
  u16& sr = state.regs.sr;
  sr &= static_cast<u16>(~SR_ARITHMETIC_FLAGS);
  if (carry) sr |= SR_CARRY;
  if (overflow) sr |= SR_OVERFLOW | SR_OVERFLOW_STICKY;
  if (value == 0) sr |= SR_ZERO;
  if (value < 0) sr |= SR_SIGN;
  if (above_s32) sr |= SR_ABOVE_S32;
  // Compares bits 15 and 14: 0x3FFF and 0xC000 set the flag, 0x4000 does not.
  if (((value >> 15) & 1) == ((value >> 14) & 1)) sr |= SR_TOP_BITS_EQUAL;
}

inline void Interpreter::UpdateSR64(s64 value, bool carry, bool overflow) {
  u16& sr = state.regs.sr;
  sr &= static_cast<u16>(~SR_ARITHMETIC_FLAGS);
  if (carry) sr |= SR_CARRY;
  if (overflow) sr |= SR_OVERFLOW | SR_OVERFLOW_STICKY;
  if (value == 0) sr |= SR_ZERO;
  if (value < 0) sr |= SR_SIGN;
  if (value != static_cast<s32>(value)) sr |= SR_ABOVE_S32;
  // These are the top two bits of the 32-bit part, not of the 40-bit value.
  if (((value >> 31) & 1) == ((value >> 30) & 1)) sr |= SR_TOP_BITS_EQUAL;
}

inline void Interpreter::UpdateSR64Add(s64 a, s64 b, s64 result) {
  // The result must already be folded to 40 signed bits, for the overflow test looks at the 64-bit
  // sign: 0x7F'FFFF'FFFF + 1 shows up only once it has become -2^39.
  UpdateSR64(result, static_cast<u64>(result) < static_cast<u64>(a), ((a ^ result) & (b ^ result)) < 0);
}

inline void Interpreter::UpdateSR64Sub(s64 a, s64 b, s64 result) {
  const s64 negated = static_cast<s64>(0 - static_cast<u64>(b));
  // Carry means that no borrow happened: 5 - 3 sets it, 3 - 5 clears it, and subtracting 0 sets
  // it. Overflow is judged as for adding the negated operand.
  UpdateSR64(result, static_cast<u64>(a) >= static_cast<u64>(result), ((a ^ result) & (negated ^ result)) < 0);
}

inline u16 Interpreter::OpReadRegister(int reg) {
  reg &= 0x1F;
  switch (reg) {
    case 12:
    case 13:
    case 14:
    // Reading one of these four pops its stack, so a handler must read it just once per
    // instruction.
    case 15: return state.PopStack(static_cast<StackRegister>(reg - 12));
    case 30:
    case 31: {
      const int n = reg - 30;
      if (IsSRFlagSet(SR_MID_SATURATE)) {
        const s64 acc = GetLongAcc(n);
        // Only the value read is clamped, the accumulator stays as it is: 0x00'8000'0000 no longer
        // fits 32 signed bits and reads as 0x7FFF.
        if (acc != static_cast<s32>(acc)) return acc > 0 ? 0x7FFF : 0x8000;
      }
      return GetAccMid(n);
    }
    case 24:
    case 25: return GetAXLow(reg - 24);
    case 26:
    case 27: return GetAXHigh(reg - 26);
    case 28:
    case 29: return GetAccLow(reg - 28);
    default: return state.ReadRegister(static_cast<std::size_t>(reg));
  }
}

inline void Interpreter::OpWriteRegister(int reg, u16 value) {
  reg &= 0x1F;
  Registers& r = state.regs;
  const auto set_part = [](u64& word, int shift, u16 part) {
    word = (word & ~(u64{0xFFFF} << shift)) | (u64{part} << shift);
  };
  switch (reg) {
    case 0:
    case 1:
    case 2:
    case 3: r.ar[reg] = value; return;
    case 4:
    case 5:
    case 6:
    case 7: r.ix[reg - 4] = value; return;
    case 8:
    case 9:
    case 10:
    case 11: r.wr[reg - 8] = value; return;
    case 12:
    case 13:
    case 14:
    case 15: state.StoreStack(static_cast<StackRegister>(reg - 12), value); return;
    case 16:
    case 17: {
      // Only the low byte counts; extending its sign up to bit 63 keeps the stored form that
      // SetLongAcc sets up.
      const u64 high = static_cast<u64>(static_cast<s64>(static_cast<s8>(value)));
      r.ac[reg - 16] = (r.ac[reg - 16] & 0xFFFFFFFF) | (high << 32);
      return;
    }
    case 18: r.cr = value & 0x00FF; return;
    case 19: r.sr = value & SR_WRITABLE; return;
    case 22: state.WriteRegister(22, value & 0x00FF); return;
    case 24:
    case 25: r.ax[reg - 24] = (r.ax[reg - 24] & 0xFFFF0000u) | value; return;
    case 26:
    case 27: r.ax[reg - 26] = (r.ax[reg - 26] & 0xFFFFu) | (u32{value} << 16); return;
    case 28:
    case 29: set_part(r.ac[reg - 28], 0, value); return;
    case 30:
    // Only bits 16 to 31 change; the low and high parts do not follow.
    case 31: set_part(r.ac[reg - 30], 16, value); return;
    default: state.WriteRegister(static_cast<std::size_t>(reg), value); return;
  }
}

}  // namespace DSP::Interpreter
