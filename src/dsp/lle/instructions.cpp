// What each main instruction does to the DSP state.
#include <string_view>
#include <utility>

#include "dsp/lle/handlers.hpp"
#include "dsp/log.hpp"

namespace DSP::Interpreter {
namespace {

using I = Interpreter;

constexpr int bit(u16 w, int n) { return (w >> n) & 1; }
// Only the low byte of the word counts, read as signed: 0x04FE gives -2. The wide result lets
// callers scale it by 0x10000 without overflow or cut it back to u16, where -2 becomes 0xFFFE.
constexpr s64 sext8_16(u16 w) { return static_cast<s8>(static_cast<u8>(w)); }

// Status rules of the logic instructions on a middle word.
void update_logic(I& i, int d) {
  // The whole accumulator is read as well as the middle word, because the last argument asks
  // whether its value fits in a signed 32-bit number. With high 0x00, middle 0x8000 and low 0, the
  // middle word alone is negative, yet the accumulator is 0x80000000 and does not fit.
  const s64 acc = i.GetLongAcc(d);
  i.UpdateSR16(static_cast<s16>(i.GetAccMid(d)), false, false, acc != static_cast<s32>(acc));
}
// Register 30 + d is AC0.M or AC1.M. This path leaves out the sign extension that load_register
// applies, so ilrr_form, which does need it, asks for it separately.
void set_mid(I& i, int d, u16 value) { i.state.WriteRegister(30 + d, value); }

// The AX half named by a 2-bit field: AX0.L, AX1.L, AX0.H, AX1.H.
s64 ax_part(I& i, int s) {
  // Bit 0 of the field picks the AX register and bit 1 its half. The half comes back sign-extended
  // but unscaled; callers multiply by 0x10000 to line it up with the accumulator's middle word.
  const int n = s & 1;
  return static_cast<s16>(s >= 2 ? i.GetAXHigh(n) : i.GetAXLow(n));
}

// The old value must be read before SetLongAcc overwrites it, since the flags need both inputs.
// The sum is read back rather than reused because storing reduces it to 40 bits. The operand is in
// accumulator scale: 1 counts in the low word, 0x10000 in the middle word.
void add_to(I& i, int d, s64 operand) {
  const s64 old = i.GetLongAcc(d);
  i.SetLongAcc(d, old + operand);
  i.UpdateSR64Add(old, operand, i.GetLongAcc(d));
}
void sub_from(I& i, int d, s64 operand) {
  const s64 old = i.GetLongAcc(d);
  i.SetLongAcc(d, old - operand);
  i.UpdateSR64Sub(old, operand, i.GetLongAcc(d));
}
// Shared ending of operations with no second operand for carry or overflow, such as shifts, clears
// and accumulator moves. The flags come from the value as stored, after the cut to 40 bits.
void move_to(I& i, int d, s64 value) {
  i.SetLongAcc(d, value);
  i.UpdateSR64(i.GetLongAcc(d));
}
void compare(I& i, s64 a, s64 b) {
  // Sign-extends the difference from bit 39, as a stored result would be, without touching an
  // accumulator. For a = 0x7F'FFFF'FFFF and b = -1 the difference 0x80'0000'0000 becomes negative,
  // which the flag update can then recognise as overflow. The left shift is done unsigned so that
  // it cannot overflow a signed type.
  const s64 diff = static_cast<s64>(static_cast<u64>(a - b) << 24) >> 24;
  i.UpdateSR64Sub(a, b, diff);
}

// Shifts on the 40-bit value; a logical one sees it as unsigned.
void shift_left(I& i, int d, int n) { move_to(i, d, static_cast<s64>(static_cast<u64>(i.GetLongAcc(d)) << n)); }
void shift_right_logical(I& i, int d, int n) {
  // The mask drops the copies of the sign above bit 39, which would otherwise move down into the
  // result: -1 shifted by 1 has to give 0x7F'FFFF'FFFF, not -1 again.
  move_to(i, d, static_cast<s64>((static_cast<u64>(i.GetLongAcc(d)) & 0xFF'FFFF'FFFFull) >> n));
}
void shift_right_arithmetic(I& i, int d, int n) { move_to(i, d, i.GetLongAcc(d) >> n); }

// Shift by a register: an amount whose bit 6 is set counts the other way.
void shift_by(I& i, int d, u16 amount, bool arithmetic, bool right_when_negative) {
  // Bits 0-6 act as a signed 7-bit count. 0x7F has n = 0x3F and bit 6 set, so it is -1 and the
  // count is 0x40 - 0x3F = 1; 0x03 is simply 3. An amount of 0x40 has n = 0 and shifts nothing,
  // but still refreshes the flags.
  const int n = amount & 0x3F;
  if (n == 0) return move_to(i, d, i.GetLongAcc(d));
  const bool negative = (amount & 0x40) != 0;
  const bool right = negative == right_when_negative;
  const int count = negative ? 0x40 - n : n;
  if (!right) return shift_left(i, d, count);
  if (arithmetic) return shift_right_arithmetic(i, d, count);
  shift_right_logical(i, d, count);
}

void nop(I& i, u16 w) {
  // This handler also stands in for words without a template or a named handler, so only the
  // genuine zero word passes silently.
  if (w != 0) LogError("LLE: Unrecognized opcode {:#06x}", w);
  (void)i;
}
// The main part does nothing, but an extension in the low byte still runs, because the dispatcher
// calls the extension and hands it this handler.
void nx(I&, u16) {}
void halt(I& i, u16) {
  i.state.control |= CONTROL_HALT;
  // pc already points past the HALT word, so stepping back leaves it on the HALT. A run loop that
  // does not test the halt bit after every step then repeats the HALT instead of running on into
  // the next instruction.
  i.state.pc -= 1;
}

void call(I& i, u16 w) {
  // The target word is fetched before the condition is tested, so that pc moves past it even when
  // the call is not taken. The same pc is then the return address. jcc depends on this order too.
  const u16 target = i.FetchImmediate();
  if (!i.CheckCondition(w & 0xF)) return;
  i.state.StoreStack(kCallStack, i.state.pc);
  i.state.pc = target;
}
void callr(I& i, u16 w) {
  if (!i.CheckCondition(w & 0xF)) return;
  // There is no second word here, so pc is already the return address. The 3-bit field reaches
  // registers 0-7 only, the address and index registers.
  const u16 target = i.OpReadRegister((w >> 5) & 7);
  i.state.StoreStack(kCallStack, i.state.pc);
  i.state.pc = target;
}
void jcc(I& i, u16 w) {
  const u16 target = i.FetchImmediate();
  if (i.CheckCondition(w & 0xF)) i.state.pc = target;
}
void jmprcc(I& i, u16 w) {
  if (i.CheckCondition(w & 0xF)) i.state.pc = i.OpReadRegister((w >> 5) & 7);
}
void ifcc(I& i, u16 w) {
  // The next instruction runs when the condition holds and is skipped when it fails; the handler
  // itself never jumps to a target.
  if (!i.CheckCondition(w & 0xF)) i.state.SkipInstruction();
}
void ret(I& i, u16 w) {
  if (i.CheckCondition(w & 0xF)) i.state.pc = i.state.PopStack(kCallStack);
}
void rti(I& i, u16 w) {
  if (!i.CheckCondition(w & 0xF)) return;
  // SR and the return address lie on different stacks, so each is popped from its own. When the
  // condition fails, both stacks stay as they are.
  i.state.regs.sr = i.state.PopStack(kDataStack);
  i.state.pc = i.state.PopStack(kCallStack);
}

// Repeats the one instruction that follows. That address is pushed both as the start and as the
// end of the loop, and HandleLoop counts down after each pass. With LOOPI 3 at 0x0100, both are
// 0x0101; the passes take the counter to 2, 1 and 0, so the body runs three times. A count of zero
// pushes nothing and skips the body.
void start_loop(I& i, u16 count) {
  if (count == 0) return i.state.SkipInstruction();
  i.state.StoreStack(kCallStack, i.state.pc);
  i.state.StoreStack(kLoopAddressStack, i.state.pc);
  i.state.StoreStack(kLoopCounterStack, count);
}
void start_block_loop(I& i, u16 count) {
  // The second word is the address of the last instruction in the block, not the one after it. It
  // has to be fetched before the pushes, because the pc saved as the start of the body must lie
  // past it.
  const u16 end = i.FetchImmediate();
  if (count == 0) {
    // An empty loop must still leave the block: pc goes to the last instruction, which is then
    // skipped whatever its length.
    i.state.pc = end;
    return i.state.SkipInstruction();
  }
  i.state.StoreStack(kCallStack, i.state.pc);
  i.state.StoreStack(kLoopAddressStack, end);
  i.state.StoreStack(kLoopCounterStack, count);
}
void loop(I& i, u16 w) { start_loop(i, i.OpReadRegister(w & 0x1F)); }
void loopi(I& i, u16 w) { start_loop(i, w & 0xFF); }
void bloop(I& i, u16 w) { start_block_loop(i, i.OpReadRegister(w & 0x1F)); }
void bloopi(I& i, u16 w) { start_block_loop(i, w & 0xFF); }

// The write must come first, because the extension works from the middle word it finds in the
// accumulator. For registers other than AC0.M and AC1.M the second call does nothing.
void load_register(I& i, int reg, u16 value) {
  i.OpWriteRegister(reg, value);
  i.ConditionalExtendAccum(reg);
}
// CR supplies the upper half of the address and the instruction the lower half: CR = 0x00FF with
// low byte 0xC8 gives 0xFFC8. Only the low byte of CR survives the cast.
u16 short_address(I& i, u16 w) { return static_cast<u16>((i.state.regs.cr << 8) | (w & 0xFF)); }

void lr(I& i, u16 w) { load_register(i, w & 0x1F, i.state.ReadDMEM(i.FetchImmediate())); }
void sr(I& i, u16 w) {
  const u16 address = i.FetchImmediate();
  i.state.WriteDMEM(address, i.OpReadRegister(w & 0x1F));
}
void lri(I& i, u16 w) { load_register(i, w & 0x1F, i.FetchImmediate()); }
// The 3-bit field covers registers 0x18-0x1F, the AX halves and the low and middle accumulator
// words. A byte of 0x80 loads 0xFF80, and a middle word may then be extended as after any other
// load.
void lris(I& i, u16 w) { load_register(i, 0x18 + ((w >> 8) & 7), static_cast<u16>(sext8_16(w))); }
void lrs(I& i, u16 w) { load_register(i, 0x18 + ((w >> 8) & 7), i.state.ReadDMEM(short_address(i, w))); }
// The field has only two bits here, so the sources are 0x1C-0x1F, the low and middle accumulator
// words; lrs can reach the AX halves as well.
void srs(I& i, u16 w) { i.state.WriteDMEM(short_address(i, w), i.OpReadRegister(0x1C + ((w >> 8) & 3))); }
void srsh(I& i, u16 w) { i.state.WriteDMEM(short_address(i, w), i.OpReadRegister(0x10 + bit(w, 8))); }
void si(I& i, u16 w) {
  const u16 value = i.FetchImmediate();
  // The address is the sign-extended byte and does not involve CR: 0xC8 gives 0xFFC8, while 0x10
  // gives 0x0010.
  i.state.WriteDMEM(static_cast<u16>(sext8_16(w)), value);
}

enum class Step { None, Decrement, Increment, Index };
// Returns the address register's next value and leaves the write to the caller, which can
// therefore finish its memory access with the old address first. Index uses the IX register of the
// same number.
[[gnu::always_inline]] inline u16 stepped(I& i, int reg, Step step) {
  switch (step) {
    case Step::Decrement: return i.DecrementAddressRegister(reg);
    case Step::Increment: return i.IncrementAddressRegister(reg);
    case Step::Index: return i.IncreaseAddressRegister(reg, static_cast<s16>(i.state.regs.ix[reg]));
    default: return i.state.regs.ar[reg];
  }
}

template <Step kStep>
void lrr_form(I& i, u16 w) {
  const int s = (w >> 5) & 3;
  load_register(i, w & 0x1F, i.state.ReadDMEM(i.state.regs.ar[s]));
  // The write-back follows the load, so if the loaded register is this same address register, the
  // write-back has the last word. With Step::None it just writes the loaded value again.
  i.state.regs.ar[s] = stepped(i, s, kStep);
}
template <Step kStep>
void srr_form(I& i, u16 w) {
  const int d = (w >> 5) & 3;
  // The store happens before the step, so both the address and, when the source is this same
  // register, the stored value are the ones from before the step.
  i.state.WriteDMEM(i.state.regs.ar[d], i.OpReadRegister(w & 0x1F));
  i.state.regs.ar[d] = stepped(i, d, kStep);
}
template <Step kStep>
void ilrr_form(I& i, u16 w) {
  const int s = w & 3;
  const int d = bit(w, 8);
  // The address register points into instruction memory here, unlike in lrr_form, which reads data
  // memory.
  set_mid(i, d, i.state.FetchInstruction(i.state.regs.ar[s]));
  i.ConditionalExtendAccum(0x1E + d);
  i.state.regs.ar[s] = stepped(i, s, kStep);
}
void mrr(I& i, u16 w) { load_register(i, (w >> 5) & 0x1F, i.OpReadRegister(w & 0x1F)); }

void dar(I& i, u16 w) { i.state.regs.ar[w & 3] = i.DecrementAddressRegister(w & 3); }
void iar(I& i, u16 w) { i.state.regs.ar[w & 3] = i.IncrementAddressRegister(w & 3); }
void subarn(I& i, u16 w) {
  i.state.regs.ar[w & 3] = i.DecreaseAddressRegister(w & 3, static_cast<s16>(i.state.regs.ix[w & 3]));
}
void addarn(I& i, u16 w) {
  // The index register has its own field in bits 2-3, so any IX can be combined with any AR.
  // subarn and the stepping forms are tied to the IX with the AR's number.
  i.state.regs.ar[w & 3] = i.IncreaseAddressRegister(w & 3, static_cast<s16>(i.state.regs.ix[(w >> 2) & 3]));
}

// The 3-bit field is offset by 6, so only SR bits 6-13 can be reached: field 0 is bit 6 and field
// 7 is bit 13. The arithmetic flags below bit 6 are out of reach for both this and sbset.
void sbclr(I& i, u16 w) { i.state.regs.sr &= static_cast<u16>(~(1u << ((w & 7) + 6))); }
void sbset(I& i, u16 w) { i.state.regs.sr |= static_cast<u16>(1u << ((w & 7) + 6)); }
void srbith(I& i, u16 w) {
  u16& sr = i.state.regs.sr;
  // The field picks one of three mode bits, with even values clearing and odd values setting it.
  // All six mnemonics share this handler, so the word itself decides: 0x8B00 has field 3 and sets
  // SR_MUL_NO_SHIFT.
  switch ((w >> 8) & 7) {
    case 2: sr &= static_cast<u16>(~SR_MUL_NO_SHIFT); break;
    case 3: sr |= SR_MUL_NO_SHIFT; break;
    case 4: sr &= static_cast<u16>(~SR_MUL_UNSIGNED); break;
    case 5: sr |= SR_MUL_UNSIGNED; break;
    case 6: sr &= static_cast<u16>(~SR_MID_SATURATE); break;
    case 7: sr |= SR_MID_SATURATE; break;
    default: break;
  }
}

void clr(I& i, u16 w) { move_to(i, bit(w, 11), 0); }
void clrl(I& i, u16 w) {
  const int d = bit(w, 8);
  const s64 old = i.GetLongAcc(d);
  // Rounds to a multiple of 0x10000, with ties going to the even middle word. 0x18000 has bit 16
  // set, so adding 0x8000 gives 0x20000; 0x08000 has it clear, so adding 0x7FFF gives 0x0FFFF,
  // which the mask cuts to 0.
  const s64 rounded = ((old & 0x10000) != 0 ? old + 0x8000 : old + 0x7FFF) & ~s64{0xFFFF};
  move_to(i, d, rounded);
}
void addr(I& i, u16 w) { add_to(i, bit(w, 8), ax_part(i, (w >> 9) & 3) * 0x10000); }
void addax(I& i, u16 w) { add_to(i, bit(w, 8), i.GetLongACX(bit(w, 9))); }
void add(I& i, u16 w) { add_to(i, bit(w, 8), i.GetLongAcc(1 - bit(w, 8))); }
void addp(I& i, u16 w) { add_to(i, bit(w, 8), i.GetLongProduct()); }
void addaxl(I& i, u16 w) { add_to(i, bit(w, 8), i.GetAXLow(bit(w, 9))); }
void addi(I& i, u16 w) { add_to(i, bit(w, 8), static_cast<s64>(static_cast<s16>(i.FetchImmediate())) * 0x10000); }
void addis(I& i, u16 w) { add_to(i, bit(w, 8), sext8_16(w) * 0x10000); }
void incm(I& i, u16 w) { add_to(i, bit(w, 8), 0x10000); }
void inc(I& i, u16 w) { add_to(i, bit(w, 8), 1); }
void subr(I& i, u16 w) { sub_from(i, bit(w, 8), ax_part(i, (w >> 9) & 3) * 0x10000); }
void subax(I& i, u16 w) { sub_from(i, bit(w, 8), i.GetLongACX(bit(w, 9))); }
void sub(I& i, u16 w) { sub_from(i, bit(w, 8), i.GetLongAcc(1 - bit(w, 8))); }
void subp(I& i, u16 w) { sub_from(i, bit(w, 8), i.GetLongProduct()); }
void decm(I& i, u16 w) { sub_from(i, bit(w, 8), 0x10000); }
void dec(I& i, u16 w) { sub_from(i, bit(w, 8), 1); }
void neg(I& i, u16 w) {
  const int d = bit(w, 8);
  const s64 old = i.GetLongAcc(d);
  i.SetLongAcc(d, -old);
  // Flags are those of 0 - old, so the operand order matters: swapping the two would describe a
  // different subtraction.
  i.UpdateSR64Sub(0, old, i.GetLongAcc(d));
}
void absolute(I& i, u16 w) {
  const int d = bit(w, 11);
  const s64 old = i.GetLongAcc(d);
  // The most negative value, -0x80'0000'0000, has no positive counterpart in 40 bits, so storing
  // its negation brings back the same bit pattern.
  move_to(i, d, old < 0 ? -old : old);
}
void movr(I& i, u16 w) { move_to(i, bit(w, 8), ax_part(i, (w >> 9) & 3) * 0x10000); }
void movax(I& i, u16 w) { move_to(i, bit(w, 8), i.GetLongACX(bit(w, 9))); }
void mov(I& i, u16 w) { move_to(i, bit(w, 8), i.GetLongAcc(1 - bit(w, 8))); }
// The flags of the product moves see the product before it is reduced to 40 bits.
void move_product(I& i, int d, s64 value) {
  i.SetLongAcc(d, value);
  i.UpdateSR64(value);
}
void movp(I& i, u16 w) { move_product(i, bit(w, 8), i.GetLongProduct()); }
void movnp(I& i, u16 w) { move_product(i, bit(w, 8), -i.GetLongProduct()); }
void movpz(I& i, u16 w) { move_product(i, bit(w, 8), i.GetLongProductRounded()); }
void addpaxz(I& i, u16 w) {
  const int d = bit(w, 8);
  const s64 product = i.GetLongProductRounded();
  const s64 ax = i.GetLongACX(bit(w, 9)) & ~s64{0xFFFF};
  i.SetLongAcc(d, product + ax);
  const s64 result = i.GetLongAcc(d);
  // Carry is judged by an unsigned comparison of the stored sum with the unrounded product, and
  // overflow is always reported as false.
  i.UpdateSR64(result, static_cast<u64>(result) < static_cast<u64>(i.GetLongProduct()), false);
}

void tst(I& i, u16 w) { i.UpdateSR64(i.GetLongAcc(bit(w, 11))); }
void tstaxh(I& i, u16 w) { i.UpdateSR16(static_cast<s16>(i.GetAXHigh(bit(w, 8)))); }
void tstprod(I& i, u16) { i.UpdateSR64(i.GetLongProduct()); }
void cmp(I& i, u16) { compare(i, i.GetLongAcc(0), i.GetLongAcc(1)); }
void cmpaxh(I& i, u16 w) {
  compare(i, i.GetLongAcc(bit(w, 11)), static_cast<s64>(static_cast<s16>(i.GetAXHigh(bit(w, 12)))) * 0x10000);
}
void cmpi(I& i, u16 w) {
  compare(i, i.GetLongAcc(bit(w, 8)), static_cast<s64>(static_cast<s16>(i.FetchImmediate())) * 0x10000);
}
void cmpis(I& i, u16 w) { compare(i, i.GetLongAcc(bit(w, 8)), sext8_16(w) * 0x10000); }
void andcf(I& i, u16 w) {
  const u16 imm = i.FetchImmediate();
  // Sets the logic-zero flag when every bit of the immediate is set in the middle word, whereas
  // andf sets it when none is. For middle word 0x0003 and immediate 0x0001, andcf sets the flag
  // and andf clears it. An immediate of 0 sets it in both.
  i.UpdateSRLogicZero((i.GetAccMid(bit(w, 8)) & imm) == imm);
}
void andf(I& i, u16 w) {
  const u16 imm = i.FetchImmediate();
  i.UpdateSRLogicZero((i.GetAccMid(bit(w, 8)) & imm) == 0);
}

template <typename Op>
void logic(I& i, int d, u16 operand, Op op) {
  // The result must be stored before update_logic runs, since that reads the middle word back from
  // the accumulator.
  set_mid(i, d, static_cast<u16>(op(i.GetAccMid(d), operand)));
  update_logic(i, d);
}
constexpr auto kXor = [](u16 a, u16 b) { return a ^ b; };
constexpr auto kAnd = [](u16 a, u16 b) { return a & b; };
constexpr auto kOr = [](u16 a, u16 b) { return a | b; };
void xorr(I& i, u16 w) { logic(i, bit(w, 8), i.GetAXHigh(bit(w, 9)), kXor); }
void andr(I& i, u16 w) { logic(i, bit(w, 8), i.GetAXHigh(bit(w, 9)), kAnd); }
void orr(I& i, u16 w) { logic(i, bit(w, 8), i.GetAXHigh(bit(w, 9)), kOr); }
void xorc(I& i, u16 w) { logic(i, bit(w, 8), i.GetAccMid(1 - bit(w, 8)), kXor); }
void andc(I& i, u16 w) { logic(i, bit(w, 8), i.GetAccMid(1 - bit(w, 8)), kAnd); }
void orc(I& i, u16 w) { logic(i, bit(w, 8), i.GetAccMid(1 - bit(w, 8)), kOr); }
void notc(I& i, u16 w) {
  logic(i, bit(w, 8), 0, [](u16 a, u16) { return static_cast<u16>(~a); });
}
void xori(I& i, u16 w) { logic(i, bit(w, 8), i.FetchImmediate(), kXor); }
void andi(I& i, u16 w) { logic(i, bit(w, 8), i.FetchImmediate(), kAnd); }
void ori(I& i, u16 w) { logic(i, bit(w, 8), i.FetchImmediate(), kOr); }

void lsl16(I& i, u16 w) { shift_left(i, bit(w, 8), 16); }
void lsr16(I& i, u16 w) { shift_right_logical(i, bit(w, 8), 16); }
void asr16(I& i, u16 w) { shift_right_arithmetic(i, bit(w, 11), 16); }
void lsl(I& i, u16 w) { shift_left(i, bit(w, 8), w & 0x3F); }
void asl(I& i, u16 w) { shift_left(i, bit(w, 8), w & 0x3F); }
// The field holds the right shift as a negative 6-bit number: 0x3F means 1 and 0x30 means 16. The
// outer mask turns the 0x40 that comes from a zero field back into a shift of 0.
void lsr(I& i, u16 w) { shift_right_logical(i, bit(w, 8), (0x40 - (w & 0x3F)) & 0x3F); }
void asr(I& i, u16 w) { shift_right_arithmetic(i, bit(w, 8), (0x40 - (w & 0x3F)) & 0x3F); }
// The count comes from AC1.M and the shifted value is AC0. A positive count shifts right here,
// whereas in the forms that name their registers it shifts left.
void lsrn(I& i, u16) { shift_by(i, 0, i.GetAccMid(1), false, false); }
void asrn(I& i, u16) { shift_by(i, 0, i.GetAccMid(1), true, false); }
void lsrnrx(I& i, u16 w) { shift_by(i, bit(w, 8), i.GetAXHigh(bit(w, 9)), false, true); }
void asrnrx(I& i, u16 w) { shift_by(i, bit(w, 8), i.GetAXHigh(bit(w, 9)), true, true); }
void lsrnr(I& i, u16 w) { shift_by(i, bit(w, 8), i.GetAccMid(1 - bit(w, 8)), false, true); }
void asrnr(I& i, u16 w) { shift_by(i, bit(w, 8), i.GetAccMid(1 - bit(w, 8)), true, true); }

// What a multiply does with the accumulator, from the product before it.
enum class Accumulate { None, Add, Move, MoveRounded };
// The accumulator receives the product from before this instruction, so both old values are taken
// before SetLongProduct replaces it. With an old product of 0x100, a new one of 0x200 and an
// accumulator of 5, Add leaves 0x105 in the accumulator and 0x200 in the product. Mode None
// changes neither the accumulator nor the flags.
void multiply_into(I& i, u16 w, s64 product, Accumulate mode) {
  const s64 old = i.GetLongProduct();
  const s64 old_rounded = i.GetLongProductRounded();
  i.SetLongProduct(product);
  if (mode == Accumulate::None) return;
  const int d = bit(w, 8);
  const s64 acc = mode == Accumulate::Add ? i.GetLongAcc(d) + old : mode == Accumulate::Move ? old : old_rounded;
  i.SetLongAcc(d, acc);
  i.UpdateSR64(i.GetLongAcc(d));
}
s64 mul_ax(I& i, u16 w) {
  const int s = bit(w, 11);
  return i.Multiply(i.GetAXLow(s), i.GetAXHigh(s), 0);
}
s64 mul_x(I& i, u16 w) {
  // Each bit picks the low or high half, the first from AX0 and the second from AX1. The choice is
  // also passed to MultiplyMulX, not just the two values.
  const u8 first = static_cast<u8>(bit(w, 12));
  const u8 second = static_cast<u8>(bit(w, 11));
  return i.MultiplyMulX(first, second, first ? i.GetAXHigh(0) : i.GetAXLow(0), second ? i.GetAXHigh(1) : i.GetAXLow(1));
}
// The middle word is read while the argument for multiply_into is built, so the factor is the old
// one even if the same accumulator is then overwritten.
s64 mul_c(I& i, u16 w) { return i.Multiply(i.GetAccMid(bit(w, 12)), i.GetAXHigh(bit(w, 11)), 0); }

void clrp(I& i, u16) { i.state.regs.prod = 0x0010'00FF'FFF0'0000ull; }
void mulaxh(I& i, u16) { i.SetLongProduct(i.Multiply(i.GetAXHigh(0), i.GetAXHigh(0), 0)); }
void mul(I& i, u16 w) { multiply_into(i, w, mul_ax(i, w), Accumulate::None); }
void mulac(I& i, u16 w) { multiply_into(i, w, mul_ax(i, w), Accumulate::Add); }
void mulmv(I& i, u16 w) { multiply_into(i, w, mul_ax(i, w), Accumulate::Move); }
void mulmvz(I& i, u16 w) { multiply_into(i, w, mul_ax(i, w), Accumulate::MoveRounded); }
void mulx(I& i, u16 w) { multiply_into(i, w, mul_x(i, w), Accumulate::None); }
void mulxac(I& i, u16 w) { multiply_into(i, w, mul_x(i, w), Accumulate::Add); }
void mulxmv(I& i, u16 w) { multiply_into(i, w, mul_x(i, w), Accumulate::Move); }
void mulxmvz(I& i, u16 w) { multiply_into(i, w, mul_x(i, w), Accumulate::MoveRounded); }
void mulc(I& i, u16 w) { multiply_into(i, w, mul_c(i, w), Accumulate::None); }
void mulcac(I& i, u16 w) { multiply_into(i, w, mul_c(i, w), Accumulate::Add); }
void mulcmv(I& i, u16 w) { multiply_into(i, w, mul_c(i, w), Accumulate::Move); }
void mulcmvz(I& i, u16 w) { multiply_into(i, w, mul_c(i, w), Accumulate::MoveRounded); }
[[gnu::always_inline]] inline s64 maddx_product(I& i, u16 w) {
  return i.Multiply(bit(w, 9) ? i.GetAXHigh(0) : i.GetAXLow(0), bit(w, 8) ? i.GetAXHigh(1) : i.GetAXLow(1), 0);
}
void maddx(I& i, u16 w) { i.SetLongProduct(i.GetLongProduct() + maddx_product(i, w)); }
void msubx(I& i, u16 w) { i.SetLongProduct(i.GetLongProduct() - maddx_product(i, w)); }
void maddc(I& i, u16 w) { i.SetLongProduct(i.MultiplyAdd(i.GetAccMid(bit(w, 9)), i.GetAXHigh(bit(w, 8)), 0)); }
void msubc(I& i, u16 w) { i.SetLongProduct(i.MultiplySub(i.GetAccMid(bit(w, 9)), i.GetAXHigh(bit(w, 8)), 0)); }
void madd(I& i, u16 w) { i.SetLongProduct(i.MultiplyAdd(i.GetAXLow(bit(w, 8)), i.GetAXHigh(bit(w, 8)), 0)); }
void msub(I& i, u16 w) { i.SetLongProduct(i.MultiplySub(i.GetAXLow(bit(w, 8)), i.GetAXHigh(bit(w, 8)), 0)); }

// Handlers by mnemonic; a conditional family is named by its unconditional member.
constexpr std::pair<std::string_view, Handler> kHandlers[] = {
    {"NOP", nop},
    {"DAR", dar},
    {"IAR", iar},
    {"SUBARN", subarn},
    {"ADDARN", addarn},
    {"HALT", halt},
    {"RET", ret},
    {"RTI", rti},
    {"CALL", call},
    {"IF", ifcc},
    {"JMP", jcc},
    {"JMPR", jmprcc},
    {"CALLR", callr},
    {"SBCLR", sbclr},
    {"SBSET", sbset},
    {"LSL", lsl},
    {"LSR", lsr},
    {"ASL", asl},
    {"ASR", asr},
    {"LSRN", lsrn},
    {"ASRN", asrn},
    {"LRI", lri},
    {"LR", lr},
    {"SR", sr},
    {"MRR", mrr},
    {"SI", si},
    {"ADDIS", addis},
    {"CMPIS", cmpis},
    {"LRIS", lris},
    {"ADDI", addi},
    {"XORI", xori},
    {"ANDI", andi},
    {"ORI", ori},
    {"CMPI", cmpi},
    {"ANDF", andf},
    {"ANDCF", andcf},
    {"ILRR", ilrr_form<Step::None>},
    {"ILRRD", ilrr_form<Step::Decrement>},
    {"ILRRI", ilrr_form<Step::Increment>},
    {"ILRRN", ilrr_form<Step::Index>},
    {"LOOP", loop},
    {"BLOOP", bloop},
    {"LOOPI", loopi},
    {"BLOOPI", bloopi},
    {"LRR", lrr_form<Step::None>},
    {"LRRD", lrr_form<Step::Decrement>},
    {"LRRI", lrr_form<Step::Increment>},
    {"LRRN", lrr_form<Step::Index>},
    {"SRR", srr_form<Step::None>},
    {"SRRD", srr_form<Step::Decrement>},
    {"SRRI", srr_form<Step::Increment>},
    {"SRRN", srr_form<Step::Index>},
    {"LRS", lrs},
    {"SRSH", srsh},
    {"SRS", srs},
    {"XORR", xorr},
    {"ANDR", andr},
    {"ORR", orr},
    {"ANDC", andc},
    {"ORC", orc},
    {"XORC", xorc},
    {"NOT", notc},
    {"LSRNRX", lsrnrx},
    {"ASRNRX", asrnrx},
    {"LSRNR", lsrnr},
    {"ASRNR", asrnr},
    {"ADDR", addr},
    {"ADDAX", addax},
    {"ADD", add},
    {"ADDP", addp},
    {"SUBR", subr},
    {"SUBAX", subax},
    {"SUB", sub},
    {"SUBP", subp},
    {"MOVR", movr},
    {"MOVAX", movax},
    {"MOV", mov},
    {"MOVP", movp},
    {"ADDAXL", addaxl},
    {"INCM", incm},
    {"INC", inc},
    {"DECM", decm},
    {"DEC", dec},
    {"NEG", neg},
    {"MOVNP", movnp},
    {"NX", nx},
    {"CLR", clr},
    {"CMP", cmp},
    {"MULAXH", mulaxh},
    {"CLRP", clrp},
    {"TSTPROD", tstprod},
    {"TSTAXH", tstaxh},
    {"M2", srbith},
    {"M0", srbith},
    {"CLR15", srbith},
    {"SET15", srbith},
    {"SET16", srbith},
    {"SET40", srbith},
    {"MUL", mul},
    {"ASR16", asr16},
    {"MULMVZ", mulmvz},
    {"MULAC", mulac},
    {"MULMV", mulmv},
    {"MULX", mulx},
    {"ABS", absolute},
    {"MULXMVZ", mulxmvz},
    {"MULXAC", mulxac},
    {"MULXMV", mulxmv},
    {"TST", tst},
    {"MULC", mulc},
    {"CMPAXH", cmpaxh},
    {"MULCMVZ", mulcmvz},
    {"MULCAC", mulcac},
    {"MULCMV", mulcmv},
    {"MADDX", maddx},
    {"MSUBX", msubx},
    {"MADDC", maddc},
    {"MSUBC", msubc},
    {"LSL16", lsl16},
    {"MADD", madd},
    {"LSR16", lsr16},
    {"MSUB", msub},
    {"ADDPAXZ", addpaxz},
    {"CLRL", clrl},
    {"MOVPZ", movpz},
};

// A linear search by text, good enough because InitInstructionTables calls it while building its
// table and not for each executed word. Null tells the caller to try the conditional family.
Handler handler_named(std::string_view name) {
  for (const auto& [mnemonic, handler] : kHandlers) {
    if (mnemonic == name) return handler;
  }
  return nullptr;
}

}  // namespace

// The exact mnemonic is tried first, then the family. A conditional row whose opcode ends in 4
// looks up the same word ending in F and takes that row's handler, which reads the condition from
// the word at run time. Rows that fit neither way fall back to nop.
Handler MainHandlerFor(const DSPOPCTemplate& opc) {
  if (opc.mask == 0) return nop;
  if (const Handler h = handler_named(opc.mnemonic)) return h;
  // A conditional member: the family's unconditional member has condition code 0xF.
  const DSPOPCTemplate* always = FindOpInfoByOpcode(static_cast<u16>(opc.opcode | 0xF));
  // Equal masks show that the row found has the same fixed bits as this one. Without the test,
  // setting the low four bits could land on an unrelated instruction.
  if (always != nullptr && always->mask == opc.mask) {
    if (const Handler h = handler_named(always->mnemonic)) return h;
  }
  return nop;
}

}  // namespace DSP::Interpreter
