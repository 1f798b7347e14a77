// Pane transforms on a processor whose memory holds a pane, its draw information, a parent and the
// menu's constants: the matrices against a separately written single-precision chain, the guest's frame,
// registers and cost, and declines that leave everything as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/big_endian.hpp"
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

namespace {

// The five flags of IEEE 754; some hosts add a flag for subnormal operands that no result shows.
constexpr int kIeeeFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

// The objects lie far apart, so an accepted pane never overlaps its inputs; the decline cases move
// r1 and r4 to force an overlap. Constants are addressed back from r2: kR2 - 0x6F44 is 0x816954BC.
constexpr u32 kPane = 0x80300000;
constexpr u32 kInfo = 0x80310000;
constexpr u32 kParent = 0x80320000;
constexpr u32 kStack = 0x80400000;
constexpr u32 kR2 = 0x8169C400;

// Starts each test from a state the transform accepts, so a decline case has to change only what
// it is about.
struct PaneTransform : ::testing::Test {
  CPUState cpu{};

  void SetUp() override {
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    // 0x2000 is the floating-point bit of the MSR; in HID2, 0x20000000 turns paired singles on.
    cpu.msr = 0x2000;
    cpu.hid2 = 0xA0000000;
    cpu.pc = 0x8151F22C;
    cpu.gpr[1] = kStack;
    cpu.gpr[2] = kR2;
    cpu.gpr[3] = kPane;
    cpu.gpr[4] = kInfo;
    cpu.fpr[31].ps0 = 0.5;
    // 0.1 has no exact single, so a trip through single precision shows: the register test expects
    // 0.1f back.
    cpu.fpr[30].ps1 = 0.1;
    put32(kR2 - 0x6E10, 0x3F800000);
    put32(kR2 - 0x6F44, 0x3F800000);
    putf(kR2 - 0x6F38, 2);
    // The upper word of the double 1.0.
    put32(kR2 - 0x65C8, 0x3FF00000);
    put32(0x81697EDC, 0x3F800000);
    pane(2, 3, {10, 20, 0.5f});
    // Words 0, 5 and 10 are the diagonal of the view matrix, which is stored as three rows of
    // four.
    for (u32 r = 0; r < 3; ++r) putf(kInfo + 4 + 4 * (5 * r), 1);
  }
  void TearDown() override { cpu_free(&cpu); }
  // Guest memory is freed and allocated again, so pointers taken from at() before this call are
  // dead.
  void reset() {
    TearDown();
    SetUp();
  }

  u8* at(u32 a) {
    u32 available = 0;
    return gcn_mem_resolve(&cpu, a, &available);
  }
  void put32(u32 a, u32 v) { sablon::store_be32(at(a), v); }
  void putf(u32 a, float v) { put32(a, std::bit_cast<u32>(v)); }
  float getf(u32 a) { return std::bit_cast<float>(sablon::load_be32(at(a))); }

  // Does not write the rotation, which lies between the translation and the scale. In `flags`, bit
  // 0 makes the pane visible and bit 2 lets the draw information adjust its scale.
  void pane(float sx, float sy, std::array<float, 3> t, u32 parent = 0, u8 flags = 1) {
    put32(kPane + 12, parent);
    for (u32 k = 0; k < 3; ++k) putf(kPane + 44 + 4 * k, t[k]);
    putf(kPane + 68, sx);
    putf(kPane + 72, sy);
    at(kPane)[207] = flags;
  }
  // 0x80 means no view, 0x20 asks for the scale adjustment, and 0x10 lets a hidden pane through.
  void draw_flags(u8 flags) { at(kInfo)[80] = flags; }
};

// The chain as the guest computes it, written out term by term.
void reference_concat(const float* a, const float* b, float* out) {
  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 4; ++j) {
      // The order of the additions matters: singles are rounded at each step, so another order
      // could change the last bit.
      float sum = a[4 * r] * b[j];
      sum = sum + a[4 * r + 1] * b[4 + j];
      sum = sum + a[4 * r + 2] * b[8 + j];
      // For finite input this term is zero, yet it can turn a sum of -0 into +0, and the test
      // compares bits.
      if (j == 2) sum = sum + 0.0f * a[4 * r + 3];
      if (j == 3) sum = a[4 * r + 3] + sum;
      out[4 * r + j] = sum;
    }
  }
}

TEST_F(PaneTransform, ThePaneMatricesEqualTheGuestsChainBitForBit) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (int round = 0; round < 200; ++round) {
    const bool with_parent = round % 2 == 0;
    const float sx = value(random), sy = value(random);
    const std::array<float, 3> t{value(random), value(random), value(random)};
    float outer[12];
    for (float& f : outer) f = value(random) / 100;
    pane(sx, sy, t, with_parent ? kParent : 0);
    // A parent's global matrix and the view matrix play the same part as the left factor, so even
    // rounds fill the first and odd rounds the second, and one reference serves both.
    for (u32 i = 0; i < 12; ++i) putf((with_parent ? kParent + 132 : kInfo + 4) + 4 * i, outer[i]);
    draw_flags(0);
    // The previous call moved pc and the registers, so the entry state is set again.
    cpu.pc = 0x8151F22C;
    cpu.gpr[3] = kPane;
    cpu.gpr[4] = kInfo;
    cpu.gpr[1] = kStack;
    ASSERT_TRUE(wii_menu_transform_apply(&cpu)) << round;

    // The pane is not rotated, but minus the sine of zero is -0. The matrices keep that sign
    // because it can decide the sign of a zero in the products.
    const float rx[12] = {1, 0, 0, 0, 0, 1, -0.0f, 0, 0, 0, 1, 0};
    const float ry[12] = {1, 0, 0, 0, 0, 1, 0, 0, -0.0f, 0, 1, 0};
    const float rz[12] = {1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float s[12] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0};
    float t1[12], t2[12], t3[12], global[12];
    reference_concat(rx, s, t1);
    reference_concat(ry, t1, t2);
    reference_concat(rz, t2, t3);
    float local[12];
    std::copy(t3, t3 + 12, local);
    // The translation goes into the fourth column only after the rotations; t3 stays without it
    // and is compared with the copy at r1 + 0x70.
    for (int r = 0; r < 3; ++r) local[4 * r + 3] = t[r] + t3[4 * r + 3];
    reference_concat(outer, local, global);
    for (u32 i = 0; i < 12; ++i) {
      // Compared as bits, because == treats -0 and +0 as equal.
      ASSERT_EQ(std::bit_cast<u32>(getf(kPane + 84 + 4 * i)), std::bit_cast<u32>(local[i])) << round << " " << i;
      ASSERT_EQ(std::bit_cast<u32>(getf(kPane + 132 + 4 * i)), std::bit_cast<u32>(global[i])) << round << " " << i;
      ASSERT_EQ(std::bit_cast<u32>(getf(kStack + 0x70 + 4 * i)), std::bit_cast<u32>(t3[i]));
    }
  }
}

TEST_F(PaneTransform, LeavesTheGuestsFrameRegistersAndCost) {
  draw_flags(0x80);  // no view: the global matrix is the local one
  cpu.cycles = 1000;
  cpu.xer = 0x80000000;
  ASSERT_TRUE(wii_menu_transform_apply(&cpu));
  EXPECT_EQ(cpu.pc, 0x8151F3D4u);
  EXPECT_EQ(cpu.lr, 0x8151F334u);
  // 30 cycles less than the 657 of a visible pane with a view, since no outer matrix is
  // multiplied.
  EXPECT_EQ(cpu.cycles, 1000u + 622 + 5);
  EXPECT_EQ(cpu.cr >> 28, 0x4u | 0x1u);                               // greater, and the summary overflow from XER
  const float local[12] = {2, 0, 0, 10, 0, 3, 0, 20, 0, 0, 1, 0.5f};  // every zero positive
  // The registers left holding the raw bits of the global matrix, word by word: gpr[27] has word 0
  // and gpr[0] word 11.
  const u32 registers[12] = {27, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 0};
  for (u32 i = 0; i < 12; ++i) {
    EXPECT_EQ(std::bit_cast<u32>(getf(kPane + 132 + 4 * i)), std::bit_cast<u32>(local[i])) << i;
    EXPECT_EQ(cpu.gpr[registers[i]], std::bit_cast<u32>(local[i])) << i;
  }
  EXPECT_EQ(cpu.gpr[30], kPane);
  EXPECT_EQ(cpu.gpr[31], kInfo);
  EXPECT_EQ(cpu.fpr[1].ps0, 10.0);
  EXPECT_EQ(cpu.fpr[31].ps1, 1.0);
  EXPECT_EQ(cpu.fpr[30].ps1, static_cast<double>(0.1f));
  // The guest's stack contents must be there too, although native code did the work: a back link
  // 0x20 bytes up, saved registers and the return address.
  EXPECT_EQ(sablon::load_be32(at(kStack - 0x70)), kStack - 0x50);
  EXPECT_EQ(sablon::load_be64(at(kStack - 0x60)), 0xFFF8000000000000ull);
  EXPECT_EQ(sablon::load_be32(at(kStack - 0x28)), kPane);
  EXPECT_EQ(sablon::load_be32(at(kStack + 4)), 0x8151F30Cu);
  EXPECT_EQ(getf(kStack + 8), 2.0f);

  // The parent path: r3 names the parent's global matrix, and a parent in the cached mirror reads less.
  pane(2, 3, {10, 20, 0.5f}, kParent);
  for (u32 r = 0; r < 3; ++r) putf(kParent + 132 + 4 * (5 * r), 1);
  cpu.pc = 0x8151F22C;
  cpu.gpr[3] = kPane;
  cpu.gpr[4] = kInfo;
  cpu.cycles = 0;
  ASSERT_TRUE(wii_menu_transform_apply(&cpu));
  EXPECT_EQ(cpu.lr, 0x8151F350u);
  EXPECT_EQ(cpu.gpr[3], kParent + 132);
  // XER still holds the overflow bit set in the first half, so it appears here as well.
  EXPECT_EQ(cpu.cr >> 28, 0x8u | 0x1u);
  EXPECT_EQ(cpu.cycles, 655u);
}

TEST_F(PaneTransform, CostsFollowTheAdjustmentAndVisibility) {
  struct Case {
    u8 draw, pane;
    u64 cost;
  } cases[] = {{0x20, 1, 652 + 2 + 5}, {0x20, 5, 652 + 10 + 5}, {0x10, 0, 652 + 5 + 3}, {0x00, 1, 652 + 5}};
  // A visible pane with a view costs 652 + 5. Asking for the adjustment adds 2 when the pane does
  // not allow it and 10 when it does; a hidden pane let through by 0x10 adds 3.
  for (const Case& c : cases) {
    pane(2, 3, {10, 20, 0.5f}, 0, c.pane);
    // Used only when draw bit 0x20 and pane bit 4 are both set; the x scale is then 2 * 0.5 = 1.
    putf(kInfo + 68, 0.5f);
    putf(kInfo + 72, 4);
    draw_flags(c.draw);
    cpu.pc = 0x8151F22C;
    cpu.gpr[3] = kPane;
    cpu.gpr[4] = kInfo;
    cpu.cycles = 0;
    ASSERT_TRUE(wii_menu_transform_apply(&cpu)) << int{c.draw} << " " << int{c.pane};
    EXPECT_EQ(cpu.cycles, c.cost);
    EXPECT_EQ(getf(kStack + 8), c.pane & 4 ? 1.0f : 2.0f);  // the adjusted scale
  }
}

TEST_F(PaneTransform, DeclinesLeaveEverythingAsItWas) {
  // Each change breaks one condition of the state built by SetUp. With r1 at 0x81695420, the
  // matrix at r1 + 0x70 would cover 0x81695490 to 0x816954BF and so the constant at 0x816954BC.
  // With r4 at kPane + 200, the view matrix starts at pane byte 204 and covers the flags at 207.
  // 1e-39 lies below the smallest normal single, about 1.18e-38.
  struct Case {
    const char* name;
    void (*change)(PaneTransform&);
  } cases[] = {
      {"negative zero rotation", [](PaneTransform& t) { t.put32(kPane + 60, 0x80000000); }},
      {"subnormal scale", [](PaneTransform& t) { t.putf(kPane + 68, 1e-39f); }},
      {"hidden", [](PaneTransform& t) { t.at(kPane)[207] = 0; }},
      {"one cycle short",
       [](PaneTransform& t) {
         t.cpu.cycles = 100;
         t.cpu.deadline = 100 + 651;  // a view-path pane costs 657
       }},
      {"stack among the constants", [](PaneTransform& t) { t.cpu.gpr[1] = 0x816954B0 + 0x70 - 0x100; }},
      {"unaligned stack", [](PaneTransform& t) { t.cpu.gpr[1] = kStack + 4; }},
      {"another address", [](PaneTransform& t) { t.cpu.pc = 0x8151F230; }},
      {"paired singles off", [](PaneTransform& t) { t.cpu.hid2 = 0x80000000; }},
      {"rounding toward zero", [](PaneTransform& t) { t.cpu.fpscr = 1; }},
      {"constant changed", [](PaneTransform& t) { t.put32(kR2 - 0x6E10, 0); }},
      {"nonfinite view", [](PaneTransform& t) { t.put32(kInfo + 8, 0x7FC00000); }},
      {"pane over its information", [](PaneTransform& t) { t.cpu.gpr[4] = kPane + 200; }},
  };
  for (const Case& c : cases) {
    reset();
    c.change(*this);
    // The whole processor state and main memory are copied, so a partial write before the decline
    // is caught wherever it lands.
    std::vector<u8> before(sizeof cpu);
    std::memcpy(before.data(), &cpu, sizeof cpu);
    std::vector<u8> memory(at(0x80000000), at(0x80000000) + kGcnMem1Size);
    // Cleared so that a flag raised by arithmetic tried before the decline shows up below.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fenv_t env_before;
    std::fegetenv(&env_before);
    EXPECT_FALSE(wii_menu_transform_apply(&cpu)) << c.name;
    EXPECT_EQ(std::memcmp(before.data(), &cpu, sizeof cpu), 0) << c.name;
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), at(0x80000000))) << c.name;
    EXPECT_EQ(std::fetestexcept(kIeeeFlags), 0) << c.name;
  }
  reset();
  // Exactly enough cycles left.
  cpu.cycles = 100;
  // A visible pane with a view costs 657, so the work may end exactly on the deadline.
  cpu.deadline = 100 + 657;
  EXPECT_TRUE(wii_menu_transform_apply(&cpu));
  // A scale of exactly zero is taken.
  reset();
  putf(kPane + 68, 0);
  EXPECT_TRUE(wii_menu_transform_apply(&cpu));
  // The host's rounding mode must be to nearest, and stays as it was.
  reset();
  std::fesetround(FE_UPWARD);
  EXPECT_FALSE(wii_menu_transform_apply(&cpu));
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  // The rounding mode outlives the test, so it is put back for those that follow. The checks above
  // use EXPECT, which does not return early and skip this line.
  std::fesetround(FE_TONEAREST);
}

// The listener is a plain function without a context argument, so it records into a global.
std::vector<std::pair<u32, u32>> g_heard;
void heard(u32 address, u32 length) { g_heard.emplace_back(address, length); }

TEST_F(PaneTransform, AFrameOnWatchedCodeTakesTheGuestsWritePathToTheSameBytes) {
  ASSERT_TRUE(wii_menu_transform_apply(&cpu));
  // The unwatched run is the reference. Memory is copied out because reset() frees it.
  const std::vector<u8> direct(at(0x80000000), at(0x80000000) + kGcnMem1Size);
  const CPUState direct_cpu = cpu;
  // One watched word is in the stack frame and the other is the first word of the pane's local
  // matrix, so both kinds of store are covered.
  for (const u32 watched : {kStack - 0x70, kPane + 84}) {
    reset();
    g_heard.clear();
    gcn_native_code_watch(watched, 4);
    gcn_native_code_add_listener(heard);
    ASSERT_TRUE(wii_menu_transform_apply(&cpu));
    gcn_native_code_remove_listener(heard);
    // The fixture's reset() does not touch the watch list, so it is emptied here, before the next
    // address is watched.
    sablon::runtime::reset_native_code();
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), at(0x80000000))) << std::hex << watched;
    EXPECT_EQ(std::memcmp(cpu.gpr, direct_cpu.gpr, sizeof cpu.gpr), 0);
    EXPECT_EQ(std::memcmp(cpu.fpr, direct_cpu.fpr, sizeof cpu.fpr), 0);
    ASSERT_FALSE(g_heard.empty()) << "the store into watched code was reported";
    // The first report must name the watched word itself.
    EXPECT_EQ(g_heard[0].first, watched);
  }
}

}  // namespace
