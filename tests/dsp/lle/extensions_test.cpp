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
      // XORC's extension field is its low 7 bits: 0x40 is L, where the whole low byte 0xC0 would be LD.
      {0x30C0, "XORC'L $AC0.M, $AC1.M : $AX0.L, @$AR0", none,
       [](Seen& s) {
         s.ac[0] = 0x0022222222;
         s.ax[0] = 0xAAAA1010;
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

// The extension forms from their table, decoded at run time from the selector: each form's register changes
// are held as (register, value) pairs in slot order and land after the main instruction.
class FormModel {
 public:
  FormModel(const Seen& start, u16 sr, std::array<u16, 4> ix) : s_(start), sr_(sr), ix_(ix) {}

  Seen run(u8 x) {
    const int a = x & 3;
    const bool n = (x & 0x04) != 0;
    const bool m = (x & 0x08) != 0;
    if ((x & 0xF0) == 0x00) {
      const int kind = (x >> 2) & 3;  // 0 does nothing; dr, ir, nr
      if (kind != 0) hold(a, kind == 1 ? static_cast<u16>(s_.ar[a] - 1) : step(a, kind == 3));
    } else if ((x & 0xF0) == 0x10) {
      hold(0x18 + ((x >> 2) & 3), read(0x1C + a));
    } else if ((x & 0xE0) == 0x20) {
      mem(s_.ar[a]) = read(0x1C + ((x >> 3) & 3));
      hold(a, step(a, n));
    } else if ((x & 0xC0) == 0x40) {
      const int target = 0x18 + ((x >> 3) & 7);
      const u16 word = mem(s_.ar[a]);
      if ((target == 0x1E || target == 0x1F) && (sr_ & DSP::SR_MID_SATURATE) != 0) {
        hold(0x10 + target - 0x1E, (word & 0x8000) != 0 ? 0xFFFF : 0x0000);
        hold(target, word);
        hold(0x1C + target - 0x1E, 0);
      } else {
        hold(target, word);
      }
      hold(a, step(a, n));
    } else if ((x & 0xC0) == 0x80) {
      const bool load_through_ar3 = (x & 0x02) != 0;  // sl: store through AR0, load through AR3
      mem(s_.ar[load_through_ar3 ? 0 : 3]) = read(0x1E + (x & 1));
      hold(0x18 + ((x >> 4) & 3), mem(s_.ar[load_through_ar3 ? 3 : 0]));
      hold(3, step(3, m));
      hold(0, step(0, n));
    } else if (a == 3) {  // ldax: both halves of one AX through AR0 or AR1
      const int p = (x >> 5) & 1;
      const int r = (x >> 4) & 1;
      hold(0x1A + r, mem(s_.ar[p]));
      hold(0x18 + r, mem(second(p)));
      hold(p, step(p, n));
      hold(3, step(3, m));
    } else {  // ld
      hold((x & 0x20) != 0 ? 0x1A : 0x18, mem(s_.ar[a]));
      hold((x & 0x10) != 0 ? 0x1B : 0x19, mem(second(a)));
      hold(a, step(a, n));
      hold(3, step(3, m));
    }
    for (const auto& [reg, value] : held_) write(reg, value);
    return s_;
  }

 private:
  u16& mem(u16 address) { return s_.dram.at(address); }
  u16 step(int p, bool by_index) { return static_cast<u16>(s_.ar[p] + (by_index ? ix_[p] : 1)); }
  u16 second(int p) { return (s_.ar[p] >> 10) == (s_.ar[3] >> 10) ? s_.ar[p] : s_.ar[3]; }
  void hold(int reg, u16 value) { held_.emplace_back(reg, value); }
  u16 read(int reg) const {
    const u64 ac = s_.ac[reg & 1];
    if (reg < 0x1E) return static_cast<u16>(ac);
    const s64 value = static_cast<s64>(ac << 24) >> 24;
    if ((sr_ & DSP::SR_MID_SATURATE) != 0 && value != static_cast<s32>(value)) return value < 0 ? 0x8000 : 0x7FFF;
    return static_cast<u16>(ac >> 16);
  }
  void write(int reg, u16 value) {
    if (reg < 4) {
      s_.ar[reg] = value;
    } else if (reg == 0x10 || reg == 0x11) {  // the high byte, sign-extended through the upper word
      u64& ac = s_.ac[reg - 0x10];
      ac = (ac & 0xFFFFFFFFu) | (static_cast<u64>(static_cast<s64>(static_cast<s8>(value))) << 32);
    } else if (reg < 0x1C) {
      u32& ax = s_.ax[reg & 1];
      ax = reg < 0x1A ? (ax & 0xFFFF0000u) | value : (ax & 0xFFFFu) | (u32{value} << 16);
    } else {
      u64& ac = s_.ac[reg & 1];
      const int shift = reg < 0x1E ? 0 : 16;
      ac = (ac & ~(u64{0xFFFF} << shift)) | (u64{value} << shift);
    }
  }

  Seen s_;
  u16 sr_;
  std::array<u16, 4> ix_;
  std::vector<std::pair<int, u16>> held_;
};

TEST_F(DspExtensions, EverySelectorDoesWhatItsFormSays) {
  // AC1 lies outside 32 bits, so that a saturated read of its middle word differs from the plain one.
  for (const u16 sr : {u16{0}, DSP::SR_MID_SATURATE}) {
    for (const u16 ar3 : {u16{0x0410}, u16{0x0018}}) {  // AR3 in another area than AR0-AR2, then in theirs
      for (u32 x = 0; x < 0x100; ++x) {
        start();
        dsp().regs.ar[3] = ar3;
        dsp().regs.ac[1] = 0x0133334444;
        dsp().regs.sr = sr;
        const Seen want = FormModel(seen(), sr, dsp().regs.ix).run(static_cast<u8>(x));
        console.adapter->lle->core.GetInterpreter().ExecuteInstruction(static_cast<u16>(0x8000 | x));
        ASSERT_TRUE(seen() == want) << std::hex << "NX with selector " << x << ", SR " << sr << ", AR3 " << ar3;
      }
    }
  }
}

}  // namespace
