#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "guest_fixture.hpp"
#include "runtime/fpu.hpp"
#include "runtime/isa/float_format.hpp"
#include "runtime/memory.hpp"
#include "runtime/spr.hpp"

namespace sablon::testing {
namespace {

// Hand-worked cases where this processor differs from the reference model, or that the random
// comparison leaves out.
class FloatingPoint : public GuestTest {
 protected:
  void put(u32 address, u64 bits) { mem_write64_legacy(&cpu, address, bits); }
  u64 f(u32 r) const { return std::bit_cast<u64>(cpu.fpr[r].ps0); }
  u64 f1(u32 r) const { return std::bit_cast<u64>(cpu.fpr[r].ps1); }
};

TEST_F(FloatingPoint, SingleProductsRoundFrcTo24BitsFirst) {
  put(0x80007000, 0x3FF0000000000000);  // 1
  put(0x80007008, 0x3FF0000010400000);  // 1 + 2^-24 + 2^-30
  run_program("  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  fmuls 3,1,2\n  fmul 4,1,2\n  frsp 4,4\n");
  // frC becomes 1 + 2^-24, a tie that rounds to even: 1. Unrounded, the product rounds up to 1 + 2^-23.
  EXPECT_EQ(f(3), 0x3FF0000000000000u);
  EXPECT_EQ(f1(3), 0x3FF0000000000000u) << "single results fill both halves";
  EXPECT_EQ(f(4), 0x3FF0000020000000u);
}

TEST_F(FloatingPoint, FusedSingleResultsJustPastHalfwayRoundUp) {
  put(0x80007000, 0x3FF0010000000000);  // 1 + 2^-12
  put(0x80007008, 0x3E6FFE0020000000);  // 2^-24 (1 - 2^-12 + 2^-24), a single
  put(0x80007010, 0x3FF0000000000000);  // 1
  run_program("  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 3,0x7010(3)\n  fmadds 4,1,2,3\n  mffs 10\n");
  // The product is 2^-24 + 2^-60: the sum lies just above halfway between 1 and 1 + 2^-23 and rounds up.
  // Rounded to double first it would land on the tie itself and round to even, 1.
  EXPECT_EQ(f(4), 0x3FF0000020000000u);
  EXPECT_EQ(static_cast<u32>(f(10)) & (kFpscrFr | kFpscrFi), kFpscrFr | kFpscrFi);
}

TEST_F(FloatingPoint, NegatedFusedResultsRoundBeforeTheNegation) {
  put(0x80007000, 0x3FF0000000000000);  // 1
  put(0x80007008, 0x3FF0000000000001);  // 1 + 2^-52
  put(0x80007010, 0x3CA0000000000000);  // 2^-53
  run_program(
      "  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 3,0x7010(3)\n  mtfsfi 7,2\n"
      "  fnmadd 4,1,2,3\n  fmadd 5,1,2,3\n");
  // 1 + 2^-52 + 2^-53 rounds up to 1 + 2^-51; the negation follows.
  EXPECT_EQ(f(5), 0x3FF0000000000002u);
  EXPECT_EQ(f(4), 0xBFF0000000000002u);
}

TEST_F(FloatingPoint, FractionRoundedAndTheStickySummary) {
  put(0x80007000, 0x3FF0000000000000);  // 1
  put(0x80007008, 0x3CA8000000000000);  // 1.5 * 2^-53: rounds 1 up
  put(0x80007010, 0x3C90000000000000);  // 2^-54: rounds 1 down
  run_program(
      "  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 3,0x7010(3)\n"
      "  fadd 4,1,2\n  mffs 10\n  fadd 5,1,3\n  mffs 11\n  mtfsb0 0\n  fadd 6,1,3\n  mffs 12\n");
  const auto fpscr = [&](u32 r) { return static_cast<u32>(f(r)); };
  EXPECT_EQ(f(4), 0x3FF0000000000001u);
  EXPECT_EQ(fpscr(10) & (kFpscrFr | kFpscrFi | kFpscrXx | kFpscrFx), kFpscrFr | kFpscrFi | kFpscrXx | kFpscrFx);
  EXPECT_EQ(fpscr(11) & (kFpscrFr | kFpscrFi), kFpscrFi);
  EXPECT_EQ(fpscr(12) & (kFpscrFx | kFpscrXx), kFpscrXx) << "XX was already set: FX stays clear";
  EXPECT_EQ(fpscr(12) & kFpscrFprf, 0x4000u) << "positive normal";
}

// The FPSCR moves keep FEX and VX the summaries they are (they cannot be written), a move that writes
// FX gives it the moved value, and an arithmetic instruction after them (the common case where no
// exception is enabled) finds the summaries as the move left them. Worked out by hand: f1 + f2 is
// 1 + 2^-30, which rounds down to 1 (FI, XX, a positive normal).
TEST_F(FloatingPoint, FpscrMovesKeepTheSummariesForTheInstructionsAfterThem) {
  struct Case {
    const char* moves;
    u64 source;      // f5, the operand of mtfsf
    u32 after_move;  // the FPSCR after the moves
    u32 after_add;   // and after fadds.
  };
  constexpr u32 kAdded = kFpscrXx | kFpscrFi | 0x4000;
  const Case cases[] = {
      {"mtfsf 0xff,5", 0x60000000, 0, kFpscrFx | kAdded},
      {"mtfsf 0x80,5", kFpscrOx, kFpscrOx, kFpscrFx | kFpscrOx | kAdded},
      {"mtfsf 0xff,5", kFpscrVxSnan, kFpscrVx | kFpscrVxSnan, kFpscrFx | kFpscrVx | kFpscrVxSnan | kAdded},
      {"mtfsf 0x40,5", kFpscrZx, kFpscrFx | kFpscrZx, kFpscrFx | kFpscrZx | kAdded},
      // With VE set the add takes the general path, which sets FEX as the move did.
      {"mtfsf 0xff,5", kFpscrVxSnan | kFpscrVe, kFpscrFex | kFpscrVx | kFpscrVxSnan | kFpscrVe,
       kFpscrFx | kFpscrFex | kFpscrVx | kFpscrVxSnan | kFpscrVe | kAdded},
      {"mtfsfi 0,1", 0, kFpscrOx, kFpscrFx | kFpscrOx | kAdded},
      {"mtfsfi 0,9", 0, kFpscrFx | kFpscrOx, kFpscrFx | kFpscrOx | kAdded},
      {"mtfsfi 0,6", 0, 0, kFpscrFx | kAdded},
      {"mtfsb1 7\n  mtfsb1 1\n  mtfsb0 2", 0, kFpscrFx | kFpscrVx | kFpscrVxSnan,
       kFpscrFx | kFpscrVx | kFpscrVxSnan | kAdded},
      {"mtfsb1 7\n  mtfsb0 7", 0, kFpscrFx, kFpscrFx | kAdded},
      {"mtfsb1 7\n  mcrfs 2,1\n  mtfsb0 0", 0, 0, kFpscrFx | kAdded},
      {"mtfsb1 7\n  mcrfs 3,0", 0, kFpscrVx | kFpscrVxSnan, kFpscrFx | kFpscrVx | kFpscrVxSnan | kAdded},
  };
  put(0x80007000, 0x3FF0000000000000);  // 1
  put(0x80007008, 0x3E10000000000000);  // 2^-30
  for (const Case& c : cases) {
    cpu.fpscr = 0;
    cpu.cr = 0;
    put(0x80007010, c.source);
    run_program(std::string("  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 5,0x7010(3)\n  ") + c.moves +
                "\n  mffs 10\n  fadds. 4,1,2\n");
    EXPECT_EQ(static_cast<u32>(f(10)), c.after_move) << c.moves << " " << c.source;
    EXPECT_EQ(cpu.fpscr, c.after_add) << c.moves << " " << c.source;
    EXPECT_EQ(gcn_cr_field(&cpu, 1), c.after_add >> 28) << c.moves << " " << c.source;
    EXPECT_EQ(cpu.fpr[4].ps0, 1.0);
  }
  // mcrfs copies the field before it clears its exception bits.
  EXPECT_EQ(gcn_cr_field(&cpu, 3), 0xAu) << "FX and VX";
}

TEST_F(FloatingPoint, ComparesAndTheirInvalidCases) {
  put(0x80007000, 0x3FF0000000000000);
  put(0x80007008, 0x7FF8000000000000);  // quiet NaN
  put(0x80007010, 0x4000000000000000);
  run_program(
      "  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 3,0x7010(3)\n"
      "  fcmpu 1,1,3\n  fcmpu 2,1,2\n  mffs 10\n  fcmpo 3,1,2\n  mffs 11\n");
  EXPECT_EQ(gcn_cr_field(&cpu, 1), 0x8u);
  EXPECT_EQ(gcn_cr_field(&cpu, 2), 0x1u);
  EXPECT_EQ(static_cast<u32>(f(10)) & kFpscrVxVc, 0u) << "unordered compares of quiet NaNs are quiet";
  EXPECT_EQ(static_cast<u32>(f(11)) & (kFpscrVxVc | kFpscrVx | kFpscrFx), kFpscrVxVc | kFpscrVx | kFpscrFx);
  EXPECT_EQ((static_cast<u32>(f(11)) & kFpscrFpcc) >> 12, 1u);
}

TEST_F(FloatingPoint, EnabledInvalidOperationKeepsTheTargetAndTraps) {
  put(0x80007000, 0x0000000000000000);
  cpu.msr = kMsrFp | kMsrFe0 | kMsrFe1;
  run_program("  lis 3,0x8000\n  lfd 1,0x7000(3)\n  fmr 4,1\n  mtfsb1 24\n  fdiv 4,1,1\n  li 5,1\n");
  EXPECT_EQ(f(4), 0u) << "0/0 with VE set leaves frD";
  EXPECT_EQ(cpu.pc, 0x700u);
  EXPECT_EQ(cpu.srr0, 0x80003010u);
  EXPECT_EQ(cpu.srr1 & 0xFFFF0000u, kGcnProgramFloatingPoint);
  EXPECT_EQ(cpu.fpscr & (kFpscrVxZdz | kFpscrFex), kFpscrVxZdz | kFpscrFex);
}

// A move to the FPSCR that enables an exception whose bit is already set makes FEX 1 and raises the
// program exception, as a newly set bit with its enable would.
TEST_F(FloatingPoint, EnablingASetExceptionTraps) {
  cpu.msr = kMsrFp | kMsrFe0 | kMsrFe1;
  run_program("  mtfsb1 7\n  mtfsb1 24\n  li 5,1\n");
  EXPECT_EQ(cpu.pc, 0x700u);
  EXPECT_EQ(cpu.srr0, 0x80003004u) << "the enabling move";
  EXPECT_EQ(cpu.srr1 & 0xFFFF0000u, kGcnProgramFloatingPoint);
  EXPECT_EQ(cpu.fpscr, kFpscrFx | kFpscrFex | kFpscrVx | kFpscrVxSnan | kFpscrVe);
  EXPECT_NE(cpu.gpr[5], 1u);
}

// Infinity times zero is an invalid product even when the addend is a quiet NaN: VXIMZ is set, the NaN
// is the result, and with VE set frD is kept and the instruction traps.
TEST_F(FloatingPoint, InfinityTimesZeroIsInvalidBesideANanAddend) {
  put(0x80007000, 0x7FF0000000000000);  // +infinity
  put(0x80007008, 0x0000000000000000);  // +0
  put(0x80007010, 0x7FF8000000000123);  // a quiet NaN
  const char* const loads = "  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  lfd 3,0x7010(3)\n  fmr 4,2\n";
  for (const char* op : {"fmadd", "fmsubs", "fnmadd", "fnmsubs"}) {
    cpu.fpscr = 0;
    cpu.msr = kMsrFp;
    run_program(std::string(loads) + "  " + op + " 4,1,2,3\n");
    EXPECT_EQ(cpu.fpscr & (kFpscrVxImz | kFpscrVxSnan | kFpscrVx | kFpscrFx), kFpscrVxImz | kFpscrVx | kFpscrFx) << op;
    EXPECT_EQ(f(4) & 0x7FFFFFFFFFFFFFFFull, op[std::strlen(op) - 1] == 's' ? 0x7FF8000000000000u : 0x7FF8000000000123u)
        << op;

    cpu.fpscr = kFpscrVe;
    cpu.msr = kMsrFp | kMsrFe0 | kMsrFe1;
    run_program(std::string(loads) + "  " + op + " 4,2,1,3\n  li 5,1\n");
    EXPECT_EQ(f(4), 0u) << op << ": frD is kept";
    EXPECT_EQ(cpu.pc, 0x700u) << op;
    EXPECT_EQ(cpu.fpscr & (kFpscrVxImz | kFpscrFex), kFpscrVxImz | kFpscrFex) << op;
  }
}

TEST_F(FloatingPoint, EstimatesAreWithinTheArchitecturesBoundsAndFlagZero) {
  // This model answers the correctly rounded value, well within the 1/4096 (fres) and 1/32 (frsqrte)
  // relative error the architecture allows; the 750CL's own estimate tables are not reproduced.
  put(0x80007000, 0x4008000000000000);  // 3
  put(0x80007008, 0x0000000000000000);  // +0
  run_program(
      "  lis 3,0x8000\n  lfd 1,0x7000(3)\n  lfd 2,0x7008(3)\n  fres 4,1\n  frsqrte 5,1\n  mffs 10\n"
      "  fres 6,2\n  mffs 11\n");
  EXPECT_NEAR(cpu.fpr[4].ps0, 1.0 / 3.0, 1.0 / 3.0 / 4096);
  EXPECT_EQ(cpu.fpr[4].ps0, static_cast<f64>(1.0f / 3.0f));
  EXPECT_NEAR(cpu.fpr[5].ps0, 0.5773502691896258, 0.5773502691896258 / 32);
  EXPECT_EQ(static_cast<u32>(f(10)) & kFpscrZx, 0u);
  EXPECT_EQ(f(6), 0x7FF0000000000000u) << "1/+0 is +infinity";
  EXPECT_EQ(static_cast<u32>(f(11)) & (kFpscrZx | kFpscrFx), kFpscrZx | kFpscrFx);
}

TEST_F(FloatingPoint, PairedSinglesComputeBothLanes) {
  cpu.hid2 = kHid2Pse | kHid2Lsqe;
  mem_write32_legacy(&cpu, 0x80008000, 0x3F800000);  // 1
  mem_write32_legacy(&cpu, 0x80008004, 0x40000000);  // 2
  mem_write32_legacy(&cpu, 0x80008008, 0x3F000000);  // 0.5
  mem_write32_legacy(&cpu, 0x8000800C, 0x3E800000);  // 0.25
  run_program(
      "  lis 3,0x8000\n  ori 3,3,0x8000\n  psq_l 1,0(3),0,0\n  psq_l 2,8(3),0,0\n"
      "  ps_add 3,1,2\n  ps_merge10 4,1,2\n  ps_sum0 5,1,2,2\n  ps_madds1 6,1,2,2\n  ps_neg 7,1\n");
  EXPECT_EQ(cpu.fpr[3].ps0, 1.5);
  EXPECT_EQ(cpu.fpr[3].ps1, 2.25);
  EXPECT_EQ(cpu.fpr[4].ps0, 2.0);
  EXPECT_EQ(cpu.fpr[4].ps1, 0.5);
  EXPECT_EQ(cpu.fpr[5].ps0, 1.25) << "1 + 0.25";
  EXPECT_EQ(cpu.fpr[5].ps1, 0.25);
  EXPECT_EQ(cpu.fpr[6].ps0, 1.0 * 0.25 + 0.5);
  EXPECT_EQ(cpu.fpr[6].ps1, 2.0 * 0.25 + 0.25);
  EXPECT_EQ(cpu.fpr[7].ps1, -2.0);
}

TEST_F(FloatingPoint, QuantisedLoadsAndStoresScaleAndClamp) {
  cpu.hid2 = kHid2Pse | kHid2Lsqe;
  // GQR1: loads signed 16-bit scaled by 2^-8; stores unsigned 8-bit scaled by 2^1.
  cpu.gqr[1] = (8u << 24) | (7u << 16) | (1u << 8) | 4u;
  mem_write32_legacy(&cpu, 0x80008000, 0x0100FF00);  // 256, -256
  cpu.fpr[2] = {1.5, 200.0};
  cpu.fpr[3] = {-1.0, 0.0};
  run_program(
      "  lis 3,0x8000\n  ori 3,3,0x8000\n  psq_l 1,0(3),0,1\n  psq_st 2,16(3),0,1\n  psq_st 3,18(3),1,1\n"
      "  psq_l 4,0(3),1,1\n");
  EXPECT_EQ(cpu.fpr[1].ps0, 1.0);
  EXPECT_EQ(cpu.fpr[1].ps1, -1.0);
  EXPECT_EQ(mem_read16_legacy(&cpu, 0x80008010), 0x03FFu) << "3, and 400 clamped to 255";
  EXPECT_EQ(mem_read16_legacy(&cpu, 0x80008012), 0x0000u) << "only lane 0, clamped to 0";
  EXPECT_EQ(cpu.fpr[4].ps1, 1.0) << "a one-lane load sets lane 1 to 1";
}

TEST_F(FloatingPoint, QuantisedMovesTakeEveryScale) {
  cpu.hid2 = kHid2Pse | kHid2Lsqe;
  mem_write32_legacy(&cpu, 0x80008000, 0x0003FFFD);  // 3, -3
  cpu.fpr[2] = {0x1p-20, 1.0};
  for (u32 field = 0; field < 64; ++field) {
    const int scale = field < 32 ? static_cast<int>(field) : static_cast<int>(field) - 64;
    // Loads and stores signed 16-bit quantities with this scale.
    cpu.gqr[1] = (field << 24) | (7u << 16) | (field << 8) | 7u;
    run_program("  lis 3,0x8000\n  ori 3,3,0x8000\n  psq_l 1,0(3),0,1\n  psq_st 2,8(3),1,1\n");
    EXPECT_EQ(cpu.fpr[1].ps0, std::ldexp(3.0, -scale)) << scale;
    EXPECT_EQ(cpu.fpr[1].ps1, std::ldexp(-3.0, -scale)) << scale;
    const f64 stored = std::clamp(std::trunc(std::ldexp(0x1p-20, scale)), -32768.0, 32767.0);
    EXPECT_EQ(mem_read16_legacy(&cpu, 0x80008008), static_cast<u16>(static_cast<s16>(stored))) << scale;
  }
}

TEST_F(FloatingPoint, PairedSinglesNeedTheirEnableBits) {
  cpu.hid2 = 0;
  run_program("  ps_add 1,2,3\n");
  EXPECT_EQ(cpu.pc, 0x700u);
  cpu.hid2 = kHid2Pse;
  cpu.msr = kMsrFp;
  run_program("  psq_l 1,0(3),0,0\n");
  EXPECT_EQ(cpu.pc, 0x700u) << "quantised moves need LSQE too";
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

// The quick path for ordinary operands must give what the general path gives; the general path is
// forced by the inexact-enable bit, which changes no result and no bit compared here (only FEX).
TEST(FloatingPointPaths, OrdinaryOperandsGiveTheSameResultAndFlagsOnBothPaths) {
  using runtime::fpu::Op;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
  // Besides uniform values: short mantissas (exact results, sums and products that land on a single or
  // halfway between two), and any exponent of the single range (results near its ends).
  const auto operand = [&](int kind) -> f64 {
    const f32 sign = random() % 2 ? -1.0f : 1.0f;
    switch (kind) {
      case 0: return uniform(random);
      case 1: {
        const u32 bits = 1 + random() % 24;
        return sign * std::ldexp(static_cast<f32>((random() & ((1u << bits) - 1)) | (1u << (bits - 1))),
                                 static_cast<int>(random() % 16) - 8 - static_cast<int>(bits));
      }
      case 2:
        return sign * std::ldexp(1.0f + static_cast<f32>(random() & 0x7FFFFF) * 0x1p-23f,
                                 static_cast<int>(random() % 252) - 125);
      default: {
        // Zeros, infinities, denormals and the ends of the single range, among ordinary values.
        const f32 special[] = {0.0f, INFINITY, 0x1p-149f, 0x1.fffffcp-127f, 0x1p-126f, 0x1.fffffep127f, 1.0f, 3.0f};
        return random() % 2 ? sign * special[random() % std::size(special)] : uniform(random);
      }
    }
  };
  const Op ops[] = {Op::kAdd, Op::kSub, Op::kMul, Op::kDiv, Op::kMulAdd, Op::kMulSub, Op::kNegMulAdd, Op::kNegMulSub};
  for (int n = 0; n < 300000; ++n) {
    const Op op = ops[n % std::size(ops)];
    const bool single = (n / std::size(ops)) % 2 == 0;
    const int kind = (n / (2 * std::size(ops))) % 4;
    f64 a = operand(kind), b = operand(kind), c = operand(kind);
    if (!single) a *= 1.0000001, b *= 0.9999999;
    // The common case takes a fused single product's addend as any double.
    if (single && op >= Op::kMulAdd && n % 3 == 0) b *= 1.0000001;
    CPUState quick{};
    CPUState general{};
    general.fpscr = kFpscrXe;
    const auto r1 = runtime::fpu::arithmetic(&quick, op, a, b, c, single);
    const auto r2 = runtime::fpu::arithmetic(&general, op, a, b, c, single);
    ASSERT_EQ(std::bit_cast<u64>(r1.value), std::bit_cast<u64>(r2.value)) << n;
    constexpr u32 kCompared = kFpscrFi | kFpscrFr | kFpscrXx | kFpscrOx | kFpscrUx;
    ASSERT_EQ(quick.fpscr & kCompared, general.fpscr & kCompared) << n << " " << a << " " << b << " " << c;
  }
}

// Conversions to integer near the ends of the 32-bit range and at ties, where the quick conversion
// hands over to the general one, in both rounding modes the quick one serves.
TEST(FloatingPointPaths, ConversionsToIntegerRoundAndSaturateAtTheRangeEnds) {
  struct Case {
    f64 value;
    bool toward_zero;
    u32 word;
    u32 flags;  // FI, FR, XX, VXCVI
  };
  constexpr u32 kInexact = kFpscrFi | kFpscrXx;
  const Case cases[] = {
      {2.5, false, 2, kInexact},
      {3.5, false, 4, kInexact | kFpscrFr},
      {-2.5, false, 0xFFFFFFFE, kInexact},
      {-2.7, true, 0xFFFFFFFE, kInexact},
      {7.0, false, 7, 0},
      {2147483646.5, false, 0x7FFFFFFE, kInexact},
      {2147483646.75, false, 0x7FFFFFFF, kInexact | kFpscrFr},
      {2147483647.25, false, 0x7FFFFFFF, kInexact},
      {2147483647.5, false, 0x7FFFFFFF, kFpscrVxCvi},
      {2147483647.75, true, 0x7FFFFFFF, kInexact},
      {-2147483648.25, false, 0x80000000, kInexact},
      {-2147483648.75, false, 0x80000000, kFpscrVxCvi},
      {-2147483648.75, true, 0x80000000, kInexact},
  };
  for (const Case& c : cases) {
    CPUState cpu{};
    const runtime::fpu::Result r = runtime::fpu::to_integer(&cpu, c.value, c.toward_zero);
    EXPECT_EQ(static_cast<u32>(std::bit_cast<u64>(r.value)), c.word) << c.value;
    EXPECT_EQ(cpu.fpscr & (kFpscrFi | kFpscrFr | kFpscrXx | kFpscrVxCvi), c.flags) << c.value;
  }
}

// Rounding to single: the quick rounding of ordinary doubles against hand-worked ties and the ends of
// the range it serves.
TEST(FloatingPointPaths, RoundingToSingleAtTiesAndRangeEnds) {
  struct Case {
    f64 value;
    f64 single;
    u32 flags;  // FI, FR, XX, UX, OX, and the class
  };
  constexpr u32 kInexact = kFpscrFi | kFpscrXx;
  constexpr u32 kPositive = 0x4u << 12, kNegative = 0x8u << 12;
  const Case cases[] = {
      {1.0 + 0x1p-24, 1.0, kInexact | kPositive},
      {1.0 + 0x1p-24 + 0x1p-40, 1.0 + 0x1p-23, kInexact | kFpscrFr | kPositive},
      {-(1.0 + 0x1p-23 + 0x1p-24), -(1.0 + 0x1p-22), kInexact | kFpscrFr | kNegative},
      {0x1.8p-125, 0x1.8p-125, kPositive},
      {0x1.000001p-126, 0x1p-126, kInexact | kPositive},
      {0x1.ffffffp-127, 0x1p-126, kInexact | kFpscrFr | kFpscrUx | kPositive},
      // Single denormals are classed as the doubles they are held as.
      {0x1p-140 + 0x1p-160, 0x1p-140, kInexact | kFpscrUx | kPositive},
      {0x1.fffffep127 + 0x1p100, 0x1.fffffep127, kInexact | kPositive},
      {0x1p128, INFINITY, kInexact | kFpscrFr | kFpscrOx | (0x5u << 12)},
  };
  for (const Case& c : cases) {
    CPUState cpu{};
    const runtime::fpu::Result r = runtime::fpu::round_to_single(&cpu, c.value);
    runtime::fpu::set_result_class(&cpu, r.value, true);
    EXPECT_EQ(r.value, c.single) << c.value;
    EXPECT_EQ(cpu.fpscr & (kFpscrFi | kFpscrFr | kFpscrXx | kFpscrUx | kFpscrOx | kFpscrFprf), c.flags) << c.value;
  }
}

// The page's single-precision common case for an operation chosen at run time, in the form this host's
// pages call it; not done leaves a NaN and the FPSCR given.
runtime::fpu::Common single_common(runtime::fpu::Op op, u32 fpscr, f64 a, f64 b, f64 c) {
  using runtime::fpu::Op;
  runtime::fpu::Common r{std::numeric_limits<f64>::quiet_NaN(), fpscr};
  const auto page = [&]<Op O>() {
    // The state's FPSCR as the page passes it: when not done it must be as it was.
    u32 state = fpscr;
    u32 after = 0;
    f64 value = 0;
    const bool done = runtime::fpu::page_common<O, true>(state, a, b, c, value, after);
    if (done) r.value = value;
    r.fpscr = done ? after : state;
    return r;
  };
  switch (op) {
    case Op::kAdd: return page.operator()<Op::kAdd>();
    case Op::kSub: return page.operator()<Op::kSub>();
    case Op::kMul: return page.operator()<Op::kMul>();
    case Op::kDiv: return page.operator()<Op::kDiv>();
    case Op::kMulAdd: return page.operator()<Op::kMulAdd>();
    case Op::kMulSub: return page.operator()<Op::kMulSub>();
    case Op::kNegMulAdd: return page.operator()<Op::kNegMulAdd>();
    default: return page.operator()<Op::kNegMulSub>();
  }
}

// Single-precision sums and product sums whose double result lands on a single or halfway between
// two while the exact one does not: one rounding to double first would round them wrongly. Worked out
// by hand; the page's common case and the general path must both give them, as must operands that
// are no singles or results that are tiny, which the common case leaves to the general path.
TEST(FloatingPointPaths, SingleResultsNearTiesRoundOnceOnEveryPath) {
  using runtime::fpu::Op;
  struct Case {
    Op op;
    f64 a, b, c;
    f64 result;
    u32 flags;  // FI, FR, XX, UX
  };
  constexpr u32 kInexact = kFpscrFi | kFpscrXx;
  constexpr f64 kMid = 1.0 + 0x1p-11 + 0x1p-24;  // (1 + 2^-12)^2, halfway between two singles
  const Case cases[] = {
      // 1 + 2^-23 + 2^-24 - 2^-70: just below the tie, which is even upward.
      {Op::kMulAdd, 0x1.000002p-24, 0x1.000002p0, 0x1.fffffcp-1, 0x1.000002p0, kInexact},
      // The tie (1 + 2^-12)^2 and 2^-60 beside it: the tie is even downward.
      {Op::kMulAdd, 1.0 + 0x1p-12, 0x1p-60, 1.0 + 0x1p-12, 1.0 + 0x1p-11 + 0x1p-23, kInexact | kFpscrFr},
      {Op::kMulAdd, 1.0 + 0x1p-12, -0x1p-60, 1.0 + 0x1p-12, 1.0 + 0x1p-11, kInexact},
      {Op::kMulAdd, 1.0 + 0x1p-12, 0.0, 1.0 + 0x1p-12, 1.0 + 0x1p-11, kInexact},
      {Op::kMulSub, 1.0 + 0x1p-12, -0x1p-60, 1.0 + 0x1p-12, 1.0 + 0x1p-11 + 0x1p-23, kInexact | kFpscrFr},
      {Op::kNegMulAdd, 1.0 + 0x1p-12, 0x1p-60, 1.0 + 0x1p-12, -(1.0 + 0x1p-11 + 0x1p-23), kInexact | kFpscrFr},
      {Op::kNegMulSub, 1.0 + 0x1p-12, 0x1p-60, 1.0 + 0x1p-12, -(1.0 + 0x1p-11), kInexact},
      // 1 - 2^-24 and 2^-80 beside it: the double sum is the single, the error gives the way.
      {Op::kMulAdd, 1.0 + 0x1p-12, 0x1p-80, 1.0 - 0x1p-12, 1.0 - 0x1p-24, kInexact},
      {Op::kMulAdd, 1.0 + 0x1p-12, -0x1p-80, 1.0 - 0x1p-12, 1.0 - 0x1p-24, kInexact | kFpscrFr},
      // An addend that is no single, halfway in the double sum and past it in the exact one.
      {Op::kMulAdd, 1.0, 0x1p-24 + 0x1p-60, 1.0, 1.0 + 0x1p-23, kInexact | kFpscrFr},
      {Op::kNegMulSub, 1.0, 0x1p-24 + 0x1p-60, 1.0, -(1.0 - 0x1p-24), kInexact | kFpscrFr},
      // Sums whose exponents lie far apart: the double sum is 1 either way.
      {Op::kAdd, 1.0, 0x1p-60, 0, 1.0, kInexact},
      {Op::kAdd, 1.0, -0x1p-60, 0, 1.0, kInexact | kFpscrFr},
      {Op::kSub, -1.0, -0x1p-60, 0, -1.0, kInexact | kFpscrFr},
      {Op::kAdd, 1.0, 0x1.000002p-24, 0, 1.0 + 0x1p-23, kInexact | kFpscrFr},
      // An addend that is no single: rounded with the sum, not first.
      {Op::kAdd, 1.0, 0x1p-24 + 0x1p-60, 0, 1.0 + 0x1p-23, kInexact | kFpscrFr},
      {Op::kMul, kMid, 0, 1.0, 1.0 + 0x1p-11, kInexact},
      // Results that round to a denormal, exactly or not.
      {Op::kMul, 0x1p-70, 0, 0x1p-70, 0x1p-140, 0},
      {Op::kMul, 0x1.000002p-70, 0, 0x1.000002p-70, 0x1p-140, kInexact | kFpscrUx},
      {Op::kDiv, 0x1p-120, 0x1p20, 0, 0x1p-140, 0},
      {Op::kSub, 0x1p-126, 0x1.000002p-126, 0, -0x1p-149, 0},
  };
  for (const Case& k : cases) {
    constexpr u32 kCompared = kFpscrFi | kFpscrFr | kFpscrXx | kFpscrUx | kFpscrOx;
    CPUState general{};
    general.fpscr = kFpscrXe;
    const auto r = runtime::fpu::arithmetic(&general, k.op, k.a, k.b, k.c, true);
    EXPECT_EQ(r.value, k.result) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(general.fpscr & kCompared, k.flags) << k.a << " " << k.b << " " << k.c;
    const runtime::fpu::Common quick = single_common(k.op, 0, k.a, k.b, k.c);
    const auto single = [](f64 x) { return static_cast<f64>(static_cast<f32>(x)) == x; };
    // A fused product's addend may be any double.
    const bool ordinary =
        single(k.a) && (single(k.b) || k.op >= Op::kMulAdd) && single(k.c) && std::fabs(k.result) >= 0x1p-125;
    EXPECT_EQ(quick.done(), ordinary) << k.a << " " << k.b << " " << k.c;
    if (!quick.done()) continue;
    EXPECT_EQ(quick.value, k.result) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(quick.fpscr & kCompared, k.flags) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(quick.fpscr & kFpscrFx, (k.flags & kFpscrXx) != 0 ? kFpscrFx : 0);
  }
  // Quotients by zero or by infinity, and results beyond the single range, are the general path's
  // (zero-divide, invalid, overflow): the common case turns them away with the FPSCR unchanged.
  const f64 refused[][2] = {{1.0, 0.0},      {-1.0, -0.0},     {0.0, 0.0},
                            {1.0, INFINITY}, {0.0, -INFINITY}, {0x1p100, 0x1p-100}};
  for (const auto& [a, b] : refused) {
    const runtime::fpu::Common quick = single_common(Op::kDiv, kFpscrXx, a, b, 0);
    EXPECT_FALSE(quick.done()) << a << " / " << b;
    EXPECT_EQ(quick.fpscr, kFpscrXx) << a << " / " << b;
  }
}

// Single results at the ends of the range the common case serves, rounding into or out of it, and
// signed zeros. Worked out by hand: (1 + 2^-23)(1 - 2^-23) = 1 - 2^-46 rounds up to 1, so the
// products below round up to 2^-125 (served), to 2^-126 from a tiny result (not served: underflow)
// and to 2^127 (not served: next to overflow). Exact zeros take the sign of IEEE's rules, and the
// negated forms negate after them.
// A page's own form of the common case takes a sum whose double lands on a single or halfway between two
// only where the sum is exact, and turns the others away (to the interpreter): whichever operand is the
// larger, the one that an inexact sum absorbs, or of which it keeps only the top. What it serves, it serves
// with the general path's result and FPSCR.
TEST(FloatingPointPaths, APagesOwnSumsOnASingleOrATieAreServedOnlyWhenExact) {
  using runtime::fpu::Op;
  struct Case {
    Op op;
    f64 a, b, c;
    bool served;
  };
  const Case cases[] = {
      // Exact: a product by one or by zero beside a single, and two singles of one exponent.
      {Op::kMulAdd, 1.0, 0.5, 1.0, true},
      {Op::kMulAdd, 0.0, 1.5, -3.0, true},
      {Op::kMulSub, -1.0, 0.75, 0.25, true},
      {Op::kNegMulAdd, 2.0, -3.0, 1.5, true},
      {Op::kAdd, 1.0, 0.5, 0, true},
      // Inexact, the addend larger: the product is absorbed, and the sum less the product gives the addend.
      {Op::kMulAdd, 0x1p-40, 1.0, 0x1p-40, false},
      {Op::kMulSub, 0x1p-40, 1.0, -0x1p-40, false},
      {Op::kNegMulSub, 0x1p-40, -1.0, 0x1p-40, false},
      // Inexact, the product larger: the sum less the addend gives the product.
      {Op::kMulAdd, 1.0 + 0x1p-12, 0x1p-80, 1.0 - 0x1p-12, false},
      {Op::kMulAdd, 1.0 + 0x1p-12, 0x1p-60, 1.0 + 0x1p-12, false},
      // Sums of singles far apart, either way round.
      {Op::kAdd, 1.0, 0x1p-60, 0, false},
      {Op::kAdd, 0x1p-60, 1.0, 0, false},
      {Op::kSub, -0x1p-60, 1.0, 0, false},
  };
  const auto page = [](Op op, f64 a, f64 b, f64 c, f64& value, u64& pending) {
    switch (op) {
      case Op::kAdd: return runtime::fpu::single_common<Op::kAdd, true, false>(a, b, c, value, pending);
      case Op::kSub: return runtime::fpu::single_common<Op::kSub, true, false>(a, b, c, value, pending);
      case Op::kMulAdd: return runtime::fpu::single_common<Op::kMulAdd, true, false>(a, b, c, value, pending);
      case Op::kMulSub: return runtime::fpu::single_common<Op::kMulSub, true, false>(a, b, c, value, pending);
      case Op::kNegMulAdd: return runtime::fpu::single_common<Op::kNegMulAdd, true, false>(a, b, c, value, pending);
      default: return runtime::fpu::single_common<Op::kNegMulSub, true, false>(a, b, c, value, pending);
    }
  };
  constexpr u32 kCompared = kFpscrFi | kFpscrFr | kFpscrXx | kFpscrFprf;
  for (const Case& k : cases) {
    f64 value = 0;
    u64 pending = 0;
    EXPECT_EQ(page(k.op, k.a, k.b, k.c, value, pending), k.served) << k.a << " " << k.b << " " << k.c;
    if (!k.served) continue;
    CPUState general{};
    general.fpscr = kFpscrXe;
    const auto r = runtime::fpu::arithmetic(&general, k.op, k.a, k.b, k.c, true);
    runtime::fpu::set_result_class(&general, r.value, true);
    EXPECT_EQ(std::bit_cast<u64>(value), std::bit_cast<u64>(r.value)) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(runtime::fpu::settled_fpscr(0, pending) & kCompared, general.fpscr & kCompared)
        << k.a << " " << k.b << " " << k.c;
  }
}

TEST(FloatingPointPaths, SingleResultsAtTheRangeEndsAndSignedZeros) {
  using runtime::fpu::Op;
  struct Case {
    Op op;
    f64 a, b, c;
    bool served;
    f64 result;
    u32 flags;  // FI, FR, XX, UX, OX and the class
  };
  constexpr u32 kInexact = kFpscrFi | kFpscrXx;
  constexpr u32 kUp = kInexact | kFpscrFr;
  constexpr u32 kPlus = 0x04 << 12, kMinus = 0x08 << 12, kPlusZero = 0x02 << 12, kMinusZero = 0x12 << 12;
  const Case cases[] = {
      {Op::kMul, 0x1p-63, 0, 0x1p-62, true, 0x1p-125, kPlus},
      {Op::kMul, 0x1.000002p-62, 0, 0x1.fffffcp-64, true, 0x1p-125, kUp | kPlus},
      {Op::kMul, -0x1.000002p-62, 0, 0x1.fffffcp-64, true, -0x1p-125, kUp | kMinus},
      {Op::kMul, 0x1p-63, 0, 0x1p-63, false, 0x1p-126, kPlus},
      {Op::kMul, 0x1.000002p-63, 0, 0x1.fffffcp-64, false, 0x1p-126, kUp | kFpscrUx | kPlus},
      {Op::kMul, 0x1.fffff0p126, 0, 1.0, true, 0x1.fffff0p126, kPlus},
      {Op::kMul, 0x1.fffff8p126, 0, 1.0, false, 0x1.fffff8p126, kPlus},
      {Op::kMul, 0x1.fffffep126, 0, 1.0, false, 0x1.fffffep126, kPlus},
      {Op::kMul, 0x1.000002p64, 0, 0x1.fffffcp62, false, 0x1p127, kUp | kPlus},
      // Results that round to a zero from below the smallest single are no zeros of the common case: a
      // product, and a denormal double's sum with a zero product (the addend is not tested).
      {Op::kMul, 0x1p-80, 0, -0x1p-80, false, -0.0, kInexact | kFpscrUx | kMinusZero},
      {Op::kMulAdd, 0.0, 0x1p-1060, 1.0, false, 0.0, kInexact | kFpscrUx | kPlusZero},
      {Op::kDiv, 0x1.000002p-62, 0x1p63, 0, true, 0x1.000002p-125, kPlus},
      {Op::kDiv, 0x1p127, 0.5, 0, false, INFINITY, kUp | kFpscrOx | (0x05 << 12)},
      {Op::kSub, 1.0, 1.0, 0, true, 0.0, kPlusZero},
      {Op::kAdd, -0.0, -0.0, 0, true, -0.0, kMinusZero},
      {Op::kSub, -0.0, 0.0, 0, true, -0.0, kMinusZero},
      {Op::kMul, -0.0, 0, 5.0, true, -0.0, kMinusZero},
      {Op::kDiv, 0.0, -3.0, 0, true, -0.0, kMinusZero},
      {Op::kDiv, -0.0, -3.0, 0, true, 0.0, kPlusZero},
      {Op::kMulAdd, -1.0, 1.0, 1.0, true, 0.0, kPlusZero},
      {Op::kNegMulAdd, -1.0, 1.0, 1.0, true, -0.0, kMinusZero},
      {Op::kNegMulSub, 1.0, 1.0, 1.0, true, -0.0, kMinusZero},
      {Op::kMulSub, -0.0, 0.0, 1.0, true, -0.0, kMinusZero},
  };
  constexpr u32 kCompared = kFpscrFi | kFpscrFr | kFpscrXx | kFpscrUx | kFpscrOx | kFpscrFprf;
  for (const Case& k : cases) {
    CPUState general{};
    general.fpscr = kFpscrXe;
    const auto r = runtime::fpu::arithmetic(&general, k.op, k.a, k.b, k.c, true);
    runtime::fpu::set_result_class(&general, r.value, true);
    EXPECT_EQ(std::bit_cast<u64>(r.value), std::bit_cast<u64>(k.result)) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(general.fpscr & kCompared, k.flags) << k.a << " " << k.b << " " << k.c;
    // Whatever the FPSCR held before (here FPRF and FR of an earlier result), the common case gives
    // the same bits.
    constexpr u32 kBefore = kFpscrFr | (0x11 << 12);
    const runtime::fpu::Common quick = single_common(k.op, kBefore, k.a, k.b, k.c);
    EXPECT_EQ(quick.done(), k.served) << k.a << " " << k.b << " " << k.c;
    if (!quick.done()) {
      EXPECT_EQ(quick.fpscr, kBefore);
      continue;
    }
    EXPECT_EQ(std::bit_cast<u64>(quick.value), std::bit_cast<u64>(k.result)) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(quick.fpscr & kCompared, k.flags) << k.a << " " << k.b << " " << k.c;
  }
  // A paired instruction is served only when both lanes are, and otherwise changes nothing.
  u32 paired_fpscr = 0;
  const __m128d paired =
      runtime::fpu::paired_common_in_place<Op::kMul>(paired_fpscr, 1.0, 0, 3.0, 0x1.000002p-63, 0, 0x1.fffffcp-64);
  EXPECT_TRUE(std::isnan(_mm_cvtsd_f64(paired)));
  EXPECT_EQ(paired_fpscr, 0u);
}

// A page takes both lanes of a paired-single instruction in one common case, with frC unrounded: it
// must give what the general path gives lane by lane (FI and FR of both lanes, the first lane's class),
// and refuse an frC whose rounding to 24 bits matters.
TEST(FloatingPointPaths, PairedCommonCaseAgreesWithTheGeneralPathLaneByLane) {
  using runtime::fpu::Op;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-64.0f, 64.0f);
  const auto operand = [&] {
    const f64 v = uniform(random);
    switch (random() % 4) {
      case 0: return std::ldexp(std::round(std::ldexp(v, 3)), -3);            // exact sums and products
      case 1: return std::bit_cast<f64>(std::bit_cast<u64>(v) | 0x08000000);  // more than 24 bits
      default: return v;
    }
  };
  int taken = 0;
  const auto check = [&]<Op O>() {
    for (int n = 0; n < 20000; ++n) {
      const f64 a0 = operand(), b0 = operand(), c0 = operand(), a1 = operand(), b1 = operand(), c1 = operand();
      u32 fpscr = 0;
      const __m128d lanes = runtime::fpu::paired_common_in_place<O>(fpscr, a0, b0, c0, a1, b1, c1);
      const f64 value0 = _mm_cvtsd_f64(lanes), value1 = _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes));
      if (value0 != value0) {
        ASSERT_EQ(fpscr, 0u) << "an instruction past the common case changes nothing there";
        continue;
      }
      ++taken;
      CPUState general{};
      general.fpscr = kFpscrXe;
      const bool product = runtime::fpu::is_product(O);
      const auto r0 =
          runtime::fpu::arithmetic(&general, O, a0, b0, product ? runtime::fpu::round_product_operand(c0) : c0, true);
      const u32 rounding0 = general.fpscr & (kFpscrFi | kFpscrFr);
      const auto r1 =
          runtime::fpu::arithmetic(&general, O, a1, b1, product ? runtime::fpu::round_product_operand(c1) : c1, true);
      const u32 expected = ((general.fpscr | rounding0) & (kFpscrFi | kFpscrFr | kFpscrXx)) |
                           (runtime::fpu::result_class(r0.value, true) << 12) |
                           ((general.fpscr & kFpscrXx) != 0 ? kFpscrFx : 0);
      ASSERT_EQ(std::bit_cast<u64>(value0), std::bit_cast<u64>(r0.value)) << n;
      ASSERT_EQ(std::bit_cast<u64>(value1), std::bit_cast<u64>(r1.value)) << n;
      ASSERT_EQ(fpscr, expected) << n << " " << a0 << " " << b0 << " " << c0;
    }
  };
  check.operator()<Op::kAdd>();
  check.operator()<Op::kSub>();
  check.operator()<Op::kMul>();
  check.operator()<Op::kDiv>();
  check.operator()<Op::kMulAdd>();
  check.operator()<Op::kMulSub>();
  check.operator()<Op::kNegMulAdd>();
  check.operator()<Op::kNegMulSub>();
  EXPECT_GT(taken, 8 * 20000 / 8) << "the common case must serve many of these";
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

// The helpers host code calls: first halves only, FPSCR updated as by the instructions.
TEST(FloatingPointHelpers, SingleProductAndRoundingWorkOnTheFirstHalves) {
  CPUState cpu{};
  cpu.fpr[1] = {1.0, 7.0};
  cpu.fpr[2] = {std::bit_cast<f64>(0x3FF0000010400000ull), 7.0};  // 1 + 2^-24 + 2^-30
  cpu.fpr[3] = {0.0, 5.0};
  ppc_fmuls(&cpu, 3, 1, 2);
  // frC becomes 1 + 2^-24 first; the product is that tie, which rounds to even: 1, inexact, not up.
  EXPECT_EQ(cpu.fpr[3].ps0, 1.0);
  EXPECT_EQ(cpu.fpr[3].ps1, 5.0) << "the second half stays";
  EXPECT_EQ(cpu.fpscr & (kFpscrFi | kFpscrFr | kFpscrXx | kFpscrFprf), kFpscrFi | kFpscrXx | 0x4000u);

  const f64 tiny = std::ldexp(1.0, -140);  // a single denormal, exactly
  for (const bool non_ieee : {false, true}) {
    cpu.fpscr = non_ieee ? kFpscrNi : 0;
    cpu.fpr[4] = {tiny, 0.0};
    cpu.fpr[5] = {1.0, 5.0};
    ppc_frsp(&cpu, 5, 4);
    EXPECT_EQ(cpu.fpr[5].ps0, non_ieee ? 0.0 : tiny) << non_ieee;
    EXPECT_EQ(cpu.fpr[5].ps1, 5.0);
    EXPECT_EQ((cpu.fpscr & kFpscrFi) != 0, non_ieee) << "flushing to zero is inexact";
  }
}

// lfs's widening is exact: every denormal single normalised, and the rest as the host widens them, but for
// the NaNs, signalling ones too, which keep their fraction's bits where the host's conversion would quiet
// them. Both the whole conversion and the load's form with its common case in line.
TEST(FloatingPointHelpers, WideningForLoadsIsExactAndKeepsNaNsBitForBit) {
  const auto host = [](u32 w) { return std::bit_cast<u64>(static_cast<f64>(std::bit_cast<f32>(w))); };
  for (u32 sign : {0u, 0x80000000u}) {
    for (u32 fraction = 0; fraction < 0x800000; ++fraction) {
      const u32 w = sign | fraction;  // zeros and denormals
      ASSERT_EQ(isa::single_to_double_bits(w), host(w)) << std::hex << w;
      ASSERT_EQ(std::bit_cast<u64>(isa::single_to_double(w)), host(w)) << std::hex << w;
    }
  }
  for (u64 k = 0; k < 0x100000000ull; k += 0x10001) {  // a stride through every exponent and fraction
    const u32 w = static_cast<u32>(k);
    if ((w & 0x7F800000) == 0x7F800000) continue;
    ASSERT_EQ(isa::single_to_double_bits(w), host(w)) << std::hex << w;
  }
  const struct {
    u32 single;
    u64 value;
  } cases[] = {
      {0x7F800000, 0x7FF0000000000000},  // infinity
      {0xFF800000, 0xFFF0000000000000},  // minus infinity
      {0x7F800001, 0x7FF0000020000000},  // a signalling NaN stays signalling
      {0xFFBFFFFF, 0xFFF7FFFFE0000000},  // and keeps its whole fraction
      {0x7FC00000, 0x7FF8000000000000},  // the quiet NaN
      {0x00000001, 0x36A0000000000000},  // 2^-149, the smallest denormal
      {0x00400000, 0x3800000000000000},  // 2^-127
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isa::single_to_double_bits(c.single), c.value) << std::hex << c.single;
    EXPECT_EQ(std::bit_cast<u64>(isa::single_to_double(c.single)), c.value) << std::hex << c.single;
  }
}

// stfs's narrowing truncates, never rounds; exponents below a single's denormalise, and past the smallest
// denormal give the signed zero. The common cases in line (a single held as a double among them) and the
// whole conversion agree.
TEST(FloatingPointHelpers, NarrowingForStoresTruncatesAndDenormalises) {
  const struct {
    u64 value;
    u32 single;
  } cases[] = {
      {0x3FF0000004000000, 0x3F800000},  // 1 + 2^-30: truncated
      {0x3FEFFFFFFFFFFFFF, 0x3F7FFFFF},  // just below 1: truncated, not rounded up
      {0xC7EFFFFFE0000000, 0xFF7FFFFF},  // the largest single, negative
      {0x3810000000000000, 0x00800000},  // 2^-126, the smallest normal single
      {0x3800000000000000, 0x00400000},  // 2^-127: denormalised
      {0x36A0000000000000, 0x00000001},  // 2^-149, the smallest denormal
      {0x3690000000000000, 0x00000000},  // 2^-150: below it
      {0xB690000000000000, 0x80000000},  // -2^-150: the negative zero
      {0x0000000000000001, 0x00000000},  // a double denormal
      {0x8000000000000000, 0x80000000},  // -0
      {0x7FF0000000000000, 0x7F800000},  // infinity
      {0x7FF8000000000001, 0x7FC00000},  // a NaN keeps its top bits
      {0x7FF0000020000000, 0x7F800001},  // a signalling NaN's single: kept, not quieted
      {0xB6A0000000000000, 0x80000001},  // -2^-149, a single held as a double
      {0x4C70000000000000, 0x63800000},  // 2^200: the top bits, as the architecture selects them
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isa::double_to_single(std::bit_cast<f64>(c.value)), c.single) << std::hex << c.value;
    EXPECT_EQ(isa::double_to_single_bits(c.value), c.single) << std::hex << c.value;
  }
}

}  // namespace
}  // namespace sablon::testing
