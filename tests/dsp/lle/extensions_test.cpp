#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dsp/lle/core.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

// What an extension form may change: the pointers, the AX and accumulator registers, and data memory.
struct Seen {
  std::array<u16, 4> ar{};
  std::array<u32, 2> ax{};
  std::array<u64, 2> ac{};
  std::vector<u16> dram;
  bool operator==(const Seen&) const = default;
};

struct Case {
  u16 word;
  const char* text;
  std::function<void(DSP::SDSP&)> setup;  // on top of the common start
  std::function<void(Seen&)> change;      // from the common start to the expected end
};

class DspExtensions : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<u16> rom{0x0021};
    ASSERT_TRUE(console.start(rom));
    ferrant_dsp_adapter_write_control(console.adapter, 0);
  }
  DSP::SDSP& dsp() { return console.adapter->lle->core.dsp; }

  // AR0-AR3 at 0x10, 0x20, 0x30 and 0x410 (AR3 in the next 1,024-word area), IX0-IX3 = 2, 3, 4, 5, plain
  // windows, and each data word holding 0x1000 plus its address.
  void start() {
    DSP::Registers& r = dsp().regs;
    r.ar = {0x0010, 0x0020, 0x0030, 0x0410};
    r.ix = {2, 3, 4, 5};
    r.wr.fill(0xFFFF);
    r.ax = {0xAAAABBBB, 0xCCCCDDDD};
    r.ac = {0x0011112222, 0x0033334444};
    r.sr = 0;
    for (u16 a = 0; a < kWindow; ++a) dsp().dram[a] = static_cast<u16>(0x1000 + a);
  }
  Seen seen() {
    const DSP::Registers& r = dsp().regs;
    return {r.ar, r.ax, r.ac, std::vector<u16>(dsp().dram, dsp().dram + kWindow)};
  }

  static constexpr u16 kWindow = 0x0500;
  dsp_lle_test::Console console;
};

TEST_F(DspExtensions, EachFormLoadsStoresAndStepsItsOwnRegisters) {
  const auto none = [](DSP::SDSP&) {};
  const std::vector<Case> cases{
      {0x80C4, "NX'LDN : $AX0.L, $AX1.L, @$AR0", none,
       [](Seen& s) {
         s.ax = {0xAAAA1010, 0xCCCC1410};  // the second load goes through AR3, in another area
         s.ar[0] = 0x0012;
         s.ar[3] = 0x0411;
       }},
      {0x80EA, "NX'LDM : $AX0.H, $AX1.L, @$AR2", none,
       [](Seen& s) {
         s.ax = {0x1030BBBB, 0xCCCC1410};
         s.ar[2] = 0x0031;
         s.ar[3] = 0x0415;
       }},
      {0x80DD, "NX'LDNM : $AX0.L, $AX1.H, @$AR1", none,
       [](Seen& s) {
         s.ax = {0xAAAA1020, 0x1410DDDD};
         s.ar[1] = 0x0023;
         s.ar[3] = 0x0415;
       }},
      {0x80C0, "NX'LD : $AX0.L, $AX1.L, @$AR0 with AR3 in AR0's area", [](DSP::SDSP& d) { d.regs.ar[3] = 0x0018; },
       [](Seen& s) {
         s.ax = {0xAAAA1010, 0xCCCC1010};  // both loads through AR0
         s.ar[0] = 0x0011;
         s.ar[3] = 0x0019;
       }},
      {0x80F7, "NX'LDAXN : $AX1, @$AR1", none,
       [](Seen& s) {
         s.ax[1] = 0x10201410;
         s.ar[1] = 0x0023;
         s.ar[3] = 0x0411;
       }},
      {0x80AD, "NX'LSNM : $AX0.H, $AC1.M", none,
       [](Seen& s) {
         s.dram[0x0410] = 0x3333;  // stored through AR3
         s.ax[0] = 0x1010BBBB;     // loaded through AR0
         s.ar[0] = 0x0012;
         s.ar[3] = 0x0415;
       }},
      {0x809A, "NX'SLM : $AC0.M, $AX1.L", none,
       [](Seen& s) {
         s.dram[0x0010] = 0x1111;  // stored through AR0
         s.ax[1] = 0xCCCC1410;     // loaded through AR3
         s.ar[0] = 0x0011;
         s.ar[3] = 0x0415;
       }},
      {0x805E, "NX'LN : $AX1.H, @$AR2", none,
       [](Seen& s) {
         s.ax[1] = 0x1030DDDD;
         s.ar[2] = 0x0034;
       }},
      {0x802D, "NX'SN : @$AR1, $AC1.L", none,
       [](Seen& s) {
         s.dram[0x0020] = 0x4444;
         s.ar[1] = 0x0023;
       }},
      {0x8006, "NX'DR : $AR2", none, [](Seen& s) { s.ar[2] = 0x002F; }},
      {0x800A, "NX'IR : $AR2", none, [](Seen& s) { s.ar[2] = 0x0031; }},
      {0x800E, "NX'NR : $AR2", none, [](Seen& s) { s.ar[2] = 0x0034; }},
      {0x8016, "NX'MV : $AX1.L, $AC0.M", none, [](Seen& s) { s.ax[1] = 0xCCCC1111; }},
      // The main instruction clears AC0, then the load lands in its middle word.
      {0x8170, "CLR'L $ACC0 : $AC0.M, @$AR0", none,
       [](Seen& s) {
         s.ac[0] = 0x0010100000;
         s.ar[0] = 0x0011;
       }},
      {0x8070, "NX'L : $AC0.M, @$AR0 with SR_MID_SATURATE",
       [](DSP::SDSP& d) {
         d.regs.sr = DSP::SR_MID_SATURATE;
         d.dram[0x0010] = 0x8000;
       },
       [](Seen& s) {
         s.dram[0x0010] = 0x8000;
         s.ac[0] = 0xFFFFFFFF80000000;  // the whole accumulator takes the word's sign, the low word 0
         s.ar[0] = 0x0011;
       }},
  };
  for (const Case& c : cases) {
    start();
    c.setup(dsp());
    Seen want = seen();
    c.change(want);
    console.adapter->lle->core.GetInterpreter().ExecuteInstruction(c.word);
    EXPECT_TRUE(seen() == want) << c.text;
  }
}

}  // namespace
