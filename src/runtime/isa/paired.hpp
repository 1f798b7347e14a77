// Paired singles: two single-precision lanes per register (ps0, ps1), and the quantised loads and stores
// that convert between them and scaled 8- and 16-bit integers as the GQR of the instruction says.
#pragma once

#include <bit>
#include <cmath>
#include <limits>

#include "runtime/fpu.hpp"
#include "runtime/isa/access.hpp"
#include "runtime/isa/common.hpp"
#include "runtime/isa/float.hpp"
#include "runtime/spr.hpp"

namespace sablon::isa {

// Paired-single instructions need HID2[PSE] (and HID2[LSQE] for the quantised moves) besides MSR[FP].
template <typename E>
[[gnu::always_inline]] inline bool paired_refused(const E& e, bool quantised) {
  if (fp_unavailable(e)) return true;
  const u32 hid2 = e.s->hid2;
  if ((hid2 & kHid2Pse) && (!quantised || (hid2 & kHid2Lsqe))) return false;
  illegal(e);
  return true;
}

// One lane past the common case, as the interpreter computes it: the common case first, then the
// general path, which updates FI and FR and the sticky bits.
template <Op O>
[[gnu::always_inline]] inline runtime::fpu::Result ps_lane(u32& fpscr, f64 a, f64 b, f64 c) {
  if (f64 quick; runtime::fpu::fast_arithmetic<O, true>(fpscr, a, b, c, quick)) return {quick, true};
  return runtime::fpu::arithmetic(fpscr, O, a, b, c, true);
}

// A paired-single instruction past the common case as a page takes it: frD's new lanes (its old ones
// where an enabled exception keeps the target), the FPSCR after it and whether it raises. Like the
// scalar general path it reads the state and changes none of it, so that a page reads nothing back.
struct PairedOutcome {
  f64 value0;
  f64 value1;
  u32 fpscr;
  bool raises;
};
template <Op O>
[[gnu::noinline, gnu::pure]] PairedOutcome ps_outcome(const CPUState* s, u32 i, f64 a0, f64 b0, f64 c0, f64 a1, f64 b1,
                                                      f64 c1) {
  if constexpr (runtime::fpu::is_product(O)) {
    c0 = runtime::fpu::round_product_operand(c0);
    c1 = runtime::fpu::round_product_operand(c1);
  }
  u32 fpscr = s->fpscr;
  const u32 before = fpscr;
  const runtime::fpu::Result r0 = ps_lane<O>(fpscr, a0, b0, c0);
  const u32 rounding0 = fpscr & (kFpscrFi | kFpscrFr);
  const runtime::fpu::Result r1 = ps_lane<O>(fpscr, a1, b1, c1);
  fpscr |= rounding0;
  PairedOutcome r{s->fpr[rd(i)].ps0, s->fpr[rd(i)].ps1, 0, false};
  if (r0.write && r1.write) {
    r.value0 = r0.value;
    r.value1 = r1.value;
    runtime::fpu::set_result_class(fpscr, r0.value, true);
  }
  r.raises = runtime::fpu::finish(fpscr, s->msr, before);
  r.fpscr = fpscr;
  return r;
}

// Both lanes computed first, then written, so that frD may name a source. Products round frC's
// mantissa to 24 bits first, which the common case can skip, its operands being singles already.
template <Op O, typename E>
[[gnu::always_inline]] inline u32 ps_arithmetic(const E& e, u32 i, f64 a0, f64 b0, f64 c0, f64 a1, f64 b1, f64 c1) {
  CPUState* s = e.s;
  if constexpr (!E::kInlineArithmetic) {
    // A page takes both lanes of the common case in one call out of line, and past it the general path,
    // also out of line; neither changes the state, and what they give is stored here once.
    f64 value0;
    f64 value1;
    u32 fpscr = s->fpscr;
    __m128d lanes = _mm_set1_pd(std::numeric_limits<f64>::quiet_NaN());
    if constexpr (O != Op::kReciprocal && O != Op::kRsqrt) {
      lanes = runtime::fpu::paired_common_in_place<O>(fpscr, a0, b0, c0, a1, b1, c1);
    }
    value0 = _mm_cvtsd_f64(lanes);
    if (value0 == value0) [[likely]] {
      value1 = _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes));
    } else {
      const PairedOutcome g = ps_outcome<O>(s, i, a0, b0, c0, a1, b1, c1);
      fpscr = g.fpscr;
      value0 = g.value0;
      value1 = g.value1;
      if (g.raises) [[unlikely]] {
        s->fpscr = fpscr;
        s->fpr[rd(i)] = {value0, value1};
        return raise_floating_point(e);
      }
    }
    s->fpscr = fpscr;
    s->fpr[rd(i)] = {value0, value1};
    if (rc(i)) set_cr1(s);
    return next(e.cia);
  } else {
    if constexpr (runtime::fpu::is_product(O)) {
      c0 = runtime::fpu::round_product_operand(c0);
      c1 = runtime::fpu::round_product_operand(c1);
    }
    const u32 before = s->fpscr;
    const runtime::fpu::Result r0 = runtime::fpu::compute_for<E, O, true>(s, a0, b0, c0);
    const u32 rounding0 = s->fpscr & (kFpscrFi | kFpscrFr);
    const runtime::fpu::Result r1 = runtime::fpu::compute_for<E, O, true>(s, a1, b1, c1);
    s->fpscr |= rounding0;
    if (r0.write && r1.write) {
      s->fpr[rd(i)].ps0 = r0.value;
      s->fpr[rd(i)].ps1 = r1.value;
      runtime::fpu::set_result_class(s, r0.value, true);
    }
    return fp_done(e, i, before);
  }
}

#define SABLON_PS(name, op, a0, b0, c0, a1, b1, c1)                                                    \
  SABLON_SEMANTICS(name) {                                                                             \
    if (paired_refused(e, false)) return e.s->pc;                                                      \
    [[maybe_unused]] const GcnFpr a = e.s->fpr[ra(i)], b = e.s->fpr[rb(i)], c = e.s->fpr[rc_field(i)]; \
    return ps_arithmetic<op>(e, i, a0, b0, c0, a1, b1, c1);                                            \
  }
SABLON_PS(op_ps_add, Op::kAdd, a.ps0, b.ps0, 0, a.ps1, b.ps1, 0)
SABLON_PS(op_ps_sub, Op::kSub, a.ps0, b.ps0, 0, a.ps1, b.ps1, 0)
SABLON_PS(op_ps_div, Op::kDiv, a.ps0, b.ps0, 0, a.ps1, b.ps1, 0)
SABLON_PS(op_ps_mul, Op::kMul, a.ps0, 0, c.ps0, a.ps1, 0, c.ps1)
SABLON_PS(op_ps_muls0, Op::kMul, a.ps0, 0, c.ps0, a.ps1, 0, c.ps0)
SABLON_PS(op_ps_muls1, Op::kMul, a.ps0, 0, c.ps1, a.ps1, 0, c.ps1)
SABLON_PS(op_ps_madd, Op::kMulAdd, a.ps0, b.ps0, c.ps0, a.ps1, b.ps1, c.ps1)
SABLON_PS(op_ps_madds0, Op::kMulAdd, a.ps0, b.ps0, c.ps0, a.ps1, b.ps1, c.ps0)
SABLON_PS(op_ps_madds1, Op::kMulAdd, a.ps0, b.ps0, c.ps1, a.ps1, b.ps1, c.ps1)
SABLON_PS(op_ps_msub, Op::kMulSub, a.ps0, b.ps0, c.ps0, a.ps1, b.ps1, c.ps1)
SABLON_PS(op_ps_nmadd, Op::kNegMulAdd, a.ps0, b.ps0, c.ps0, a.ps1, b.ps1, c.ps1)
SABLON_PS(op_ps_nmsub, Op::kNegMulSub, a.ps0, b.ps0, c.ps0, a.ps1, b.ps1, c.ps1)
SABLON_PS(op_ps_res, Op::kReciprocal, 0, b.ps0, 0, 0, b.ps1, 0)
SABLON_PS(op_ps_rsqrte, Op::kRsqrt, 0, b.ps0, 0, 0, b.ps1, 0)
#undef SABLON_PS

// ps_sum0: frD = (a0 + b1, c1); ps_sum1: frD = (c0, a0 + b1). The lane that is copied keeps its value.
// A page's way past the common case: frD's new lanes (its old ones where an enabled exception keeps
// the target), the FPSCR after it and whether it raises, the state unchanged.
template <bool Upper>
[[gnu::noinline, gnu::pure]] PairedOutcome ps_sum_outcome(const CPUState* s, u32 i) {
  const GcnFpr a = s->fpr[ra(i)], b = s->fpr[rb(i)], c = s->fpr[rc_field(i)];
  u32 fpscr = s->fpscr;
  const u32 before = fpscr;
  const runtime::fpu::Result r = ps_lane<Op::kAdd>(fpscr, a.ps0, b.ps1, 0);
  PairedOutcome out{s->fpr[rd(i)].ps0, s->fpr[rd(i)].ps1, 0, false};
  if (r.write) {
    out.value0 = Upper ? c.ps0 : r.value;
    out.value1 = Upper ? r.value : c.ps1;
    runtime::fpu::set_result_class(fpscr, r.value, true);
  }
  out.raises = runtime::fpu::finish(fpscr, s->msr, before);
  out.fpscr = fpscr;
  return out;
}
template <bool Upper, typename E>
[[gnu::always_inline]] inline u32 ps_sum(const E& e, u32 i) {
  if (paired_refused(e, false)) return e.s->pc;
  CPUState* s = e.s;
  const GcnFpr a = s->fpr[ra(i)], b = s->fpr[rb(i)], c = s->fpr[rc_field(i)];
  if constexpr (!E::kInlineArithmetic) {
    f64 sum;
    u32 fpscr;
    GcnFpr result;
    if (runtime::fpu::page_common<Op::kAdd, true>(s->fpscr, a.ps0, b.ps1, 0, sum, fpscr)) [[likely]] {
      result = {Upper ? c.ps0 : sum, Upper ? sum : c.ps1};
    } else {
      const PairedOutcome g = ps_sum_outcome<Upper>(s, i);
      fpscr = g.fpscr;
      result = {g.value0, g.value1};
      if (g.raises) [[unlikely]] {
        s->fpscr = fpscr;
        s->fpr[rd(i)] = result;
        return raise_floating_point(e);
      }
    }
    s->fpscr = fpscr;
    s->fpr[rd(i)] = result;
    if (rc(i)) set_cr1(s);
    return next(e.cia);
  } else {
    const u32 before = s->fpscr;
    const runtime::fpu::Result r = runtime::fpu::compute_for<E, Op::kAdd, true>(s, a.ps0, b.ps1, 0);
    if (r.write) {
      s->fpr[rd(i)].ps0 = Upper ? c.ps0 : r.value;
      s->fpr[rd(i)].ps1 = Upper ? r.value : c.ps1;
      runtime::fpu::set_result_class(s, r.value, true);
    }
    return fp_done(e, i, before);
  }
}
SABLON_SEMANTICS(op_ps_sum0) { return ps_sum<false>(e, i); }
SABLON_SEMANTICS(op_ps_sum1) { return ps_sum<true>(e, i); }

SABLON_SEMANTICS(op_ps_sel) {
  if (paired_refused(e, false)) return e.s->pc;
  CPUState* s = e.s;
  const GcnFpr a = s->fpr[ra(i)], b = s->fpr[rb(i)], c = s->fpr[rc_field(i)];
  s->fpr[rd(i)] = {a.ps0 >= 0.0 ? c.ps0 : b.ps0, a.ps1 >= 0.0 ? c.ps1 : b.ps1};
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}

template <typename E, typename F>
[[gnu::always_inline]] inline u32 ps_move(const E& e, u32 i, F f) {
  if (paired_refused(e, false)) return e.s->pc;
  CPUState* s = e.s;
  const GcnFpr b = s->fpr[rb(i)];
  s->fpr[rd(i)] = {std::bit_cast<f64>(f(std::bit_cast<u64>(b.ps0))), std::bit_cast<f64>(f(std::bit_cast<u64>(b.ps1)))};
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}
SABLON_SEMANTICS(op_ps_mr) {
  return ps_move(e, i, [](u64 v) { return v; });
}
SABLON_SEMANTICS(op_ps_neg) {
  return ps_move(e, i, [](u64 v) { return v ^ kSignBit; });
}
SABLON_SEMANTICS(op_ps_abs) {
  return ps_move(e, i, [](u64 v) { return v & ~kSignBit; });
}
SABLON_SEMANTICS(op_ps_nabs) {
  return ps_move(e, i, [](u64 v) { return v | kSignBit; });
}

template <bool UpperA, bool UpperB, typename E>
[[gnu::always_inline]] inline u32 ps_merge(const E& e, u32 i) {
  if (paired_refused(e, false)) return e.s->pc;
  CPUState* s = e.s;
  const GcnFpr a = s->fpr[ra(i)], b = s->fpr[rb(i)];
  s->fpr[rd(i)] = {UpperA ? a.ps1 : a.ps0, UpperB ? b.ps1 : b.ps0};
  if (rc(i)) set_cr1(s);
  return next(e.cia);
}
SABLON_SEMANTICS(op_ps_merge00) { return ps_merge<false, false>(e, i); }
SABLON_SEMANTICS(op_ps_merge01) { return ps_merge<false, true>(e, i); }
SABLON_SEMANTICS(op_ps_merge10) { return ps_merge<true, false>(e, i); }
SABLON_SEMANTICS(op_ps_merge11) { return ps_merge<true, true>(e, i); }

// Past the ordered case, as for fcmpu and fcmpo: out of line, changing none of the state.
template <bool Ordered, bool Upper>
[[gnu::noinline, gnu::pure]] Compared ps_compared(const CPUState* s, u32 i) {
  u32 fpscr = s->fpscr;
  const u32 before = fpscr;
  const GcnFpr a = s->fpr[ra(i)], b = s->fpr[rb(i)];
  const u32 field = runtime::fpu::compare(fpscr, Upper ? a.ps1 : a.ps0, Upper ? b.ps1 : b.ps0, Ordered);
  const bool raises = runtime::fpu::finish(fpscr, s->msr, before);
  return {fpscr, static_cast<u16>(field), raises};
}
template <bool Ordered, bool Upper, typename E>
[[gnu::always_inline]] inline u32 ps_compare(const E& e, u32 i) {
  if (paired_refused(e, false)) return e.s->pc;
  CPUState* s = e.s;
  const f64 a = Upper ? s->fpr[ra(i)].ps1 : s->fpr[ra(i)].ps0, b = Upper ? s->fpr[rb(i)].ps1 : s->fpr[rb(i)].ps0;
  // Ordered operands, the usual case, in line: they set FPCC and nothing else.
  if (a == a && b == b) [[likely]] {
    const u32 field = a < b ? kCrLt : a > b ? kCrGt : kCrEq;
    s->fpscr = (s->fpscr & ~kFpscrFpcc) | (field << 12);
    e.set_cr_field(crfd(i), field);
    return next(e.cia);
  }
  const Compared r = ps_compared<Ordered, Upper>(s, i);
  s->fpscr = r.fpscr;
  e.set_cr_field(crfd(i), r.field);
  if (r.raises) [[unlikely]] {
    return raise_floating_point(e);
  }
  return next(e.cia);
}
SABLON_SEMANTICS(op_ps_cmpu0) { return ps_compare<false, false>(e, i); }
SABLON_SEMANTICS(op_ps_cmpo0) { return ps_compare<true, false>(e, i); }
SABLON_SEMANTICS(op_ps_cmpu1) { return ps_compare<false, true>(e, i); }
SABLON_SEMANTICS(op_ps_cmpo1) { return ps_compare<true, true>(e, i); }

// GQR fields: the load half in the upper 16 bits, the store half in the lower.
enum QuantType : u32 { kQuantFloat = 0, kQuantU8 = 4, kQuantU16 = 5, kQuantS8 = 6, kQuantS16 = 7 };
[[gnu::always_inline]] inline u32 quant_size(u32 type) {
  return type == kQuantU8 || type == kQuantS8 ? 1 : type == kQuantU16 || type == kQuantS16 ? 2 : 4;
}
[[gnu::always_inline]] inline s32 quant_scale(u32 field) { return static_cast<s32>(field << 26) >> 26; }
// 2^e for a scale of the GQR (-32 to 31, so -31 to 32 negated), built from its exponent bits: exact, and
// no call into the library for every lane.
[[gnu::always_inline]] inline f32 power_of_two(s32 e) { return std::bit_cast<f32>(static_cast<u32>(127 + e) << 23); }

// A loaded lane: integers are divided by 2^scale (the scale field is signed); floats load as lfs does.
[[gnu::always_inline]] inline f64 dequantise(u32 raw, u32 type, s32 scale) {
  f32 value;
  switch (type) {
    case kQuantU8: value = static_cast<f32>(static_cast<u8>(raw)); break;
    case kQuantU16: value = static_cast<f32>(static_cast<u16>(raw)); break;
    case kQuantS8: value = static_cast<f32>(static_cast<s8>(raw)); break;
    case kQuantS16: value = static_cast<f32>(static_cast<s16>(raw)); break;
    default: return single_to_double(raw);
  }
  return static_cast<f64>(value * power_of_two(-scale));
}

// A stored lane: integers are multiplied by 2^scale, cut toward zero and clamped to their range.
[[gnu::always_inline]] inline u32 quantise(f64 lane, u32 type, s32 scale) {
  if (type != kQuantU8 && type != kQuantU16 && type != kQuantS8 && type != kQuantS16) return double_to_single(lane);
  const f64 scaled = static_cast<f64>(static_cast<f32>(lane) * power_of_two(scale));
  const f64 low = type == kQuantS8 ? -128.0 : type == kQuantS16 ? -32768.0 : 0.0;
  const f64 high = type == kQuantU8 ? 255.0 : type == kQuantU16 ? 65535.0 : type == kQuantS8 ? 127.0 : 32767.0;
  const f64 clamped = std::isnan(scaled) ? 0.0 : std::fmax(low, std::fmin(high, scaled));
  return static_cast<u32>(static_cast<s32>(clamped));
}

template <typename E>
[[gnu::always_inline]] inline u32 read_quantity(const E& e, u32 ea, u32 size) {
  return size == 1 ? read8(e, ea) : size == 2 ? read16(e, ea) : read32(e, ea);
}
template <typename E>
[[gnu::always_inline]] inline void write_quantity(const E& e, u32 ea, u32 size, u32 v) {
  if (size == 1) write8(e, ea, static_cast<u8>(v));
  if (size == 2) write16(e, ea, static_cast<u16>(v));
  if (size == 4) write32(e, ea, v);
}

template <bool Indexed, bool Update, typename E>
[[gnu::always_inline]] inline u32 psq_load(const E& e, u32 i) {
  if (paired_refused(e, true)) return e.s->pc;
  CPUState* s = e.s;
  const u32 base = (ra(i) || Update) ? e.gpr(ra(i)) : 0;
  const u32 ea = base + (Indexed ? e.gpr(rb(i)) : psq_d(i));
  const u32 gqr = s->gqr[Indexed ? psq_ix(i) : psq_i(i)];
  const bool single_lane = (Indexed ? psq_wx(i) : psq_w(i)) != 0;
  const u32 type = (gqr >> 16) & 7;
  const s32 scale = quant_scale((gqr >> 24) & 0x3F);
  const u32 size = quant_size(type);
  const f64 lane0 = dequantise(read_quantity(e, ea, size), type, scale);
  const f64 lane1 = single_lane ? 1.0 : dequantise(read_quantity(e, ea + size, size), type, scale);
  s->fpr[rd(i)] = {lane0, lane1};
  if constexpr (Update) e.gpr(ra(i)) = ea;
  return next(e.cia);
}
template <bool Indexed, bool Update, typename E>
[[gnu::always_inline]] inline u32 psq_store(const E& e, u32 i) {
  if (paired_refused(e, true)) return e.s->pc;
  CPUState* s = e.s;
  const u32 base = (ra(i) || Update) ? e.gpr(ra(i)) : 0;
  const u32 ea = base + (Indexed ? e.gpr(rb(i)) : psq_d(i));
  const u32 gqr = s->gqr[Indexed ? psq_ix(i) : psq_i(i)];
  const bool single_lane = (Indexed ? psq_wx(i) : psq_w(i)) != 0;
  const u32 type = gqr & 7;
  const s32 scale = quant_scale((gqr >> 8) & 0x3F);
  const u32 size = quant_size(type);
  const GcnFpr value = s->fpr[rs(i)];
  write_quantity(e, ea, size, quantise(value.ps0, type, scale));
  if (!single_lane) write_quantity(e, ea + size, size, quantise(value.ps1, type, scale));
  if constexpr (Update) e.gpr(ra(i)) = ea;
  return next(e.cia);
}
SABLON_SEMANTICS(op_psq_l) { return psq_load<false, false>(e, i); }
SABLON_SEMANTICS(op_psq_lu) { return psq_load<false, true>(e, i); }
SABLON_SEMANTICS(op_psq_lx) { return psq_load<true, false>(e, i); }
SABLON_SEMANTICS(op_psq_lux) { return psq_load<true, true>(e, i); }
SABLON_SEMANTICS(op_psq_st) { return psq_store<false, false>(e, i); }
SABLON_SEMANTICS(op_psq_stu) { return psq_store<false, true>(e, i); }
SABLON_SEMANTICS(op_psq_stx) { return psq_store<true, false>(e, i); }
SABLON_SEMANTICS(op_psq_stux) { return psq_store<true, true>(e, i); }

}  // namespace sablon::isa
