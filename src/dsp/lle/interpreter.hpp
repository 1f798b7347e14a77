// Executes DSP instructions one at a time on the state of its core: the run loops, the control register as
// the CPU sees it, condition codes, the wrapping address registers, accumulator and product access,
// multiplication, status-register updates, register access by number and the hardware loops. An extension
// runs before its main instruction but records its register changes in a write-back log applied after it,
// so that the main instruction still sees the old values.
#pragma once

#include <array>

#include "base/types.hpp"
#include "dsp/lle/core.hpp"

namespace DSP::Interpreter {

class Interpreter;
using Handler = void (*)(Interpreter&, u16 word);

struct DecodedOp {
  Handler main;
  Handler extension;
  bool extended;
};

void InitInstructionTables();
Handler GetOp(u16 word);
Handler GetExtOp(u16 word);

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
  bool IsSRFlagSet(u16 mask) const { return (state.regs.sr & mask) != 0; }
  bool CheckCondition(u8 code) const;

  u16 IncrementAddressRegister(int reg) const;
  u16 DecrementAddressRegister(int reg) const;
  u16 IncreaseAddressRegister(int reg, s16 step) const;
  u16 DecreaseAddressRegister(int reg, s16 step) const;

  s64 GetLongAcc(int n) const { return static_cast<s64>(state.regs.ac[n] << 24) >> 24; }
  void SetLongAcc(int n, s64 value) {
    state.regs.ac[n] = static_cast<u64>(static_cast<s64>(static_cast<u64>(value) << 24) >> 24);
  }
  u16 GetAccLow(int n) const { return static_cast<u16>(state.regs.ac[n]); }
  u16 GetAccMid(int n) const { return static_cast<u16>(state.regs.ac[n] >> 16); }
  u16 GetAccHigh(int n) const { return static_cast<u16>(state.regs.ac[n] >> 32); }
  s32 GetLongACX(int n) const { return static_cast<s32>(state.regs.ax[n]); }
  u16 GetAXLow(int n) const { return static_cast<u16>(state.regs.ax[n]); }
  u16 GetAXHigh(int n) const { return static_cast<u16>(state.regs.ax[n] >> 16); }

  s64 GetLongProduct() const;
  s64 GetLongProductRounded() const;
  void SetLongProduct(s64 value) { state.regs.prod = static_cast<u64>(value) & 0xFF'FFFF'FFFFull; }
  s64 Multiply(u16 a, u16 b, u8 sign) const;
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

  void WriteToBackLog(int slot, int reg, u16 value) {
    backlog_value_[slot] = value;
    backlog_reg_[slot] = reg;
  }
  void ApplyWriteBackLog();

  void HandleLoop();
  u16 FetchImmediate() { return state.FetchInstruction(state.pc++); }

  DSPCore& core;
  SDSP& state;

 private:
  static constexpr int kBacklogSlots = 5;
  std::array<u16, kBacklogSlots> backlog_value_{};
  std::array<int, kBacklogSlots> backlog_reg_{-1, -1, -1, -1, -1};
};

}  // namespace DSP::Interpreter
