// Pane transforms: the plan is computed in host single precision with every intermediate rounded, then
// applied with the guest's stack frame, registers, condition field and cycle cost.
#include "native/menu/menu_transform.hpp"

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "base/big_endian.hpp"
#include "runtime/fpu.hpp"
#include "runtime/memory.hpp"

namespace {

// Answers one guest call by working out the result first and touching guest state last. The apply
// entry takes the pane and draw information from r3 and r4, has plan() read them through Reader
// into a WiiMenuTransformPlan, then tests visibility, stack, ranges, cycle budget and constants.
// The last refusal comes before the first register write, so a false return needs no undoing.
// After that it replays the arithmetic that affects FPSCR, stores images of the stack block and
// matrices, and sets registers, CR, LR, PC and cycles. The plan entry stops after planning and
// uses r30 and r31 instead.
constexpr u32 kEntry = 0x8151F22C;
constexpr u32 kExit = 0x8151F3D4;
constexpr u32 kSmallDataBase = 0x8169C400;  // r2 of the System Menu
constexpr u32 kReturnInCaller = 0x8151F30C;
constexpr u32 kLocalPathLr = 0x8151F334;
constexpr u32 kParentPathLr = 0x8151F350;
constexpr u32 kIdentityConstants = 0x81697ED8;

constexpr u32 kPaneBytes = 208;
constexpr u32 kInfoBytes = 84;
constexpr u32 kPaneParent = 12;
constexpr u32 kPaneTranslation = 44;
constexpr u32 kPaneRotation = 56;
constexpr u32 kPaneScale = 68;
// The local matrix ends where the global one starts (84 + 48 = 132), which lets both be checked
// and stored as one block of 96 bytes.
constexpr u32 kPaneLocal = 84;
constexpr u32 kPaneGlobal = 132;
constexpr u32 kPaneFlags = 207;
constexpr u32 kMatrixBytes = 48;
constexpr u32 kInfoView = 4;
constexpr u32 kInfoAdjustment = 68;
constexpr u32 kInfoFlags = 80;

constexpr u8 kDrawHiddenToo = 1u << 4;
constexpr u8 kDrawAdjust = 1u << 5;
constexpr u8 kDrawNoView = 1u << 7;
constexpr u8 kPaneShown = 1u << 0;
constexpr u8 kPaneAdjusts = 1u << 2;

constexpr u32 kMsrFloatingPoint = 0x2000;
constexpr u32 kHid2Quantized = 0x80000000;
constexpr u32 kHid2Paired = 0x20000000;
// Covers the rounding mode and the exception enables in the low byte of FPSCR; the non-IEEE bit,
// 0x4, is left out of the test.
constexpr u32 kFpscrModeAndEnables = 0xFB;

// The stack block runs from 0x70 below the stack pointer to 0xE8 above it, 0x158 bytes in total.
// The stores themselves end at +0xA0, so the checks cover more than is written.
constexpr u32 kStackBelow = 0x70;
constexpr u32 kStackBytes = 0x158;

constexpr u32 kCrLess = 0x80000000, kCrGreater = 0x40000000, kCrEqual = 0x20000000, kCrSummary = 0x10000000;
constexpr u32 kXerSummaryOverflow = 0x80000000;

// Guest ranges the transform must not write into: its own pages and the constants it reads.
struct Range {
  u32 first;
  u32 last;
};
// Physical addresses, both ends inclusive. The constants that apply checks lie inside: r2 - 0x6F44
// is 0x816954BC, physical 0x016954BC, the start of the fifth range.
constexpr Range kProtected[] = {{0x0151F000, 0x0151FFFF}, {0x01540000, 0x01541FFF}, {0x0160A000, 0x0160AFFF},
                                {0x0160C000, 0x0160CFFF}, {0x016954BC, 0x01695603}, {0x01695E38, 0x01695E3F},
                                {0x01697ED8, 0x01697EDF}};

// Zero, or a finite value of at least the smallest normal magnitude: tested on the bits, without branches.
bool normal(float v) {
  // The sign is dropped, then one unsigned comparison rejects both ends: the subnormal 0x00000001
  // wraps to 0xFF800001, and infinity, 0x7F800000, gives exactly the limit 0x7F000000.
  const u32 magnitude = std::bit_cast<u32>(v) & 0x7FFFFFFF;
  return magnitude == 0 || magnitude - 0x00800000u < 0x7F800000u - 0x00800000u;
}
// The bound is the smallest normal single, not double, because the values tested with it are later
// narrowed to float.
bool normal(double v) { return std::isfinite(v) && (v == 0 || std::fabs(v) >= 1.1754943508222875e-38); }

// Half-open ranges, so blocks that merely touch do not overlap. The 64-bit arguments keep an end
// near the top of the 32-bit address space from wrapping.
bool overlap(u64 a, u64 a_bytes, u64 b, u64 b_bytes) { return a < b + b_bytes && b < a + a_bytes; }

// Guest reads with a sticky failure flag: word() and real() clear ok_ and carry on, so a caller
// may read a whole structure and test ok() once. byte() reports through its return value and
// leaves the flag alone.
class Reader {
 public:
  explicit Reader(CPUState* cpu) : cpu_(cpu) {}
  bool ok() const { return ok_; }
  u32 word(u32 address) {
    u32 available = 0;
    // A misaligned address counts as a failed read. The 0 returned then looks like real data, so
    // no result may be accepted before ok() has been checked.
    const u8* p = address % 4 == 0 ? gcn_mem_resolve(cpu_, address, &available) : nullptr;
    if (p == nullptr || available < 4) {
      ok_ = false;
      return 0;
    }
    return sablon::load_be32(p);
  }
  bool byte(u32 address, u8& out) {
    u32 available = 0;
    const u8* p = gcn_mem_resolve(cpu_, address, &available);
    if (p == nullptr || available < 1) return false;
    out = *p;
    return true;
  }
  float real(u32 address) {
    const float v = std::bit_cast<float>(word(address));
    // The value is still returned when it is unusable; the cleared flag is what makes plan()
    // refuse it at the end.
    if (!normal(v)) ok_ = false;
    return v;
  }
  void matrix(u32 address, float* out) {
    for (u32 i = 0; i < 12; ++i) out[i] = real(address + 4 * i);
  }

 private:
  CPUState* cpu_;
  bool ok_ = true;
};

// The stack stores of the guest's function, in its order: offset from the stack pointer and width.
struct FrameStore {
  s32 offset;
  u32 width;
};
// Used for the store-by-store path, which loads these offsets from the frame image. An offset
// listed here must also be filled in that image, since it is not preloaded on that path. The last
// 36 entries are three matrices of 12 words, from +0x10 up to +0xA0.
constexpr auto kFrameStores = [] {
  std::array<FrameStore, 19 + 36> stores{{{-0x70, 4},
                                          {-0x68, 8},
                                          {-0x60, 8},
                                          {-0x58, 8},
                                          {-0x50, 4},
                                          {-0x48, 8},
                                          {-0x40, 4},
                                          {-0x38, 8},
                                          {-0x30, 8},
                                          {-0x28, 4},
                                          {-0x24, 4},
                                          {-0x20, 8},
                                          {-0x18, 8},
                                          {-0x10, 8},
                                          {-0x08, 4},
                                          {-0x04, 4},
                                          {0x04, 4},
                                          {0x08, 4},
                                          {0x0C, 4}}};
  for (u32 i = 0; i < 36; ++i) stores[19 + i] = {static_cast<s32>(0x10 + 4 * i), 4};
  return stores;
}();

// Rotations by a zero angle, with the negated sine kept as -0.0. The sign is visible to the guest:
// element 1 of kRz is stored in the stack block as 0x80000000, which a plain identity matrix would
// not give.
constexpr float kRx[12] = {1, 0, 0, 0, 0, 1, -0.0f, 0, 0, 0, 1, 0};
constexpr float kRy[12] = {1, 0, 0, 0, 0, 1, 0, 0, -0.0f, 0, 1, 0};
constexpr float kRz[12] = {1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Builds local as Rz x (Ry x (Rx x S)) with the translation added to column 3, then global as
// outer x local. With scale (2, 3) and translation (10, 20, 0), local has rows (2, 0, 0, 10), (0,
// 3, 0, 20) and (0, 0, 1, 0). An outer matrix that only halves makes the first global row (1, 0,
// 0, 5).
bool plan(CPUState* cpu, u32 pane, u32 info, WiiMenuTransformPlan& out) {
  if (pane == 0 || info == 0 || overlap(pane, kPaneBytes, info, kInfoBytes)) return false;
  Reader in{cpu};
  for (u32 k = 0; k < 3; ++k) {
    // Compared as bits, so a rotation of -0.0 (0x80000000) is refused as well. An unreadable word
    // passes here as 0 and is caught by in.ok() at the end.
    if (in.word(pane + kPaneRotation + 4 * k) != 0) return false;
  }
  // Filled in place: a refused plan leaves `out` partly written, which its callers never read.
  out.pane = pane;
  out.adjustment[0] = out.adjustment[1] = 0;
  out.info = info;
  if (!in.byte(info + kInfoFlags, out.draw_flags) || !in.byte(pane + kPaneFlags, out.pane_flags)) return false;
  for (u32 k = 0; k < 2; ++k) {
    out.scale_read[k] = in.real(pane + kPaneScale + 4 * k);
    out.scale[k] = out.scale_read[k];
  }
  // Both the draw flag and the pane flag are needed. A scale read as 2 with an adjustment of 0.5
  // becomes 1, while scale_read keeps the 2 for the replay in apply.
  if ((out.draw_flags & kDrawAdjust) && (out.pane_flags & kPaneAdjusts)) {
    for (u32 k = 0; k < 2; ++k) {
      out.adjustment[k] = in.real(info + kInfoAdjustment + 4 * k);
      out.scale[k] = out.scale[k] * out.adjustment[k];
      // Two normal factors can still give a subnormal or infinite product, so the result is tested
      // again.
      if (!normal(out.scale[k])) return false;
    }
  }
  const float s[12] = {out.scale[0], 0, 0, 0, 0, out.scale[1], 0, 0, 0, 0, 1, 0};
  float t1[12];
  wii_menu_transform_concat(kRx, s, t1);
  wii_menu_transform_concat(kRy, t1, out.t2);
  wii_menu_transform_concat(kRz, out.t2, out.t3);
  std::memcpy(out.rz, kRz, sizeof out.rz);
  std::memcpy(out.local, out.t3, sizeof out.local);
  for (u32 r = 0; r < 3; ++r) {
    out.translation[r] = in.real(pane + kPaneTranslation + 4 * r);
    out.local[4 * r + 3] = out.translation[r] + out.t3[4 * r + 3];
  }
  out.parent = in.word(pane + kPaneParent);
  if (out.parent != 0) {
    // The parent's global matrix is an input and must not share bytes with the two matrices to be
    // written. This also refuses a pane that is its own parent, where 132..179 lies inside
    // 84..179.
    if (overlap(u64{out.parent} + kPaneGlobal, kMatrixBytes, u64{pane} + kPaneLocal, 2 * kMatrixBytes)) return false;
    in.matrix(out.parent + kPaneGlobal, out.outer);
    wii_menu_transform_concat(out.outer, out.local, out.global);
  } else if ((out.draw_flags & kDrawNoView) == 0) {
    in.matrix(info + kInfoView, out.outer);
    wii_menu_transform_concat(out.outer, out.local, out.global);
  } else {
    // Nothing is multiplied here, so outer is cleared to give the plan defined contents.
    std::memset(out.outer, 0, sizeof out.outer);
    std::memcpy(out.global, out.local, sizeof out.global);
  }
  bool all_normal = true;
  for (const float* m : {out.rz, out.t2, out.t3, out.local, out.global}) {
    // Uses &= on purpose of a single verdict over 60 values, without leaving the loop early.
    for (u32 i = 0; i < 12; ++i) all_normal &= normal(m[i]);
  }
  return all_normal && in.ok();
}

// Restores the host's floating-point environment when it goes out of scope. On x86-64 single-precision
// work runs on the SSE unit only, whose whole state (flags, masks, rounding, flush modes) is MXCSR, so
// saving that register saves the environment this code can change; elsewhere the full environment.
#if defined(__x86_64__) || defined(_M_X64)
class HostFloatingPoint {
 public:
  HostFloatingPoint() : saved_(_mm_getcsr()) {}
  ~HostFloatingPoint() { _mm_setcsr(saved_); }
  HostFloatingPoint(const HostFloatingPoint&) = delete;
  HostFloatingPoint& operator=(const HostFloatingPoint&) = delete;
  // Bits 13 and 14 of MXCSR hold the rounding control, and zero there means round to nearest.
  static bool to_nearest() { return (_mm_getcsr() & kRoundingBits) == 0; }

 private:
  static constexpr unsigned kRoundingBits = 0x6000;
  unsigned saved_;
};
#else
class HostFloatingPoint {
 public:
  HostFloatingPoint() { std::fegetenv(&saved_); }
  ~HostFloatingPoint() { std::fesetenv(&saved_); }
  HostFloatingPoint(const HostFloatingPoint&) = delete;
  HostFloatingPoint& operator=(const HostFloatingPoint&) = delete;
  static bool to_nearest() { return std::fegetround() == FE_TONEAREST; }

 private:
  std::fenv_t saved_;
};
#endif

// Conditions under which host arithmetic can stand in for the guest's: floating point and both
// HID2 features on, no exception enables, round to nearest on both sides, and GQR0 zero, which
// makes quantized accesses through it plain singles.
bool processor_ready(const CPUState* cpu) {
  return (cpu->msr & kMsrFloatingPoint) && (cpu->hid2 & kHid2Quantized) && (cpu->hid2 & kHid2Paired) &&
         (cpu->fpscr & kFpscrModeAndEnables) == 0 && cpu->gqr[0] == 0 && HostFloatingPoint::to_nearest();
}

// The host bytes of [address, address + size) when one window holds them all and no page of theirs is
// marked (code, a watch or a load reservation): stores there need nothing but the bytes.
u8* unmarked(const CPUState* cpu, u32 address, u32 size) {
  u8* host = sablon::runtime::fast_window_raw(cpu, address, size);
  const u8* marks = cpu->window_code[address >> 28];
  if (host == nullptr || marks == nullptr) return nullptr;
  const u32 offset = address & 0x0FFFFFFF;
  // Both end pages are included, so a block that straddles a page boundary has its second page
  // tested too. The size must not be 0, or offset + size - 1 would fall before the block.
  for (u32 page = offset >> kGcnPageShift; page <= (offset + size - 1) >> kGcnPageShift; ++page) {
    if (marks[page] != 0) return nullptr;
  }
  return host;
}

bool protected_overlap(u32 address, u32 bytes) {
  // Drops the top three bits so that cached and uncached aliases compare alike: 0x8151F22C and
  // 0xC151F22C both become 0x0151F22C.
  const u32 physical = address & 0x1FFFFFFF;
  for (const Range& r : kProtected) {
    if (overlap(physical, bytes, r.first, u64{r.last} - r.first + 1)) return true;
  }
  return false;
}

void pair(CPUState* cpu, u32 n, float first, float second) {
  cpu->fpr[n].ps0 = first;
  cpu->fpr[n].ps1 = second;
}

}  // namespace

void wii_menu_transform_concat(const float* a, const float* b, float* out) {
  // Collected in a local array and copied last, so out may be the same array as a or b.
  float result[12];
  for (u32 r = 0; r < 3; ++r) {
    const float* ar = a + 4 * r;
    for (u32 j = 0; j < 3; ++j) {
      // The grouping is part of the result, since each sum is rounded; adding in another order or
      // fusing a product with its sum can change the last bit.
      float v = (ar[0] * b[j] + ar[1] * b[4 + j]) + ar[2] * b[8 + j];
      // For a finite ar[3] this changes at most the sign of a zero: -0.0 becomes +0.0 unless ar[3]
      // is negative or -0.0, when it stays -0.0.
      if (j == 2) v = v + 0.0f * ar[3];
      result[4 * r + j] = v;
    }
    result[4 * r + 3] = ar[3] + ((ar[0] * b[3] + ar[1] * b[7]) + ar[2] * b[11]);
  }
  std::memcpy(out, result, sizeof result);
}

// Copies the plan out only on success, so a refusal leaves *out as it was. The rounding test runs
// before the host state is saved, and the saved state comes back on return.
bool wii_menu_transform_plan(CPUState* cpu, WiiMenuTransformPlan* out) {
  if (cpu == nullptr || out == nullptr || !processor_ready(cpu)) return false;
  HostFloatingPoint host;
  WiiMenuTransformPlan p;
  if (!plan(cpu, cpu->gpr[30], cpu->gpr[31], p)) return false;
  *out = p;
  return true;
}

bool wii_menu_transform_apply(CPUState* cpu) {
  if (cpu == nullptr || cpu->pc != kEntry || cpu->gpr[2] != kSmallDataBase || !processor_ready(cpu)) return false;
  HostFloatingPoint host;
  WiiMenuTransformPlan p;
  if (!plan(cpu, cpu->gpr[3], cpu->gpr[4], p)) return false;
  if (!(p.pane_flags & kPaneShown) && !(p.draw_flags & kDrawHiddenToo)) return false;
  // These two are narrowed to single precision further down, so a value that would become
  // subnormal there, or that is not finite, is refused.
  if (!normal(cpu->fpr[31].ps0) || !normal(cpu->fpr[30].ps1)) return false;
  const u32 s = cpu->gpr[1];
  if (s % 8 != 0) return false;
  const u64 stack = u64{s} - kStackBelow;
  // A stack pointer below 0x70 makes the 64-bit subtraction wrap, and this first test stops before
  // the wrapped value is used. The rest keeps the stack stores away from what the plan has read.
  if (s < kStackBelow || overlap(stack, kStackBytes, p.pane, kPaneBytes) ||
      overlap(stack, kStackBytes, p.info, kInfoBytes) ||
      (p.parent != 0 && overlap(stack, kStackBytes, u64{p.parent} + kPaneGlobal, kMatrixBytes))) {
    return false;
  }
  if (protected_overlap(static_cast<u32>(stack), kStackBytes) ||
      protected_overlap(p.pane + kPaneLocal, 2 * kMatrixBytes)) {
    return false;
  }
  u32 available = 0;
  if (gcn_mem_resolve(cpu, static_cast<u32>(stack), &available) == nullptr || available < kStackBytes) return false;

  const bool adjusts = p.draw_flags & kDrawAdjust;
  const bool local_path = p.parent == 0 && (p.draw_flags & kDrawNoView);
  const bool view_path = p.parent == 0 && !local_path;
  const u64 base = p.parent != 0 ? 650 : local_path ? 622 : 652;
  // A pane with a parent and an applied adjustment, itself shown, costs 650 + 10 + 5 = 665 cycles.
  // A hidden pane drawn anyway on the local path without adjustment costs 622 + 5 + 3 = 630.
  const u64 cost =
      base + (adjusts ? ((p.pane_flags & kPaneAdjusts) ? 10 : 2) : 0) + 5 + ((p.pane_flags & kPaneShown) ? 0 : 3);
  // The whole cost must fit before the deadline, and an exact fit is accepted. Testing cycles >
  // deadline first keeps the unsigned subtraction from wrapping. A deadline of 0 sets no limit.
  if (cpu->deadline != 0 && (cpu->cycles > cpu->deadline || cpu->deadline - cpu->cycles < cost)) return false;

  Reader constants{cpu};
  const u32 r2 = cpu->gpr[2];
  // The matrices above have 0 and 1 built in, so guest memory must hold the same: 0x3F800000 is
  // 1.0 as a single, and 0x3FF00000 followed by 0 is 1.0 as a double. ok() is tested as well
  // because a failed read returns 0 and would satisfy the comparisons with 0.
  const bool constants_hold = constants.word(r2 - 0x6E0C) == 0 && constants.word(r2 - 0x6E10) == 0x3F800000 &&
                              constants.word(r2 - 0x6F44) == 0x3F800000 && constants.real(r2 - 0x6F38) > 0 &&
                              constants.word(r2 - 0x65C8) == 0x3FF00000 && constants.word(r2 - 0x65C4) == 0 &&
                              constants.word(kIdentityConstants) == 0 &&
                              constants.word(kIdentityConstants + 4) == 0x3F800000;
  if (!constants_hold || !constants.ok()) return false;

  // The guest's own arithmetic on the way, for its effect on FPSCR.
  if (adjusts && (p.pane_flags & kPaneAdjusts)) {
    cpu->fpr[2].ps0 = p.adjustment[0];
    cpu->fpr[3].ps0 = p.scale_read[0];
    ppc_fmuls(cpu, 2, 3, 2);
    cpu->fpr[0].ps0 = p.adjustment[1];
    cpu->fpr[1].ps0 = p.scale_read[1];
    ppc_fmuls(cpu, 0, 1, 0);
  }
  cpu->fpr[3].ps0 = p.translation[2];
  ppc_frsp(cpu, 3, 3);

  // The stores are made in images of the stack block and of the pane's two matrices, then land in guest
  // memory whole when no page they reach is marked, or one by one through the guest's write path.
  auto bits = [](float v) { return std::bit_cast<u32>(v); };
  auto dbits = [](double v) { return std::bit_cast<u64>(v); };
  u8 frame[kStackBytes];
  u8 matrices[2 * kMatrixBytes];
  const u32 frame_start = static_cast<u32>(stack);
  // A live reservation rules out the direct copy. Both blocks must qualify, otherwise both go
  // through the write path.
  u8* const frame_host = cpu->reserve_valid ? nullptr : unmarked(cpu, frame_start, kStackBytes);
  u8* const matrices_host = frame_host != nullptr ? unmarked(cpu, p.pane + kPaneLocal, sizeof matrices) : nullptr;
  const bool direct = matrices_host != nullptr;
  // Keeps the guest's bytes in the gaps between the stores, since the whole block is copied back.
  if (direct) std::memcpy(frame, frame_host, sizeof frame);
  u8* const at_s = frame + kStackBelow;
  sablon::store_be32(at_s - 0x70, s - 0x50);
  sablon::store_be64(at_s - 0x68, 0);
  sablon::store_be64(at_s - 0x60, 0xFFF8000000000000ull);
  sablon::store_be64(at_s - 0x58, 0xFFF8000000000000ull);
  sablon::store_be32(at_s - 0x50, s - 0x30);
  sablon::store_be64(at_s - 0x48, 0);
  sablon::store_be32(at_s - 0x40, s);
  sablon::store_be64(at_s - 0x38, dbits(cpu->fpr[14].ps0));
  sablon::store_be64(at_s - 0x30, dbits(cpu->fpr[15].ps0));
  sablon::store_be32(at_s - 0x28, p.pane);
  sablon::store_be32(at_s - 0x24, p.info);
  sablon::store_be64(at_s - 0x20, dbits(cpu->fpr[30].ps0));
  sablon::store_be64(at_s - 0x18, dbits(cpu->fpr[31].ps0));
  sablon::store_be64(at_s - 0x10, dbits(cpu->fpr[31].ps0));
  sablon::store_be32(at_s - 0x08, bits(static_cast<float>(cpu->fpr[31].ps0)));
  sablon::store_be32(at_s - 0x04, 0x3F800000);
  sablon::store_be32(at_s + 0x04, kReturnInCaller);
  sablon::store_be32(at_s + 0x08, bits(p.scale[0]));
  sablon::store_be32(at_s + 0x0C, bits(p.scale[1]));
  for (u32 i = 0; i < 12; ++i) {
    sablon::store_be32(at_s + 0x10 + 4 * i, bits(p.rz[i]));
    sablon::store_be32(at_s + 0x40 + 4 * i, bits(p.t2[i]));
    sablon::store_be32(at_s + 0x70 + 4 * i, bits(p.t3[i]));
    sablon::store_be32(matrices + 4 * i, bits(p.local[i]));
    sablon::store_be32(matrices + kMatrixBytes + 4 * i, bits(p.global[i]));
  }
  if (direct) {
    std::memcpy(frame_host, frame, sizeof frame);
    std::memcpy(matrices_host, matrices, sizeof matrices);
  } else {
    for (const FrameStore& store : kFrameStores) {
      const u32 offset = kStackBelow + store.offset;
      if (store.width == 8) {
        mem_write64_legacy(cpu, frame_start + offset, sablon::load_be64(frame + offset));
      } else {
        mem_write32_legacy(cpu, frame_start + offset, sablon::load_be32(frame + offset));
      }
    }
    for (u32 i = 0; i < 24; ++i) {
      mem_write32_legacy(cpu, p.pane + kPaneLocal + 4 * i, sablon::load_be32(matrices + 4 * i));
    }
  }

  const float* t3 = p.t3;
  const float* t2 = p.t2;
  const float* l = p.local;
  const float* g = p.global;
  const float* m = p.outer;
  // The final register contents depend on the path, as f0 to f13 hold whatever was last loaded or
  // computed there. For f14 and f15 just ps1 changes; ps0 keeps its value.
  if (local_path) {
    pair(cpu, 0, t3[10], t3[11]);
    pair(cpu, 1, p.translation[0], p.translation[0]);
    pair(cpu, 2, p.translation[1], p.translation[1]);
    pair(cpu, 3, p.translation[2], p.translation[2]);
    pair(cpu, 4, t3[0], t3[1]);
    pair(cpu, 5, t3[2], l[3]);
    pair(cpu, 6, t3[4], t3[5]);
    pair(cpu, 7, t3[6], l[7]);
    pair(cpu, 8, t3[10], l[11]);
    pair(cpu, 9, t3[8], t3[9]);
    pair(cpu, 10, t2[8], t2[9]);
    pair(cpu, 11, t2[10], t2[11]);
    pair(cpu, 12, t3[0], t3[1]);
    pair(cpu, 13, t3[2], t3[3]);
    cpu->fpr[14].ps1 = t3[5];
    cpu->fpr[15].ps1 = t3[7];
  } else {
    pair(cpu, 0, g[10], g[11]);
    pair(cpu, 1, m[2], m[3]);
    pair(cpu, 2, g[8], g[9]);
    pair(cpu, 3, m[6], m[7]);
    pair(cpu, 4, m[8], m[9]);
    pair(cpu, 5, m[10], m[11]);
    for (u32 k = 0; k < 6; ++k) pair(cpu, 6 + k, l[2 * k], l[2 * k + 1]);
    pair(cpu, 12, g[0], g[1]);
    pair(cpu, 13, g[2], g[3]);
    cpu->fpr[14].ps1 = g[5];
    cpu->fpr[15].ps1 = g[7];
  }
  cpu->fpr[31].ps1 = 1.0;
  cpu->fpr[30].ps1 = static_cast<float>(cpu->fpr[30].ps1);
  cpu->gpr[30] = p.pane;
  cpu->gpr[31] = p.info;
  u32 cr0;
  if (local_path) {
    constexpr u32 kLocalRegisters[12] = {27, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 0};
    // Here the matrix passes through integer registers, so they receive the raw bits of the
    // floats: r27 gets element 0 and r0 element 11.
    for (u32 i = 0; i < 12; ++i) cpu->gpr[kLocalRegisters[i]] = bits(l[i]);
    cpu->lr = kLocalPathLr;
    cr0 = kCrGreater;
  } else {
    cpu->gpr[0] = view_path ? 0 : kReturnInCaller;
    cpu->gpr[3] = view_path ? p.info + kInfoView : p.parent + kPaneGlobal;
    cpu->gpr[4] = p.pane + kPaneLocal;
    cpu->gpr[5] = p.pane + kPaneGlobal;
    cpu->gpr[6] = kIdentityConstants;
    cpu->lr = view_path ? kExit : kParentPathLr;
    // The result of a signed comparison of the parent with zero: none gives equal, 0x81000000 is
    // negative and gives less, and 0x01000000 gives greater.
    cr0 = view_path ? kCrEqual : (p.parent & 0x80000000) ? kCrLess : kCrGreater;
  }
  if (cpu->xer & kXerSummaryOverflow) cr0 |= kCrSummary;
  // Replaces CR field 0 alone; the other seven fields keep their bits. As with a PowerPC compare,
  // its lowest bit is a copy of the XER summary overflow.
  cpu->cr = (cpu->cr & 0x0FFFFFFF) | cr0;
  cpu->pc = kExit;
  cpu->cycles += cost;
  return true;
}
