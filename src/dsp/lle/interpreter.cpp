#include "dsp/lle/interpreter.hpp"

#include "dsp/emulator_services.hpp"
#include "dsp/lle/handlers.hpp"
#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/log.hpp"

namespace DSP::Interpreter {
namespace {

std::array<DecodedOp, 0x10000> s_decoded_ops{};
bool s_tables_initialized = false;

constexpr int kTestedSteps = 8;
constexpr int kUntestedSteps = 200;
constexpr u32 kInitCodeAddress = 0x81000000;
constexpr u32 kInitCodeBytes = 0x1000;
constexpr u64 kInitCodeTicks = 130;

}  // namespace

void InitInstructionTables() {
  if (s_tables_initialized) return;
  DSP::InitInstructionTable();
  // Handlers per template row first, so that the word loop is plain table reads.
  std::array<Handler, kMainTemplateCount> main{};
  std::array<Handler, kExtensionTemplateCount> extension{};
  for (std::size_t row = 0; row < main.size(); ++row) main[row] = MainHandlerFor(DSP::s_opcodes[row]);
  for (std::size_t row = 0; row < extension.size(); ++row)
    extension[row] = ExtensionHandlerFor(DSP::s_opcodes_ext[row]);
  const Handler unknown = MainHandlerFor(DSP::cw);
  for (u32 w = 0; w < 0x10000; ++w) {
    const u16 word = static_cast<u16>(w);
    const DSPOPCTemplate* opc = GetOpTemplate(word);
    const Handler handler = opc == &DSP::cw ? unknown : main[static_cast<std::size_t>(opc - DSP::s_opcodes.data())];
    const auto ext_row = static_cast<std::size_t>(GetExtOpTemplate(word) - DSP::s_opcodes_ext.data());
    s_decoded_ops[w] = {handler, extension[ext_row], opc->extended};
  }
  s_tables_initialized = true;
}

Handler GetOp(u16 word) { return s_decoded_ops[word].main; }
Handler GetExtOp(u16 word) { return s_decoded_ops[word].extension; }

Interpreter::Interpreter(DSPCore& owner) : core(owner), state(owner.dsp) { InitInstructionTables(); }

void Interpreter::ExecuteInstruction(u16 word) {
  const DecodedOp& op = s_decoded_ops[word];
  if (op.extended) op.extension(*this, word);
  op.main(*this, word);
  if (op.extended) ApplyWriteBackLog();
}

void Interpreter::Step() {
  const u8 pending = state.pending_exceptions;
  if ((pending & (1u << static_cast<int>(ExceptionType::ExternalInterrupt))) != 0 ||
      (pending != 0 && IsSRFlagSet(SR_INT_ENABLE))) {
    core.CheckExceptions();
  }
  state.step_count += 1;
  const u16 word = state.FetchInstruction(state.pc++);
  ExecuteInstruction(word);
  if (state.analyzer.IsLoopEnd(static_cast<u16>(state.pc - 1))) HandleLoop();
}

s32 Interpreter::RunCycles(s32 cycles) {
  for (int i = 0; i < kTestedSteps; ++i) {
    if ((state.control & CONTROL_HALT) != 0) return 0;
    Step();
    if (--cycles <= 0) return 0;
  }
  while (true) {
    for (int i = 0; i < kTestedSteps; ++i) {
      if ((state.control & CONTROL_HALT) != 0) return 0;
      if (state.analyzer.IsIdleSkip(state.pc)) return 0;
      Step();
      if (--cycles == 0) return 0;
    }
    for (int i = 0; i < kUntestedSteps; ++i) {
      Step();
      if (--cycles == 0) return 0;
    }
  }
}

s32 Interpreter::RunCyclesDebug(s32 cycles) {
  const auto at_breakpoint = [&] {
    if (core.breakpoints[state.pc] == 0) return false;
    core.SetState(State::Stepping);
    return true;
  };
  for (int i = 0; i < kTestedSteps; ++i) {
    if ((state.control & CONTROL_HALT) != 0) return 0;
    if (at_breakpoint()) return cycles;
    Step();
    if (--cycles <= 0) return 0;
  }
  while (true) {
    for (int i = 0; i < kTestedSteps; ++i) {
      if ((state.control & CONTROL_HALT) != 0) return 0;
      if (at_breakpoint()) return cycles;
      if (state.analyzer.IsIdleSkip(state.pc)) return 0;
      Step();
      if (--cycles == 0) return 0;
    }
    for (int i = 0; i < kUntestedSteps; ++i) {
      if (at_breakpoint()) return cycles;
      Step();
      if (--cycles == 0) return 0;
    }
  }
}

s32 Interpreter::RunCyclesThread(s32 cycles) {
  while (true) {
    if ((state.control & CONTROL_HALT) != 0) return 0;
    if (state.external_interrupt_waiting.exchange(false)) core.CheckExternalInterrupt();
    Step();
    if (--cycles <= 0) return 0;
  }
}

void Interpreter::WriteControlRegister(u16 value) {
  const u16 old = state.control;
  if (((old ^ value) & CONTROL_HALT) != 0) {
    LogInfo("DSP_CONTROL halt bit changed: {:04x} -> {:04x}, PC {:04x}", old, value, state.pc);
  }
  if ((value & CONTROL_RESET) != 0) {
    LogInfo("DSP_CONTROL RESET");
    core.Reset();
    value &= static_cast<u16>(~CONTROL_RESET);
  }
  if ((old & CONTROL_INIT) != 0 && (value & CONTROL_INIT) == 0) {
    LogInfo("DSP_CONTROL INIT");
    state.pc = 0;
    state.UnprotectInstructionMemory();
    Host::DMAToDSP({state.iram, kMemoryWords}, 0, kInitCodeAddress, kInitCodeBytes);
    state.ProtectInstructionMemory();
    Host::CodeLoaded(core);
    value = static_cast<u16>((value & ~CONTROL_INIT) | CONTROL_INIT_CODE);
    state.init_code_deadline = Core::System::GetInstance().GetSystemTimers().GetFakeTimeBase() + kInitCodeTicks;
  }
  state.control = value;
}

u16 Interpreter::ReadControlRegister() {
  if ((state.control & CONTROL_INIT_CODE) != 0) {
    if (Core::System::GetInstance().GetSystemTimers().GetFakeTimeBase() >= state.init_code_deadline) {
      state.control &= static_cast<u16>(~CONTROL_INIT_CODE);
    } else {
      Core::System::GetInstance().GetCoreTiming().ForceExceptionCheck(50);
    }
  }
  return state.control;
}

bool Interpreter::CheckCondition(u8 code) const {
  const u16 sr = state.regs.sr;
  const bool less = ((sr & SR_OVERFLOW) != 0) != ((sr & SR_SIGN) != 0);
  const bool zero = (sr & SR_ZERO) != 0;
  const bool above = (sr & SR_ABOVE_S32) != 0;
  const bool top_equal = (sr & SR_TOP_BITS_EQUAL) != 0;
  switch (code & 0xF) {
    case 0x0: return !less;
    case 0x1: return less;
    case 0x2: return !less && !zero;
    case 0x3: return less || zero;
    case 0x4: return !zero;
    case 0x5: return zero;
    case 0x6: return (sr & SR_CARRY) == 0;
    case 0x7: return (sr & SR_CARRY) != 0;
    case 0x8: return !above;
    case 0x9: return above;
    case 0xA: return (above || top_equal) && !zero;
    case 0xB: return zero || (!above && !top_equal);
    case 0xC: return (sr & SR_LOGIC_ZERO) == 0;
    case 0xD: return (sr & SR_LOGIC_ZERO) != 0;
    case 0xE: return (sr & SR_OVERFLOW) != 0;
    default: return true;
  }
}

// Each address register steps inside a window whose size is the power of two not below WR + 1.
u16 Interpreter::IncrementAddressRegister(int reg) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 m = (wr | 1) << 1;
  u32 nar = ar + 1;
  if ((nar ^ ar) > m) nar -= wr + 1;
  return static_cast<u16>(nar);
}

u16 Interpreter::DecrementAddressRegister(int reg) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 m = (wr | 1) << 1;
  u32 nar = ar + wr;
  if (((nar ^ ar) & m) > wr) nar -= wr + 1;
  return static_cast<u16>(nar);
}

u16 Interpreter::IncreaseAddressRegister(int reg, s16 step) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 ix = static_cast<u32>(static_cast<s32>(step));
  const u32 m = (wr | 1) << 1;
  u32 nar = ar + ix;
  const u32 d = (nar ^ ar ^ ix) & m;
  if (step >= 0) {
    if (d > wr) nar -= wr + 1;
  } else if ((((nar + wr + 1) ^ nar) & d) <= wr) {
    nar += wr + 1;
  }
  return static_cast<u16>(nar);
}

u16 Interpreter::DecreaseAddressRegister(int reg, s16 step) const {
  const u32 ar = state.regs.ar[reg];
  const u32 wr = state.regs.wr[reg];
  const u32 ix = static_cast<u32>(static_cast<s32>(step));
  const u32 m = (wr | 1) << 1;
  u32 nar = ar - ix;
  const u32 d = (nar ^ ar ^ ~ix) & m;
  if (step < 0 && step != -32768) {
    if (d > wr) nar -= wr + 1;
  } else if ((((nar + wr + 1) ^ nar) & d) <= wr) {
    nar += wr + 1;
  }
  return static_cast<u16>(nar);
}

s64 Interpreter::GetLongProduct() const {
  const u64 prod = state.regs.prod;
  const s64 low = static_cast<s64>(prod & 0xFFFF);
  const s64 m1 = static_cast<s64>((prod >> 16) & 0xFFFF);
  const s64 high = static_cast<s8>(static_cast<u8>(prod >> 32));
  const s64 m2 = static_cast<s64>((prod >> 48) & 0xFFFF);
  return static_cast<s64>(static_cast<u64>(high) << 32) + ((m1 + m2) << 16) + low;
}

s64 Interpreter::GetLongProductRounded() const {
  const s64 p = GetLongProduct();
  return (p & 0x10000) != 0 ? (p + 0x8000) & ~s64{0xFFFF} : (p + 0x7FFF) & ~s64{0xFFFF};
}

s64 Interpreter::Multiply(u16 a, u16 b, u8 sign) const {
  s64 product = 0;
  if (sign == 1 && IsSRFlagSet(SR_MUL_UNSIGNED)) {
    product = static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b));
  } else if (sign == 2 && IsSRFlagSet(SR_MUL_UNSIGNED)) {
    product = static_cast<s64>(a) * static_cast<s16>(b);
  } else {
    product = static_cast<s64>(static_cast<s16>(a)) * static_cast<s16>(b);
  }
  if (!IsSRFlagSet(SR_MUL_NO_SHIFT)) product <<= 1;
  return product;
}

s64 Interpreter::MultiplyMulX(u8 first_high, u8 second_high, u16 x, u16 y) const {
  if (first_high == 0 && second_high == 0) return Multiply(x, y, 1);
  if (first_high == 0) return Multiply(x, y, 2);
  if (second_high == 0) return Multiply(y, x, 2);
  return Multiply(x, y, 0);
}

void Interpreter::UpdateSR16(s16 value, bool carry, bool overflow, bool above_s32) {
  u16& sr = state.regs.sr;
  sr &= static_cast<u16>(~SR_ARITHMETIC_FLAGS);
  if (carry) sr |= SR_CARRY;
  if (overflow) sr |= SR_OVERFLOW | SR_OVERFLOW_STICKY;
  if (value == 0) sr |= SR_ZERO;
  if (value < 0) sr |= SR_SIGN;
  if (above_s32) sr |= SR_ABOVE_S32;
  if (((value >> 15) & 1) == ((value >> 14) & 1)) sr |= SR_TOP_BITS_EQUAL;
}

void Interpreter::UpdateSR64(s64 value, bool carry, bool overflow) {
  u16& sr = state.regs.sr;
  sr &= static_cast<u16>(~SR_ARITHMETIC_FLAGS);
  if (carry) sr |= SR_CARRY;
  if (overflow) sr |= SR_OVERFLOW | SR_OVERFLOW_STICKY;
  if (value == 0) sr |= SR_ZERO;
  if (value < 0) sr |= SR_SIGN;
  if (value != static_cast<s32>(value)) sr |= SR_ABOVE_S32;
  if (((value >> 31) & 1) == ((value >> 30) & 1)) sr |= SR_TOP_BITS_EQUAL;
}

void Interpreter::UpdateSR64Add(s64 a, s64 b, s64 result) {
  UpdateSR64(result, static_cast<u64>(result) < static_cast<u64>(a), ((a ^ result) & (b ^ result)) < 0);
}

void Interpreter::UpdateSR64Sub(s64 a, s64 b, s64 result) {
  const s64 negated = static_cast<s64>(0 - static_cast<u64>(b));
  UpdateSR64(result, static_cast<u64>(a) >= static_cast<u64>(result), ((a ^ result) & (negated ^ result)) < 0);
}

void Interpreter::UpdateSRLogicZero(bool zero) {
  if (zero) {
    state.regs.sr |= SR_LOGIC_ZERO;
  } else {
    state.regs.sr &= static_cast<u16>(~SR_LOGIC_ZERO);
  }
}

u16 Interpreter::OpReadRegister(int reg) {
  reg &= 0x1F;
  switch (reg) {
    case 12:
    case 13:
    case 14:
    case 15: return state.PopStack(static_cast<StackRegister>(reg - 12));
    case 30:
    case 31: {
      const int n = reg - 30;
      if (IsSRFlagSet(SR_MID_SATURATE)) {
        const s64 acc = GetLongAcc(n);
        if (acc != static_cast<s32>(acc)) return acc > 0 ? 0x7FFF : 0x8000;
      }
      return GetAccMid(n);
    }
    default: return state.ReadRegister(static_cast<std::size_t>(reg));
  }
}

void Interpreter::OpWriteRegister(int reg, u16 value) {
  reg &= 0x1F;
  switch (reg) {
    case 12:
    case 13:
    case 14:
    case 15: state.StoreStack(static_cast<StackRegister>(reg - 12), value); return;
    case 16:
    case 17: {
      const u64 high = static_cast<u64>(static_cast<s64>(static_cast<s8>(value)));
      state.regs.ac[reg - 16] = (state.regs.ac[reg - 16] & 0xFFFFFFFF) | (high << 32);
      return;
    }
    case 18: state.regs.cr = value & 0x00FF; return;
    case 19: state.regs.sr = value & SR_WRITABLE; return;
    case 22: state.WriteRegister(22, value & 0x00FF); return;
    default: state.WriteRegister(static_cast<std::size_t>(reg), value); return;
  }
}

void Interpreter::ConditionalExtendAccum(int reg) {
  if (reg != 30 && reg != 31) return;
  if (!IsSRFlagSet(SR_MID_SATURATE)) return;
  const int n = reg - 30;
  const s64 mid = static_cast<s16>(GetAccMid(n));
  SetLongAcc(n, mid << 16);
}

void Interpreter::ApplyWriteBackLog() {
  for (int slot = 0; slot < kBacklogSlots && backlog_reg_[slot] != -1; ++slot) {
    OpWriteRegister(backlog_reg_[slot], backlog_value_[slot]);
    backlog_reg_[slot] = -1;
  }
}

void Interpreter::HandleLoop() {
  Registers& r = state.regs;
  if (r.st[kLoopAddressStack] == 0 || r.st[kLoopCounterStack] == 0) return;
  if (state.pc != static_cast<u16>(r.st[kLoopAddressStack] + 1)) return;
  r.st[kLoopCounterStack] -= 1;
  if (r.st[kLoopCounterStack] == 0) {
    state.PopStack(kCallStack);
    state.PopStack(kLoopAddressStack);
    state.PopStack(kLoopCounterStack);
  } else {
    state.pc = r.st[kCallStack];
  }
}

}  // namespace DSP::Interpreter
