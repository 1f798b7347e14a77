// The floating-point unit: IEEE arithmetic as this processor performs it, with every FPSCR effect
// (result class, rounding and inexact bits, the sticky exception bits and their summaries, enabled
// exceptions), the 750CL's own rounding of frC in single-precision products, and the conversions.
// The arithmetic runs on the host's SSE unit in the guest's rounding mode; NaN choice, invalid
// operations, tininess before rounding and single-precision rounding are done the guest's way here.
#pragma once

#include "runtime/cpu_state.hpp"

// FPSCR bits.
inline constexpr u32 kFpscrFx = 1u << 31;
inline constexpr u32 kFpscrFex = 1u << 30;
inline constexpr u32 kFpscrVx = 1u << 29;
inline constexpr u32 kFpscrOx = 1u << 28;
inline constexpr u32 kFpscrUx = 1u << 27;
inline constexpr u32 kFpscrZx = 1u << 26;
inline constexpr u32 kFpscrXx = 1u << 25;
inline constexpr u32 kFpscrVxSnan = 1u << 24;
inline constexpr u32 kFpscrVxIsi = 1u << 23;
inline constexpr u32 kFpscrVxIdi = 1u << 22;
inline constexpr u32 kFpscrVxZdz = 1u << 21;
inline constexpr u32 kFpscrVxImz = 1u << 20;
inline constexpr u32 kFpscrVxVc = 1u << 19;
inline constexpr u32 kFpscrFr = 1u << 18;
inline constexpr u32 kFpscrFi = 1u << 17;
inline constexpr u32 kFpscrFprf = 0x1Fu << 12;
inline constexpr u32 kFpscrFpcc = 0xFu << 12;
inline constexpr u32 kFpscrVxSoft = 1u << 10;
inline constexpr u32 kFpscrVxSqrt = 1u << 9;
inline constexpr u32 kFpscrVxCvi = 1u << 8;
inline constexpr u32 kFpscrVe = 1u << 7;
inline constexpr u32 kFpscrOe = 1u << 6;
inline constexpr u32 kFpscrUe = 1u << 5;
inline constexpr u32 kFpscrZe = 1u << 4;
inline constexpr u32 kFpscrXe = 1u << 3;
inline constexpr u32 kFpscrNi = 1u << 2;
inline constexpr u32 kFpscrRn = 0x3;
inline constexpr u32 kFpscrVxAll = kFpscrVxSnan | kFpscrVxIsi | kFpscrVxIdi | kFpscrVxZdz | kFpscrVxImz | kFpscrVxVc |
                                   kFpscrVxSoft | kFpscrVxSqrt | kFpscrVxCvi;

// Multiplies the first halves of frA and frC in single precision as this processor does (frC's
// mantissa rounded to 24 bits first) into the first half of frD, updating the FPSCR.
void ppc_fmuls(CPUState* cpu, u32 frd, u32 fra, u32 frc);
// Rounds the first half of frB to single precision into the first half of frD, honouring FPSCR[NI].
void ppc_frsp(CPUState* cpu, u32 frd, u32 frb);

namespace sablon::runtime::fpu {

enum class Op : u8 { kAdd, kSub, kMul, kDiv, kMulAdd, kMulSub, kNegMulAdd, kNegMulSub, kReciprocal, kRsqrt };

struct Result {
  f64 value;
  bool write;  // false when an enabled invalid or zero-divide exception keeps the target
};

// One arithmetic result: a op b (products are a * c, with b the addend), rounded to double or single.
// Updates the sticky bits and FI, FR; the caller sets the class and finishes the instruction.
Result arithmetic(CPUState* cpu, Op op, f64 a, f64 b, f64 c, bool single);
// frC as a single-precision product operand of this processor: its mantissa rounded to 24 bits.
f64 round_product_operand(f64 c);
// Rounds to single precision with the FPSCR's mode and effects.
Result round_to_single(CPUState* cpu, f64 value);
// fctiw / fctiwz: the 32-bit integer in the low word.
Result to_integer(CPUState* cpu, f64 value, bool toward_zero);
// fcmpu / fcmpo: the four-bit comparison result (LT GT EQ UN), with FPCC and the invalid bits.
u32 compare(CPUState* cpu, f64 a, f64 b, bool ordered);

// The FPRF bits (class and sign) of a value, classed in the single format for single results.
u32 result_class(f64 value, bool single = false);
void set_result_class(CPUState* cpu, f64 value, bool single = false);
// Recomputes FX, FEX and VX after the instruction changed the exception bits from `before`. True when
// the instruction must raise the floating-point enabled program exception (MSR allows it).
bool finish(CPUState* cpu, u32 before);

}  // namespace sablon::runtime::fpu
