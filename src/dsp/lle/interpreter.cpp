/*
 * Executes DSP words by table look-up: the constructor makes sure the table is built, and a step
 * fetches a word, advances pc, calls the decoded handlers and then closes a hardware loop if pc
 * has passed its end. The run loops differ in what they test between steps: halt, idle skip,
 * breakpoints or a waiting external interrupt. Instruction handlers call back into this class for
 * conditions, flags and accumulator extension. The control register methods share the state's
 * control word with the run loops, so a halt bit written there ends a run at its next halt test.
 */
#include "dsp/lle/interpreter.hpp"

#include <algorithm>

#include "dsp/emulator_services.hpp"
#include "dsp/lle/handlers.hpp"
#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/log.hpp"

namespace DSP::Interpreter {
namespace {

// Every word's main handler and extension handler (null for none), one load away from the fetched word.
// Words from 0x3000 up carry an extension, selected by their low byte (low 7 bits for 0x3xxx).
std::array<DecodedOp, 0x10000> s_op_table{};
constexpr u16 kFirstExtendedWord = 0x3000;
bool s_tables_initialized = false;

[[gnu::always_inline]] inline DecodedOp Decode(u16 word) { return s_op_table[word]; }

constexpr int kTestedSteps = 8;
constexpr int kUntestedSteps = 200;
constexpr u32 kInitCodeAddress = 0x81000000;
constexpr u32 kInitCodeBytes = 0x1000;
// Counted in units of GetFakeTimeBase(), not in DSP cycles.
constexpr u64 kInitCodeTicks = 130;

}  // namespace

void InitInstructionTables() {
  if (s_tables_initialized) return;
  DSP::InitInstructionTable();
  // Main handlers by template row, and last the one for words no template matches.
  std::array<Handler, kMainTemplateCount + 1> main_handlers{};
  for (std::size_t row = 0; row < kMainTemplateCount; ++row) main_handlers[row] = MainHandlerFor(DSP::s_opcodes[row]);
  main_handlers[kMainTemplateCount] = MainHandlerFor(DSP::cw);
  std::array<Extension, 256> extension_handlers{};
  for (u32 selector = 0; selector < 256; ++selector) {
    // The 0x4 in the top digit makes the whole low byte the selector; with 0x3 only seven bits
    // would count and the upper 128 entries would repeat the lower ones.
    const Extension handler =
        ExtensionHandlerFor(*GetExtOpTemplate(static_cast<u16>(0x4000 | selector)), static_cast<u8>(selector));
    // Null lets the dispatcher call the main handler directly; GetExtOp turns it back into the
    // no-operation handler for its callers.
    extension_handlers[selector] = handler == NoOperationExtension() ? nullptr : handler;
  }
  for (u32 w = 0; w < 0x10000; ++w) {
    const DSPOPCTemplate* opc = GetOpTemplate(static_cast<u16>(w));
    // cw lies outside s_opcodes, so it must be singled out before the pointer difference is used
    // as a row number.
    s_op_table[w] = {
        main_handlers[opc == &DSP::cw ? kMainTemplateCount : static_cast<std::size_t>(opc - DSP::s_opcodes.data())],
        w >= kFirstExtendedWord ? extension_handlers[extension_selector(static_cast<u16>(w))] : nullptr};
  }
  s_tables_initialized = true;
}

Handler GetOp(u16 word) { return Decode(word).main; }
Extension GetExtOp(u16 word) {
  const Extension extension = Decode(word).extension;
  return extension != nullptr ? extension : NoOperationExtension();
}

Interpreter::Interpreter(DSPCore& owner) : core(owner), state(owner.dsp) { InitInstructionTables(); }

void Interpreter::ExecuteInstruction(u16 word) {
  const DecodedOp op = Decode(word);
  if (op.extension != nullptr) {
    op.extension(*this, word, op.main);
  } else {
    op.main(*this, word);
  }
}

namespace {

// The step of every run loop, inlined into each. The state comes as its own argument so that a loop keeps
// it in a register across the handler calls.
[[gnu::always_inline]] inline void step(Interpreter& interpreter, SDSP& s) {
  const u8 pending = s.pending_exceptions;
  // A pending external interrupt gets through even with SR_INT_ENABLE clear; the other exceptions
  // wait for that bit.
  if (pending != 0 && ((pending & (1u << static_cast<int>(ExceptionType::ExternalInterrupt))) != 0 ||
                       (s.regs.sr & SR_INT_ENABLE) != 0)) {
    s.CheckExceptions();
  }
  s.step_count += 1;
  // pc advances before the handler runs, so handlers find it at their second word or at the return
  // address.
  const u16 word = s.FetchInstruction(s.pc++);
  const DecodedOp op = Decode(word);
  if (op.extension != nullptr) {
    op.extension(interpreter, word, op.main);
  } else {
    op.main(interpreter, word);
  }
  // HandleLoop acts only when pc has just passed the innermost loop's end, so that cheap test comes first
  // and the loop-end mark is looked up only then.
  const u16 pc = s.pc;
  if (pc == static_cast<u16>(s.regs.st[kLoopAddressStack] + 1) && s.analyzer.IsLoopEnd(static_cast<u16>(pc - 1))) {
    interpreter.HandleLoop();
  }
}

}  // namespace

void Interpreter::Step() { step(*this, state); }

// Counts each instruction as one cycle and returns 0 on every path, even when a halt or idle skip
// gives up the rest. The first eight steps ignore idle skips, so a run that starts on one still
// makes progress. For 1000 cycles it takes 8 steps, then four rounds of 8 + 200, then 8 and a last
// 152.
s32 Interpreter::RunCycles(s32 cycles) {
  SDSP& s = state;
  for (int i = 0; i < kTestedSteps; ++i) {
    if ((s.control & CONTROL_HALT) != 0) return 0;
    step(*this, s);
    if (--cycles <= 0) return 0;
  }
  // From here on the count is at least 1 before every step and the run ends when it reaches 0 exactly.
  while (true) {
    for (int i = 0; i < kTestedSteps; ++i) {
      if ((s.control & CONTROL_HALT) != 0) return 0;
      if (s.analyzer.IsIdleSkip(s.pc)) return 0;
      step(*this, s);
      if (--cycles == 0) return 0;
    }
    // The limit keeps the count from going below 0, which the exact tests against 0 rely on.
    const int untested = std::min(cycles, kUntestedSteps);
    for (int i = 0; i < untested; ++i) step(*this, s);
    cycles -= untested;
    if (cycles == 0) return 0;
  }
}

s32 Interpreter::RunCyclesDebug(s32 cycles) {
  const auto at_breakpoint = [&] {
    // Tested before the step, so the instruction at the breakpoint has not run yet and the caller
    // gets the unused cycles back.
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
    // The exchange takes the request and clears it in one operation, so one request is handled
    // once. A halted core returns earlier and leaves it waiting.
    if (state.external_interrupt_waiting.exchange(false)) core.CheckExternalInterrupt();
    step(*this, state);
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
  // Only a change of INIT from 1 to 0 loads the code. The old value was saved at the top because
  // the reset above may have changed the state.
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
      // No timer clears this bit; the first read at or after the deadline does.
      state.control &= static_cast<u16>(~CONTROL_INIT_CODE);
    } else {
      Core::System::GetInstance().GetCoreTiming().ForceExceptionCheck(50);
    }
  }
  return state.control;
}

bool Interpreter::CheckCondition(u8 code) const {
  const u16 sr = state.regs.sr;
  // Signed less-than: overflow means the sign is inverted, so exactly one of the two flags must be
  // set. Codes 0x0-0xD form pairs in which the odd code is the negation of the even one.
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

void Interpreter::UpdateSRLogicZero(bool zero) {
  if (zero) {
    state.regs.sr |= SR_LOGIC_ZERO;
  } else {
    state.regs.sr &= static_cast<u16>(~SR_LOGIC_ZERO);
  }
}

void Interpreter::ConditionalExtendAccum(int reg) {
  if (reg != 30 && reg != 31) return;
  if (!IsSRFlagSet(SR_MID_SATURATE)) return;
  const int n = reg - 30;
  const s64 mid = static_cast<s16>(GetAccMid(n));
  // Fills the high word with the sign and clears the low word: 0x8000 becomes 0xFF'8000'0000.
  SetLongAcc(n, mid << 16);
}

void Interpreter::HandleLoop() {
  Registers& r = state.regs;
  if (r.st[kLoopAddressStack] == 0 || r.st[kLoopCounterStack] == 0) return;
  if (state.pc != static_cast<u16>(r.st[kLoopAddressStack] + 1)) return;
  r.st[kLoopCounterStack] -= 1;
  if (r.st[kLoopCounterStack] == 0) {
    // All three stacks were pushed together at the loop's start and must be popped together, or an
    // enclosing loop would see mismatched entries.
    state.PopStack(kCallStack);
    state.PopStack(kLoopAddressStack);
    state.PopStack(kLoopCounterStack);
  } else {
    // The start address is read without popping, so it stays for the next pass. Calls made inside
    // the body must have returned by now, or the top entry would be theirs.
    state.pc = r.st[kCallStack];
  }
}

}  // namespace DSP::Interpreter
