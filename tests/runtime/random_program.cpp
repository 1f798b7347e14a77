#include "random_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/dispatch.hpp"
#include "runtime/fpu.hpp"
#include "runtime/memory.hpp"
#include "runtime/spr.hpp"

namespace sablon::testing {
namespace {

constexpr std::array<u32, 12> kEdgeWords = {0,          1,          0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x80000001,
                                            0x0000FFFF, 0x00010000, 0xFFFF8000, 0x00007FFF, 31,         32};
constexpr std::array<u64, 24> kEdgeDoubles = {
    0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000, 0xBFF0000000000000, 0x7FF0000000000000,
    0xFFF0000000000000, 0x7FF8000000000000, 0x7FF4000000000001, 0xFFFC000000000123, 0x0000000000000001,
    0x800FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF, 0x3FF8000000000000, 0x3FB999999999999A,
    0x4008000000000000, 0x3810000000000000, 0x380FFFFFE0000000, 0x47EFFFFFE0000000, 0x47EFFFFFF0000000,
    0x3E70000000000000, 0x41DFFFFFFFC00000, 0xC1E0000000000000, 0x3FEFFFFFFFFFFFFF};

struct Generator {
  std::mt19937& random;
  const RandomProgramOptions& options;
  std::ostringstream out;

  u32 below(u32 n) { return std::uniform_int_distribution<u32>(0, n - 1)(random); }
  bool coin() { return below(2) == 0; }
  u32 word() { return below(3) == 0 ? static_cast<u32>(random()) : kEdgeWords[below(kEdgeWords.size())]; }
  u64 fp_bits() {
    if (below(4) == 0) return (u64{static_cast<u32>(random())} << 32) | static_cast<u32>(random());
    // A single-precision value (more often for paired work, whose common case takes singles only).
    if (below(options.paired ? 2 : 4) == 0) {
      const u32 single = static_cast<u32>(random());
      return (u64{single >> 31} << 63) | (u64{((single >> 23) & 0xFF) - 127 + 1023} << 52) |
             (u64{single & 0x7FFFFF} << 29);
    }
    return kEdgeDoubles[below(kEdgeDoubles.size())];
  }
  // Registers the sequences may write: r1 holds the record pointer, r30 the memory buffer.
  u32 gpr() {
    const u32 r = below(30);
    return r == 1 ? 31 : r;
  }
  u32 fpr() { return below(32); }
  std::string dot() { return coin() ? "." : ""; }

  void integer_instruction() {
    static constexpr const char* kXo[] = {"add", "addc", "adde", "subf", "subfc", "subfe", "mullw"};
    static constexpr const char* kXoUnary[] = {"addme", "addze", "subfme", "subfze", "neg"};
    static constexpr const char* kX[] = {"and", "andc", "or", "orc", "xor", "nand", "nor", "eqv", "slw", "srw", "sraw"};
    static constexpr const char* kXUnary[] = {"cntlzw", "extsb", "extsh"};
    static constexpr const char* kImmediate[] = {"addi", "addis", "addic", "addic.", "subfic", "mulli"};
    static constexpr const char* kLogicalImmediate[] = {"ori", "oris", "xori", "xoris", "andi.", "andis."};
    static constexpr const char* kCr[] = {"crand", "crandc", "creqv", "crnand", "crnor", "cror", "crorc", "crxor"};
    switch (below(13)) {
      case 0:
        out << kXo[below(std::size(kXo))] << (coin() ? "o" : "") << dot() << " " << gpr() << "," << gpr() << ","
            << gpr();
        break;
      case 1:
        out << kXoUnary[below(std::size(kXoUnary))] << (coin() ? "o" : "") << dot() << " " << gpr() << "," << gpr();
        break;
      case 2: out << kX[below(std::size(kX))] << dot() << " " << gpr() << "," << gpr() << "," << gpr(); break;
      case 3: out << kXUnary[below(std::size(kXUnary))] << dot() << " " << gpr() << "," << gpr(); break;
      case 4: {
        const char* op = kImmediate[below(std::size(kImmediate))];
        const u32 d = gpr();
        const u32 a = gpr();
        out << op << " " << d << "," << (std::string(op).rfind("addi", 0) == 0 && a == 0 ? 3 : a) << ","
            << static_cast<s32>(static_cast<s16>(word()));
        break;
      }
      case 5:
        out << kLogicalImmediate[below(std::size(kLogicalImmediate))] << " " << gpr() << "," << gpr() << ","
            << (word() & 0xFFFF);
        break;
      case 6:
        out << (coin() ? "rlwinm" : "rlwimi") << dot() << " " << gpr() << "," << gpr() << "," << below(32) << ","
            << below(32) << "," << below(32);
        break;
      case 7:
        out << "rlwnm" << dot() << " " << gpr() << "," << gpr() << "," << gpr() << "," << below(32) << "," << below(32);
        break;
      case 8: out << "srawi" << dot() << " " << gpr() << "," << gpr() << "," << below(32); break;
      case 9:
        if (coin()) {
          out << (coin() ? "cmpw " : "cmplw ") << below(8) << "," << gpr() << "," << gpr();
        } else {
          out << (coin() ? "cmpwi " : "cmplwi ") << below(8) << "," << gpr() << ","
              << (coin() ? static_cast<s32>(static_cast<s16>(word())) : static_cast<s32>(word() & 0x7FFF));
        }
        break;
      case 10: out << kCr[below(std::size(kCr))] << " " << below(32) << "," << below(32) << "," << below(32); break;
      case 11: {
        // Division with a positive non-zero divisor; the undefined cases are checked by hand elsewhere.
        const u32 b = gpr();
        out << "rlwinm " << b << "," << b << ",0,1,31\n  ori " << b << "," << b << ",1\n  "
            << (coin() ? "divw" : "divwu") << (coin() ? "o" : "") << dot() << " " << gpr() << "," << gpr() << "," << b;
        break;
      }
      default:
        switch (below(5)) {
          case 0: out << "mcrf " << below(8) << "," << below(8); break;
          case 1: out << "mfcr " << gpr(); break;
          case 2: out << "mtcrf " << below(256) << "," << gpr(); break;
          case 3: out << "mcrxr " << below(8); break;
          default:
            out << "mulhw" << (coin() ? "u" : "") << dot() << " " << gpr() << "," << gpr() << "," << gpr();
            break;
        }
    }
  }

  // The instructions that only `fpscr_modes` asks for; single products take any frC here.
  void own_float_instruction() {
    static constexpr const char* kThree[] = {"fadds", "fsubs", "fdivs", "fmuls", "fadd", "fdiv"};
    static constexpr const char* kFused[] = {"fmadds", "fmsubs", "fnmadds", "fnmsubs", "fnmadd", "fnmsub"};
    switch (below(6)) {
      case 0:
      case 1: {
        const char* op = kThree[below(std::size(kThree))];
        // fmuls names frA and frC.
        out << op << dot() << " " << fpr() << "," << fpr() << "," << fpr();
        break;
      }
      case 2:
      case 3:
        out << kFused[below(std::size(kFused))] << dot() << " " << fpr() << "," << fpr() << "," << fpr() << ","
            << fpr();
        break;
      case 4: out << (coin() ? "fcmpu " : "fcmpo ") << below(8) << "," << fpr() << "," << fpr(); break;
      default:
        // The enables and the non-IEEE mode, or a sticky bit, set or cleared on the way.
        switch (below(3)) {
          case 0: out << "mtfsfi 6," << below(16); break;
          case 1: out << "mtfsfi 7," << below(16); break;
          default: out << (coin() ? "mtfsb0 " : "mtfsb1 ") << (3 + below(4)); break;
        }
        break;
    }
  }

  // A GQR: the load half (type, scale) in the upper 16 bits, the store half in the lower. The types are
  // mostly the defined ones (float, unsigned and signed 8 and 16 bits), now and then an undefined one.
  u32 gqr_word() {
    static constexpr u32 kTypes[] = {0, 4, 5, 6, 7, 0, 4, 5, 6, 7, 1, 2, 3};
    const auto half = [&] { return (below(64) << 8) | kTypes[below(std::size(kTypes))]; };
    if (below(8) == 0) return 0;
    return (half() << 16) | half();
  }

  // A quantised load or store at a random place in the buffer (r30), through a GQR of the sequence's,
  // one lane or two; the update forms go through r29, set from r30 just before.
  void quantised_move() {
    const bool load = coin();
    const u32 f = fpr();
    const u32 lanes = below(4) == 0 ? 1 : 0;
    const u32 gqr = below(8);
    const u32 offset = 8 + below(58) * 4;  // the farthest access ends at byte 244
    const std::string name = load ? "psq_l" : "psq_st";
    switch (below(4)) {
      case 0: out << name << " " << f << "," << offset << "(30)," << lanes << "," << gqr; break;
      case 1: {
        const s32 d = static_cast<s32>(below(5) * 4) - 8;
        out << "addi 29,30," << static_cast<s32>(offset) - d << "\n  " << name << "u " << f << "," << d << "(29),"
            << lanes << "," << gqr;
        break;
      }
      case 2: out << "li 31," << offset << "\n  " << name << "x " << f << ",30,31," << lanes << "," << gqr; break;
      default:
        out << "mr 29,30\n  li 31," << offset << "\n  " << name << "ux " << f << ",29,31," << lanes << "," << gqr;
        break;
    }
  }

  void paired_instruction() {
    static constexpr const char* kThree[] = {"ps_add", "ps_sub", "ps_div", "ps_mul", "ps_muls0", "ps_muls1"};
    static constexpr const char* kFour[] = {"ps_madd",  "ps_madds0", "ps_madds1", "ps_msub", "ps_nmadd",
                                            "ps_nmsub", "ps_sum0",   "ps_sum1",   "ps_sel"};
    static constexpr const char* kUnary[] = {"ps_res", "ps_rsqrte", "ps_mr", "ps_neg", "ps_abs", "ps_nabs"};
    static constexpr const char* kMerge[] = {"ps_merge00", "ps_merge01", "ps_merge10", "ps_merge11"};
    static constexpr const char* kCompare[] = {"ps_cmpu0", "ps_cmpo0", "ps_cmpu1", "ps_cmpo1"};
    // The FPSCR that an arithmetic instruction leaves, its class and rounding bits among it, is seen at
    // the end only where no later instruction changes them: now and then mffs keeps it on the way.
    const auto keep_fpscr = [&] {
      if (below(3) == 0) out << "\n  mffs " << fpr();
    };
    switch (below(12)) {
      case 0:
      case 1:
        out << kThree[below(std::size(kThree))] << dot() << " " << fpr() << "," << fpr() << "," << fpr();
        keep_fpscr();
        break;
      case 2:
      case 3:
        out << kFour[below(std::size(kFour))] << dot() << " " << fpr() << "," << fpr() << "," << fpr() << "," << fpr();
        keep_fpscr();
        break;
      case 4: out << kUnary[below(std::size(kUnary))] << dot() << " " << fpr() << "," << fpr(); break;
      case 5: out << kMerge[below(std::size(kMerge))] << dot() << " " << fpr() << "," << fpr() << "," << fpr(); break;
      case 6: out << kCompare[below(std::size(kCompare))] << " " << below(8) << "," << fpr() << "," << fpr(); break;
      case 7: {
        // A GQR changed on the way.
        const u32 v = gqr_word();
        out << "lis 31," << (v >> 16) << "\n  ori 31,31," << (v & 0xFFFF) << "\n  mtspr " << (kSprGqr0 + below(8))
            << ",31";
        break;
      }
      default: quantised_move(); break;
    }
  }

  // A single's bits for a run of single-precision arithmetic: mostly of an exponent near `centre` (biased),
  // with a whole mantissa or only its top few bits (which make sums and products exact); now and then a zero,
  // a denormal, an infinity or a NaN.
  u32 single_word(u32 centre) {
    const u32 sign = below(2) << 31;
    switch (below(16)) {
      case 0: return sign;
      case 1: return sign | (static_cast<u32>(random()) & 0x7FFFFF);
      case 2: return sign | 0x7F800000 | (coin() ? 0 : 0x400000 | (static_cast<u32>(random()) & 0x3FFFFF));
      default: break;
    }
    const u32 exponent = std::clamp<s32>(static_cast<s32>(centre + below(7)) - 3, 1, 254);
    u32 mantissa = static_cast<u32>(random()) & 0x7FFFFF;
    if (coin()) {
      // Only the top bits, and now and then the one halfway down, so that the square of 1 + 2^-12 lands
      // halfway between two singles (as do sums of operands 24 steps apart).
      mantissa &= 0x7FFFFF & (~0u << (23 - below(8)));
      if (coin()) mantissa |= 1u << 11;
    }
    return sign | exponent << 23 | mantissa;
  }
  // A second operand made from the first: its negation or itself (a zero sum or difference), a neighbour
  // (one bit of difference left), half a unit of its last place (a sum or difference halfway between two
  // singles), or one of an exponent a few or many steps away either way (cancelling a little, or losing the
  // smaller operand's bits); else a value of its own. Each of either sign.
  u32 related_word(u32 first, u32 centre) {
    const u32 exponent = (first >> 23) & 0xFF;
    const u32 steps = coin() ? 1 + below(3) : coin() ? 24 : 20 + below(12);
    const u32 sign = below(2) << 31;
    switch (below(7)) {
      case 0: return first ^ 0x80000000;
      case 1: return first;
      case 2: return first ^ (1 + below(3));
      case 3: return exponent > 24 ? sign | (exponent - 24) << 23 : single_word(centre);
      case 4: {
        const u32 moved = coin() ? exponent + steps : exponent - steps;
        return moved - 1 < 254 ? sign | moved << 23 | (first & 0x7FFFFF) : single_word(centre);
      }
      default: return single_word(centre);
    }
  }
  // One operand of a run into frD: a single from memory, or a double that frsp rounds to one, or now and then
  // a single held as a double, which nothing marks as one, so that the arithmetic tests it.
  void load_single(u32 d, u32 bits, u32 slot) {
    const u32 place = 200 + 8 * slot;
    out << "lis 31," << (bits >> 16) << "\n  ori 31,31," << (bits & 0xFFFF) << "\n  stw 31," << place << "(30)\n  ";
    switch (below(6)) {
      case 0:
      case 1: {
        // The single widened, with low bits that frsp rounds away now and then.
        const u64 wide = std::bit_cast<u64>(static_cast<f64>(std::bit_cast<f32>(bits)));
        const u32 low = static_cast<u32>(wide) | (coin() ? static_cast<u32>(random()) & 0x1FFFFFFF : 0);
        out << "lis 31," << (wide >> 48) << "\n  ori 31,31," << ((wide >> 32) & 0xFFFF) << "\n  stw 31," << place
            << "(30)\n  lis 31," << (low >> 16) << "\n  ori 31,31," << (low & 0xFFFF) << "\n  stw 31," << place + 4
            << "(30)\n  lfd " << d << "," << place << "(30)\n  " << (below(3) == 0 ? "fmr " : "frsp ") << d << "," << d;
        break;
      }
      default: out << "lfs " << d << "," << place << "(30)"; break;
    }
  }

  // A run of single-precision arithmetic in the mode of its common case (round to nearest, no exception
  // enabled, XX set or set by its first inexact result), on operands made singles by lfs or frsp and on its
  // own results: sums, differences, products, quotients and fused products whose results are inexact, exact,
  // zero, or past the single's range either way, as the operands' exponents make them, each observed now
  // and then by mffs, a store, a compare or mcrfs, so that its result and what it left in the FPSCR (FI, FR,
  // the class) are seen before the next instruction sets them again.
  void single_run() {
    static constexpr const char* kOps[] = {"fadds",  "fsubs",  "fmuls",   "fdivs",
                                           "fmadds", "fmsubs", "fnmadds", "fnmsubs"};
    static constexpr u32 kCentres[] = {127, 127, 127, 120, 134, 190, 64, 252, 3};
    // An instruction that leaves its common case leaves the rest of its block to the interpreter: the run
    // begins a block of its own, and now and then a branch to the next word begins another on the way.
    out << "b 1f\n1:\n  mtfsfi 7," << (below(8) == 0 ? below(16) : 0);
    if (below(4) != 0) out << "\n  mtfsfi 6,0";
    // XX and FX: set, cleared (the first inexact result sets both) or as they were.
    switch (below(4)) {
      case 0: break;
      case 1: out << "\n  mtfsb0 6"; break;
      default: out << "\n  mtfsb1 6\n  mtfsb1 0"; break;
    }
    const u32 centre = below(8) == 0 ? 1 + below(254) : kCentres[below(std::size(kCentres))];
    // Three registers for the operands and results, and a fourth for mffs.
    std::array<u32, 4> f{};
    for (u32 k = 0; k < f.size(); ++k) {
      do f[k] = fpr();
      while (std::find(f.begin(), f.begin() + k, f[k]) != f.begin() + k);
    }
    const u32 a = single_word(centre);
    const u32 b = related_word(a, centre);
    // The addend: often the product of the first two, rounded as a single, or its negation, which leaves a
    // fused product's rounding error or twice its rounded value.
    const u32 product = std::bit_cast<u32>(std::bit_cast<f32>(a) * std::bit_cast<f32>(b));
    const u32 c = below(3) != 0 ? product ^ (coin() ? 0x80000000 : 0) : related_word(a, centre);
    const u32 words[] = {a, b, c};
    for (u32 k = 0; k < 3; ++k) {
      out << "\n  ";
      load_single(f[k], words[k], k);
    }
    for (u32 n = 0, count = 1 + below(5); n < count; ++n) {
      const u32 pick = below(std::size(kOps));
      const char* op = kOps[pick];
      const bool fused = pick >= 4;
      // The first takes the operands in the order they were made (frA, then frB or frC, then the addend); the
      // rest take any of the run's registers.
      const auto operand = [&](u32 k) { return n == 0 ? f[k] : f[below(3)]; };
      const u32 d = f[below(3)];
      if (n > 0 && below(3) == 0) out << "\n  b 1f\n1:";
      out << "\n  " << op << dot() << " " << d << "," << operand(0) << "," << operand(1);
      if (fused) out << "," << operand(2);
      switch (below(7)) {
        case 0:
        case 4: out << "\n  mffs " << f[3] << "\n  stfd " << f[3] << "," << 8 * below(25) << "(30)"; break;
        case 1: out << "\n  " << (coin() ? "stfs " : "stfd ") << d << "," << 8 * below(25) << "(30)"; break;
        case 2: out << "\n  fcmpu " << below(8) << "," << d << "," << f[below(3)]; break;
        case 3: {
          constexpr u32 kFields[] = {1, 3, 4};
          out << "\n  mcrfs " << below(8) << "," << kFields[below(3)];
          break;
        }
        default: break;
      }
    }
  }

  void float_instruction() {
    if (options.single_runs && below(8) == 0) {
      single_run();
      return;
    }
    if (options.paired && coin()) {
      paired_instruction();
      return;
    }
    if (options.fpscr_modes && coin()) {
      own_float_instruction();
      return;
    }
    static constexpr const char* kThree[] = {"fadd", "fsub", "fdiv", "fadds", "fsubs", "fdivs"};
    // fnmadd and fnmsub are left out: the reference negates before rounding, where this processor
    // negates the rounded fmadd result; they are checked by hand.
    static constexpr const char* kFused[] = {"fmadd", "fmsub"};
    static constexpr const char* kUnary[] = {"frsp", "fctiw", "fctiwz", "fmr", "fneg", "fabs", "fnabs"};
    switch (below(10)) {
      case 0:
      case 1: out << kThree[below(std::size(kThree))] << dot() << " " << fpr() << "," << fpr() << "," << fpr(); break;
      case 2: out << "fmul" << dot() << " " << fpr() << "," << fpr() << "," << fpr(); break;
      case 3:
        out << kFused[below(std::size(kFused))] << dot() << " " << fpr() << "," << fpr() << "," << fpr() << ","
            << fpr();
        break;
      case 4: out << kUnary[below(std::size(kUnary))] << dot() << " " << fpr() << "," << fpr(); break;
      // fcmpu and fcmpo are left out: the reference clears FI in them, which the architecture leaves alone.
      case 5: out << "fadd" << dot() << " " << fpr() << "," << fpr() << "," << fpr(); break;
      case 6: out << "fsel" << dot() << " " << fpr() << "," << fpr() << "," << fpr() << "," << fpr(); break;
      case 7:
        // mffs and mcrfs of fields 0 and 3 would show FX and FR (see the comparison).
        switch (below(3)) {
          case 0: out << "mtfsfi 7," << below(4); break;
          case 1: {
            constexpr u32 kFields[] = {1, 2, 4, 5, 6};
            out << "mcrfs " << below(8) << "," << kFields[below(5)];
            break;
          }
          default: out << (coin() ? "mtfsb0 " : "mtfsb1 ") << (30 + below(2)); break;
        }
        break;
      case 8: {
        // Single products with an frC that frsp made a single: this processor's rounding of frC to 24
        // bits changes nothing then, so that they agree with the reference model.
        static constexpr const char* kSingleProducts[] = {"fmuls", "fmadds", "fmsubs"};
        const char* op = kSingleProducts[below(std::size(kSingleProducts))];
        const u32 c = fpr();
        out << "frsp " << c << "," << fpr() << "\n  " << op << dot() << " " << fpr() << "," << fpr() << "," << c;
        if (op[2] != 'u') out << "," << fpr();
        break;
      }
      default: out << "fmadd" << " " << fpr() << "," << fpr() << "," << fpr() << "," << fpr(); break;
    }
  }

  // A D-form's operand for the buffer's byte at `offset`: from the buffer's address in r30, or now and
  // then, with a negative displacement, from its end in r29 (set just before).
  std::string buffer_place(u32 offset) {
    if (below(4) != 0) return std::to_string(offset) + "(30)";
    out << "addi 29,30," << kBufferSize << "\n  ";
    return std::to_string(static_cast<s32>(offset) - static_cast<s32>(kBufferSize)) + "(29)";
  }

  void memory_instruction() {
    static constexpr const char* kWord[] = {"lwz", "stw", "lfs", "stfs"};
    static constexpr const char* kHalf[] = {"lhz", "lha", "sth"};
    static constexpr const char* kByte[] = {"lbz", "stb"};
    const u32 kind = below(6);
    if (kind == 5) {
      // An indexed access, many with update and some byte-reversed, from a copy of the buffer's address in
      // r29 (which an update leaves holding the access's own) and an offset in r31, inside the buffer; a
      // load's rD is never its rA.
      static constexpr const char* kIndexed[] = {"lwzux", "stwux", "lhzux", "lhaux",  "sthux", "lbzux", "stbux",
                                                 "lwzx",  "stwx",  "lwbrx", "stwbrx", "lhbrx", "sthbrx"};
      const std::string_view op = kIndexed[below(std::size(kIndexed))];
      const u32 width = op.find('w') != op.npos ? 4 : op.find('h') != op.npos ? 2 : 1;
      // (The offset is a constant, or a register's low byte in steps of the width, which no page knows.)
      out << "mr 29,30\n  ";
      if (coin()) {
        out << "li 31," << (below(kBufferSize / width) * width);
      } else {
        out << "rlwinm 31," << gpr() << ",0,24," << (width == 4 ? 29 : width == 2 ? 30 : 31);
      }
      const u32 r = gpr();
      out << "\n  " << op << " " << (r == 29 ? 28 : r) << ",29,31";
    } else if (kind == 0) {
      const char* op = kWord[below(std::size(kWord))];
      const bool fp = op[1] == 'f' || op[2] == 'f';
      const std::string place = buffer_place(below(62) * 4);
      out << op << " " << (fp ? fpr() : gpr()) << "," << place;
    } else if (kind == 1) {
      const char* op = coin() ? "lfd " : "stfd ";
      const std::string place = buffer_place(below(31) * 8);
      out << op << fpr() << "," << place;
    } else if (kind == 2) {
      const char* op = kHalf[below(std::size(kHalf))];
      const std::string place = buffer_place(below(127) * 2);
      out << op << " " << gpr() << "," << place;
    } else if (kind == 3) {
      const char* op = kByte[below(std::size(kByte))];
      const std::string place = buffer_place(below(256));
      out << op << " " << gpr() << "," << place;
    } else {
      out << "li 31," << (below(62) * 4) << "\n  stfiwx " << fpr() << ",30,31";
    }
  }

  // An instruction word stored into the code ahead: the word at `patch<index>_<n>` in the data, an
  // instruction of its own, replaces the one at `site<index>_<n>`, a few words on. r31 and r29 are
  // scratch here, as any register a sequence writes.
  u32 patches = 0;
  void self_modifying_store(u32 index) {
    const u32 n = patches++;
    out << "lis 31,patch" << index << "_" << n << "@ha\n  lwz 31,patch" << index << "_" << n << "@l(31)\n  lis 29,site"
        << index << "_" << n << "@ha\n  stw 31,site" << index << "_" << n << "@l(29)\n";
    for (u32 k = below(3); k > 0; --k) {
      out << "  ";
      integer_instruction();
      out << "\n";
    }
    out << "site" << index << "_" << n << ":\n  ";
    integer_instruction();
    std::ostringstream replacement;
    std::swap(out, replacement);
    integer_instruction();
    std::swap(out, replacement);
    patch_words << "patch" << index << "_" << n << ":\n  " << replacement.str() << "\n";
  }
  std::ostringstream patch_words;

  // mullw and mulhwu of one register pair, in either order and either operand order, some words apart.
  void product_pair() {
    const u32 a = gpr();
    const u32 b = gpr();
    const bool low_first = coin();
    out << (low_first ? "mullw" : "mulhwu") << dot() << " " << gpr() << "," << a << "," << b << "\n";
    for (u32 k = below(4); k > 0; --k) {
      out << "  ";
      if (below(5) == 0) {
        out << "b 1f\n1:";
      } else {
        integer_instruction();
      }
      out << "\n";
    }
    out << "  " << (low_first ? "mulhwu" : "mullw") << dot() << " " << gpr() << ",";
    if (coin()) {
      out << a << "," << b;
    } else {
      out << b << "," << a;
    }
  }

  // A counted loop of one block of 64-bit work in 32-bit pairs, whose rounds a page runs whole with the
  // pairs as 64-bit values: products of a pair by a pair (three mullw, a mulhwu and two adds), sums by addc
  // and adde, rotates across a pair (two shifts and two rlwimi), word loads and stores in the buffer (many
  // of them to a few neighbouring words, and loads of both words of a double word) and sums, on registers
  // that may alias; one to four rounds.
  void pair_loop() {
    out << "li 0," << 1 + below(4) << "\n  mtctr 0\n2:\n";
    const u32 near = 4 * below(kBufferSize / 4 - 5);
    for (u32 n = 2 + below(5); n > 0; --n) {
      const u32 high = gpr();
      const u32 low = gpr();
      const u32 x = gpr();
      const u32 y = gpr();
      switch (below(6)) {
        case 0: {
          const u32 cross = gpr();
          const u32 sum = gpr();
          out << "  mullw " << cross << "," << x << "," << high << "\n  mullw " << sum << "," << y << "," << low
              << "\n  add " << sum << "," << sum << "," << cross << "\n  mulhwu " << cross << "," << x << "," << low
              << "\n  mullw " << gpr() << "," << x << "," << low << "\n  add " << gpr() << "," << sum << "," << cross
              << "\n";
          break;
        }
        case 1:
          out << "  addc " << low << "," << low << "," << x << "\n  adde " << high << "," << high << "," << y << "\n";
          break;
        case 2: {
          const u32 shift = 1 + below(31);
          out << "  srwi " << x << "," << low << "," << 32 - shift << "\n  rlwimi " << x << "," << high << "," << shift
              << ",0," << 31 - shift << "\n  srwi " << y << "," << high << "," << 32 - shift << "\n  rlwimi " << y
              << "," << low << "," << shift << ",0," << 31 - shift << "\n";
          break;
        }
        case 3: {
          // Mostly a few words near each other, which a round's stores and later loads share, now and then
          // one that overlaps its neighbour by a byte or three.
          const u32 offset =
              coin() ? 4 * below(kBufferSize / 4) : near + 4 * below(4) + (below(4) == 0 ? 1 + below(3) : 0);
          out << "  " << (coin() ? "stw " : "lwz ") << x << "," << offset << "(30)\n";
          break;
        }
        case 4: {
          // The two words of a double word, either first, as they come or byte-reversed.
          const bool low_first = coin();
          const u32 first = near + 4 * below(4) + (low_first ? 0 : 4);
          const u32 second = low_first ? first + 4 : first - 4;
          if (coin()) {
            out << "  lwz " << x << "," << first << "(30)\n  lwz " << y << "," << second << "(30)\n";
          } else {
            out << "  li 29," << first << "\n  lwbrx " << x << ",30,29\n  li 29," << second << "\n  lwbrx " << y
                << ",30,29\n";
          }
          break;
        }
        default: out << "  " << (coin() ? "add " : "xor ") << x << "," << y << "," << high << "\n"; break;
      }
    }
    out << "  bdnz 2b";
  }

  // A low-bit select whose words have up to two instructions between each: mostly integer work, which a
  // page may keep the select across where it leaves the select's registers alone, now and then an access,
  // a branch to the next word, a read of t or a rewrite of t, s or x, across which it may not.
  void low_bit_select() {
    const u32 registers[3] = {gpr(), gpr(), gpr()};  // t, s and x
    const u32 t = registers[0];
    out << "clrlwi " << t << "," << registers[1] << ",31\n";
    between_select_words(registers);
    out << "  neg " << t << "," << t << "\n";
    between_select_words(registers);
    const u32 x = registers[2];
    out << "  and " << t << "," << (coin() ? t : x) << ",";
    out << (coin() ? x : t);
  }
  // Two to four steps of a bitwise CRC (`clrlwi t,s,31`, `srwi s,s,1`, `neg t,t`, `and t,t,x` in some
  // order with the clrlwi first and the negation before the and, then `xor s,s,t`), which a page makes two
  // at a time, on registers that may alias; x even first, as a CRC's polynomial is, or as it comes. Now and
  // then a word inside the run (a branch to the next word, a rewrite of x, s or t, a read of t) leaves the
  // steps around it to their selects.
  void crc_steps() {
    const std::string t = std::to_string(gpr());
    const std::string s = std::to_string(gpr());
    const std::string x = std::to_string(gpr());
    if (coin()) out << "rlwinm " << x << "," << x << ",0,0,30\n  ";
    const u32 steps = 2 + below(3);
    std::vector<std::string> run;
    for (u32 step = 0; step < steps; ++step) {
      std::vector<std::string> middle = {"neg " + t + "," + t, "and " + t + "," + (coin() ? t + "," + x : x + "," + t)};
      middle.insert(middle.begin() + below(3), "srwi " + s + "," + s + ",1");
      run.push_back("clrlwi " + t + "," + s + ",31");
      run.insert(run.end(), middle.begin(), middle.end());
      run.push_back("xor " + s + "," + (coin() ? s + "," + t : t + "," + s));
    }
    if (below(4) == 0) {
      const std::string rewritten = std::array{x, s, t}[below(3)];
      const std::string breakers[] = {"b 1f\n1:", "addi " + rewritten + "," + rewritten + ",1",
                                      "addi " + std::to_string(gpr()) + "," + t + ",1"};
      run.insert(run.begin() + 1 + below(static_cast<u32>(run.size()) - 1), breakers[below(3)]);
    }
    for (u32 j = 0; j < run.size(); ++j) out << run[j] << (j + 1 < run.size() ? "\n  " : "");
  }
  void between_select_words(const u32 (&registers)[3]) {
    for (u32 k = below(3); k > 0; --k) {
      out << "  ";
      const u32 pick = below(10);
      if (pick == 0) {
        out << "b 1f\n1:";
      } else if (pick == 1 && options.memory) {
        memory_instruction();
      } else if (pick == 2) {
        out << "addi " << registers[below(3)] << "," << gpr() << "," << below(64);
      } else if (pick == 3) {
        out << "addi " << gpr() << "," << registers[0] << ",1";
      } else {
        integer_instruction();
      }
      out << "\n";
    }
  }

  // A word load or store in the hardware register window, now and then byte-reversed; r29 is scratch.
  void device_access() {
    out << "lis 29,0xCC00\n  ";
    if (below(4) == 0) {
      out << "addi 29,29," << (below(64) * 4) << "\n  " << (coin() ? "lwbrx " : "stwbrx ") << gpr() << ",0,29";
      return;
    }
    out << (coin() ? "lwz " : "stw ") << gpr() << "," << (below(64) * 4) << "(29)";
  }

  // The functions that the sequences call, on pages of their own (callees[0]), and those that these call
  // in turn, on pages after those (callees[1]): every call goes to another page. The data words of the
  // calls (saved return addresses, instruction words) join the patches'.
  std::ostringstream callees[2];
  u32 calls = 0;
  u32 spans = 0;
  u32 compares = 0;

  // A callee's work: a few instructions of the kinds the sequences have, and with `device` now and then
  // a store that nothing backs, which raises a data storage exception in the middle of the callee's page.
  void callee_body() {
    for (u32 k = 1 + below(4); k > 0; --k) {
      out << "  ";
      const u32 pick = below(8);
      if (options.device && pick == 0) {
        if (below(4) == 0) {
          out << "lis 29," << kUnbacked << "\n  stw " << gpr() << "," << (below(64) * 4) << "(29)";
        } else {
          device_access();
        }
      } else if (options.memory && pick < 3) {
        memory_instruction();
      } else {
        (options.floating && pick < 5) ? float_instruction() : integer_instruction();
      }
      out << "\n";
    }
  }

  // The two functions of a pair that call each other, one on each level of callees, down to the depth in
  // r29, pushing their return addresses on the stack at r28; the work on their way back is their own.
  void recursive_pair(const std::string& id) {
    for (u32 level = 0; level < 2; ++level) {
      std::swap(out, callees[level]);
      const std::string self = (level == 0 ? "down" : "up") + id;
      const std::string other = (level == 0 ? "up" : "down") + id;
      out << self << ":\n  mflr 0\n  stwu 0,4(28)\n  addic. 29,29,-1\n  beq 1f\n  bl " << other << "\n1:\n";
      const u32 d = 2 + below(26);
      out << "  mulli " << d << "," << d << "," << static_cast<s32>(static_cast<s16>(word())) << "\n  xori " << d << ","
          << d << "," << (word() & 0xFFFF) << "\n";
      out << "  lwz 0,0(28)\n  addi 28,28,-4\n  mtlr 0\n  blr\n";
      std::swap(out, callees[level]);
    }
  }
  static constexpr u32 kRecursionStack = 24576;  // bytes, for depths up to 6000
  static constexpr u32 kUnbacked = 0x3000;       // the upper half of an address that nothing backs

  // A loop of a few rounds, counted in CTR, which no callee changes: around a call, so that the way back
  // goes to code before the call, or after one, headed by the word after the call, where the page keeps
  // registers of the loop in host locals, which the way back from the call reads from the state first.
  void loop_and_call() {
    out << "li 31," << 2 + below(3) << "\n  mtctr 31\n";
    const bool around = coin();
    const std::string head = around ? "round" + std::to_string(calls) : "back" + std::to_string(calls);
    if (around) {
      out << head << ":\n";
      for (u32 k = 1 + below(3); k > 0; --k) {
        out << "  ";
        integer_instruction();
        out << "\n";
      }
    }
    out << "  ";
    call(0);
    out << "\n";
    for (u32 k = 1 + below(3); k > 0; --k) {
      out << "  ";
      integer_instruction();
      out << "\n";
    }
    out << "  bdnz " << head;
  }

  // A loop of a few rounds of integer work, counted in CTR, whose head lies a few words before a page
  // boundary and whose way back lies on the next page, no-ops running up to it from a page's start: the
  // page before runs on into its copy of the next page's first words.
  void spanning_loop() {
    out << "li 31," << 2 + below(3) << "\n  mtctr 31\n";
    const u32 before = 1 + below(6);  // the loop's words before the boundary
    out << "  .balignl 4096,0x60000000\n  .fill " << 1024 - before << ",4,0x60000000\n";
    const std::string head = "span" + std::to_string(spans++);
    out << head << ":\n";
    for (u32 k = before + below(8); k > 0; --k) {
      out << "  ";
      integer_instruction();
      out << "\n";
    }
    out << "  bdnz " << head;
  }

  // A loop of a few rounds, counted in CTR, that reads and writes eight registers every round, with
  // compares into any field, other integer work (record forms, condition register logic and moves among
  // it), accesses, and branches forward over a word on any condition bit, those of fields that only code
  // before the loop set among them.
  void compare_loop() {
    out << "li 31," << 2 + below(3) << "\n  mtctr 31\n";
    const std::string head = "compare" + std::to_string(compares++);
    out << head << ":\n";
    const u32 first = 2 + below(20);
    for (u32 r = first; r < first + 8; ++r) out << "  addi " << r << "," << r << "," << below(16) << "\n";
    for (u32 k = 3 + below(6); k > 0; --k) {
      out << "  ";
      const u32 pick = below(6);
      if (pick < 2) {
        out << (coin() ? "cmpw " : "cmplw ") << below(8) << "," << gpr() << "," << gpr();
      } else if (pick == 2) {
        const std::string skip = head + "_" + std::to_string(k);
        out << "bc " << (coin() ? 12 : 4) << "," << below(32) << "," << skip << "\n  ";
        integer_instruction();
        out << "\n" << skip << ":";
      } else if (pick == 3 && options.device && coin()) {
        device_access();
      } else if (pick == 3 && options.memory) {
        memory_instruction();
      } else {
        integer_instruction();
      }
      out << "\n";
    }
    out << "  bdnz " << head;
  }

  // A call from the code being written to a new function among callees[level]. The function does some
  // work, at the first level now and then calling a function of the next level itself or starting a
  // recursion, and most often returns to the word after the call (with blr or a branch there); else it
  // returns past the words after the call, or, with `self_modifying`, writes over one of those words
  // first, which the caller writes back once it has run it.
  void call(u32 level) {
    const std::string id = std::to_string(calls++);
    const u32 kind = below(12);
    if (level == 0 && kind == 0) {
      const u32 depth = below(3) == 0 ? 3000 + below(3000) : 1 + below(8);
      out << "lis 28,stack@ha\n  addi 28,28,stack@l\n  li 29," << depth << "\n  bl down" << id << "\nback" << id
          << ":\n";
      recursive_pair(id);
      return;
    }
    const bool nests = level == 0 && kind < 4;
    const bool skips = kind == 4 || kind == 5;
    const bool patches = options.self_modifying && (kind == 6 || kind == 7);
    out << "bl callee" << id << "\nback" << id << ":\n";
    std::string site;
    if (skips) {
      for (u32 k = 1 + below(2); k > 0; --k) {
        out << "  ";
        integer_instruction();
        out << "\n";
      }
      out << "resume" << id << ":\n";
    } else if (patches) {
      for (u32 k = below(3); k > 0; --k) {
        out << "  ";
        integer_instruction();
        out << "\n";
      }
      std::ostringstream word_text;
      std::swap(out, word_text);
      integer_instruction();
      out << "\n";
      std::swap(out, word_text);
      site = word_text.str();
      out << "site" << id << ":\n  " << site;
      out << "  lis 31,old" << id << "@ha\n  lwz 31,old" << id << "@l(31)\n  lis 29,site" << id << "@ha\n  stw 31,site"
          << id << "@l(29)\n";
      patch_words << "old" << id << ":\n  " << site;
    }
    out << "  ";
    std::swap(out, callees[level]);
    out << "callee" << id << ":\n";
    if (nests) {
      out << "  mflr 0\n  lis 31,link" << id << "@ha\n  stw 0,link" << id << "@l(31)\n";
      patch_words << "link" << id << ":\n  .long 0\n";
    }
    callee_body();
    if (nests) {
      out << "  ";
      call(level + 1);
      out << "\n";
      callee_body();
      out << "  lis 31,link" << id << "@ha\n  lwz 0,link" << id << "@l(31)\n  mtlr 0\n";
    }
    if (patches) {
      std::ostringstream replacement;
      std::swap(out, replacement);
      integer_instruction();
      std::swap(out, replacement);
      patch_words << "new" << id << ":\n  " << replacement.str() << "\n";
      out << "  lis 31,new" << id << "@ha\n  lwz 31,new" << id << "@l(31)\n  lis 29,site" << id << "@ha\n  stw 31,site"
          << id << "@l(29)\n";
    }
    const std::string to = skips ? "resume" + id : "back" + id;
    if (coin()) {
      out << "  b " << to << "\n";
    } else if (skips) {
      out << "  lis 31," << to << "@ha\n  addi 31,31," << to << "@l\n  mtlr 31\n  blr\n";
    } else {
      out << "  blr\n";
    }
    std::swap(out, callees[level]);
  }

  void sequence(u32 index) {
    out << "  lis 1,record" << index << "@ha\n  addi 1,1,record" << index << "@l\n";
    out << "  lfd 0,392(1)\n  mtfsf 0xff,0\n  lwz 0,384(1)\n  mtcrf 0xff,0\n  lwz 0,388(1)\n  mtxer 0\n";
    if (options.paired) {
      // Paired singles and their quantised moves on, the GQRs, then each register's second half, which
      // lfd below leaves as it is.
      out << "  lis 0," << ((kHid2Pse | kHid2Lsqe) >> 16) << "\n  mtspr " << kSprHid2 << ",0\n";
      for (u32 k = 0; k < 8; ++k)
        out << "  lwz 0," << (kPairedOffset + 256 + 4 * k) << "(1)\n  mtspr " << (kSprGqr0 + k) << ",0\n";
      for (u32 f = 0; f < 32; ++f) {
        out << "  lfd " << f << "," << (kPairedOffset + 8 * f) << "(1)\n  ps_merge00 " << f << "," << f << "," << f
            << "\n";
      }
    }
    for (u32 f = 0; f < 32; ++f) out << "  lfd " << f << "," << (128 + 8 * f) << "(1)\n";
    for (u32 r = 0; r < 32; ++r) {
      if (r != 1) out << "  lwz " << r << "," << (4 * r) << "(1)\n";
    }
    for (u32 n = 0; n < options.length; ++n) {
      out << "  ";
      const u32 pick = below(10);
      if (options.compare_loops && pick == 5 && below(3) == 0) {
        compare_loop();
      } else if (options.spanning_loops && pick == 4 && below(8) == 0) {
        spanning_loop();
      } else if (options.self_modifying && !options.calls && pick == 0 && below(3) == 0) {
        self_modifying_store(index);
      } else if (options.calls && pick == 2 && below(3) != 0) {
        call(0);
      } else if (options.calls && pick == 3 && below(4) == 0) {
        loop_and_call();
      } else if (options.device && pick == 1 && below(3) == 0) {
        device_access();
      } else if (options.memory && pick < 2) {
        memory_instruction();
      } else if (options.floating && (pick < 6 || !options.integer)) {
        float_instruction();
      } else if (options.products && pick == 4 && below(3) == 0) {
        pair_loop();
      } else if (options.products && pick < 5) {
        product_pair();
      } else if (options.selects && pick == 4) {
        crc_steps();
      } else if (options.selects && pick < 4) {
        low_bit_select();
      } else {
        integer_instruction();
      }
      out << "\n";
    }
    out << "  addis 1,1,1\n";  // the output record lies 64 KiB after the input
    for (u32 r = 0; r < 32; ++r) {
      if (r != 1) out << "  stw " << r << "," << (4 * r) << "(1)\n";
    }
    for (u32 f = 0; f < 32; ++f) out << "  stfd " << f << "," << (128 + 8 * f) << "(1)\n";
    out << "  mfcr 0\n  stw 0,384(1)\n  mfxer 0\n  stw 0,388(1)\n  mffs 0\n  stfd 0,392(1)\n";
    out << "  li 0,4\n  li 3,1\n  mr 4,1\n  li 5," << kStateRecordSize << "\n  sc\n";
    out << "  li 0,4\n  li 3,1\n  mr 4,30\n  li 5," << kBufferSize << "\n  sc\n";
    if (options.paired) {
      for (u32 f = 0; f < 32; ++f) {
        out << "  ps_merge11 " << f << "," << f << "," << f << "\n  stfd " << f << "," << (kPairedOffset + 8 * f)
            << "(1)\n";
      }
      for (u32 k = 0; k < 8; ++k)
        out << "  mfspr 0," << (kSprGqr0 + k) << "\n  stw 0," << (kPairedOffset + 256 + 4 * k) << "(1)\n";
      out << "  li 0,4\n  li 3,1\n  addi 4,1," << kPairedOffset << "\n  li 5," << kPairedRecordSize << "\n  sc\n";
    }
  }
  // With `paired`, the second halves and the GQRs follow the record.
  static constexpr u32 kPairedOffset = kStateRecordSize;

  void record(u32 index) {
    out << "  .balign 8\nrecord" << index << ":\n";
    for (u32 r = 0; r < 32; ++r) {
      if (r == 30) {
        out << "  .long buffer" << index << "\n";
      } else {
        out << "  .long " << word() << "\n";
      }
    }
    for (u32 f = 0; f < 32; ++f) out << "  .quad " << fp_bits() << "\n";
    // CR, XER (its defined bits), then the FPSCR as the low word of a double: a rounding mode only, or
    // with `fpscr_modes` now and then any enables, the non-IEEE mode and sticky bits as well.
    u32 fpscr = below(4);
    if (options.fpscr_modes && below(4) != 0) fpscr = word() & ~(kFpscrFex | kFpscrVx);
    // Paired work has its common case only in round-to-nearest with no exception enabled: half of its
    // sequences start so, with any sticky bits.
    if (options.paired && coin()) fpscr = word() & ~(kFpscrFex | kFpscrVx | runtime::fpu::kFpscrOutsideCommonCase);
    out << "  .long " << word() << "\n  .long " << (word() & 0xE000007F) << "\n  .long 0\n  .long " << fpscr << "\n";
    if (options.paired) {
      for (u32 f = 0; f < 32; ++f) out << "  .quad " << fp_bits() << "\n";
      for (u32 k = 0; k < 8; ++k) out << "  .long " << gqr_word() << "\n";
    }
  }
};

}  // namespace

std::string random_program(std::mt19937& random, const RandomProgramOptions& options) {
  Generator g{random, options, {}};
  g.out << "  .text\n  .globl _start\n_start:\n";
  for (u32 k = 0; k < options.sequences; ++k) g.sequence(k);
  g.out << "  li 0,1\n  li 3,0\n  sc\n";
  if (options.calls) {
    for (const std::ostringstream& level : g.callees) g.out << "  .balign 4096\n" << level.str();
  }
  g.out << "  .data\n" << g.patch_words.str();
  for (u32 k = 0; k < options.sequences; ++k) g.record(k);
  g.out << "  .space 65536\n";  // the output records, 64 KiB after the inputs
  for (u32 k = 0; k < options.sequences; ++k) {
    g.out << "buffer" << k << ":\n";
    for (u32 w = 0; w < kBufferSize / 4; ++w) g.out << "  .long " << g.word() << "\n";
  }
  if (options.calls) g.out << "stack:\n  .space " << Generator::kRecursionStack << "\n";
  return g.out.str();
}

bool build_program(const std::string& source, const std::string& directory, std::string& elf, std::vector<u8>& image,
                   u32 base) {
  {
    std::ofstream(directory + "/program.s") << source;
    std::ofstream(directory + "/program.ld")
        << "ENTRY(_start)\nSECTIONS {\n  . = " << base << ";\n  .text : { *(.text) }\n  .data : { *(.data) }\n}\n";
  }
  elf = directory + "/program.elf";
  const std::string command = "powerpc-linux-gnu-as -many -o '" + directory + "/program.o' '" + directory +
                              "/program.s' && powerpc-linux-gnu-ld -static -T '" + directory + "/program.ld' -o '" +
                              elf + "' '" + directory + "/program.o' && powerpc-linux-gnu-objcopy -O binary '" + elf +
                              "' '" + directory + "/program.bin'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(directory + "/program.bin", std::ios::binary);
  image.assign(std::istreambuf_iterator<char>(in), {});
  return !image.empty();
}

}  // namespace sablon::testing

namespace sablon::testing {

bool RandomDevice::read(void* context, CPUState* cpu, u32 address, u32, u64* value) {
  auto* self = static_cast<RandomDevice*>(context);
  *value = self->next;
  self->next = self->next * 1664525u + 1013904223u;
  self->log.insert(self->log.end(), {address, *value, cpu->pc, cpu->cycles, cpu->cr, cpu->gpr[31]});
  return true;
}

bool RandomDevice::write(void* context, CPUState* cpu, u32 address, u32, u64 value) {
  auto* self = static_cast<RandomDevice*>(context);
  self->log.insert(self->log.end(), {address, value, cpu->pc, cpu->cycles, cpu->cr, cpu->gpr[31]});
  return true;
}

std::vector<u8> run_linux_program(CPUState& cpu) {
  std::vector<u8> output;
  for (int calls = 0; calls < 100000; ++calls) {
    const GcnRunEnd end = gcn_run(&cpu, ~0u);
    if (end != GcnRunEnd::kException || cpu.pc != 0xC00) {
      ADD_FAILURE() << "the program stopped at " << std::hex << cpu.pc << " (srr0 " << cpu.srr0 << ")";
      break;
    }
    if (!serve_linux_call(cpu, output)) break;
  }
  return output;
}

bool serve_linux_call(CPUState& cpu, std::vector<u8>& output) {
  cpu.pending_exceptions = 0;
  cpu.msr = cpu.srr1 & 0xFFFF;
  cpu.pc = cpu.srr0;
  if (cpu.gpr[0] == 1) return false;
  u32 available = 0;
  const u8* bytes = gcn_mem_resolve(&cpu, cpu.gpr[4], &available);
  if (cpu.gpr[0] != 4 || bytes == nullptr || available < cpu.gpr[5]) {
    ADD_FAILURE() << "a system call that is not a write to memory, at " << std::hex << cpu.pc;
    return false;
  }
  output.insert(output.end(), bytes, bytes + cpu.gpr[5]);
  cpu.gpr[3] = cpu.gpr[5];
  return true;
}

}  // namespace sablon::testing
