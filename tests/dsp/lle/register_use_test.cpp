// For every first word, the registers its disassembled text names are those its execution reads and changes:
// each data register the instruction changes or reads is named in the text (or is one the instruction set
// uses by definition without naming it), and every register the text names is read or changed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/lle/host.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "dsp/tools/disassembler.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

// The data registers compared, one bit each in a RegisterSet. Status, product, configuration and the stacks
// take part in nearly every instruction by definition and are left out.
enum Data : int {
  AR0,
  AR1,
  AR2,
  AR3,
  IX0,
  IX1,
  IX2,
  IX3,
  WR0,
  WR1,
  WR2,
  WR3,
  AC0L,
  AC0M,
  AC0H,
  AC1L,
  AC1M,
  AC1H,
  AX0L,
  AX0H,
  AX1L,
  AX1H,
  kDataCount
};
using RegisterSet = u32;
constexpr RegisterSet bit(int r) { return RegisterSet{1} << r; }
constexpr RegisterSet kAcc0 = bit(AC0L) | bit(AC0M) | bit(AC0H);
constexpr RegisterSet kAcc1 = bit(AC1L) | bit(AC1M) | bit(AC1H);

// What a register name in the text stands for. The middle word of an accumulator stands for all of it: with
// mid saturation on, reading it looks at the whole value and writing it sign-extends into the other parts.
RegisterSet named_set(std::string_view name) {
  static const std::map<std::string_view, RegisterSet, std::less<>> names{{"AR0", bit(AR0)},
                                                                          {"AR1", bit(AR1)},
                                                                          {"AR2", bit(AR2)},
                                                                          {"AR3", bit(AR3)},
                                                                          {"IX0", bit(IX0)},
                                                                          {"IX1", bit(IX1)},
                                                                          {"IX2", bit(IX2)},
                                                                          {"IX3", bit(IX3)},
                                                                          {"WR0", bit(WR0)},
                                                                          {"WR1", bit(WR1)},
                                                                          {"WR2", bit(WR2)},
                                                                          {"WR3", bit(WR3)},
                                                                          {"AC0.L", bit(AC0L)},
                                                                          {"AC0.M", kAcc0},
                                                                          {"AC0.H", bit(AC0H)},
                                                                          {"ACC0", kAcc0},
                                                                          {"AC1.L", bit(AC1L)},
                                                                          {"AC1.M", kAcc1},
                                                                          {"AC1.H", bit(AC1H)},
                                                                          {"ACC1", kAcc1},
                                                                          {"AX0.L", bit(AX0L)},
                                                                          {"AX0.H", bit(AX0H)},
                                                                          {"AX0", bit(AX0L) | bit(AX0H)},
                                                                          {"AX1.L", bit(AX1L)},
                                                                          {"AX1.H", bit(AX1H)},
                                                                          {"AX1", bit(AX1L) | bit(AX1H)}};
  const auto found = names.find(name);
  return found == names.end() ? 0 : found->second;
}

// Registers used without being named, from the instruction set's definition: the loads of 'LD go through
// AR3 as well (as do those of 'LDAX), 'LS and 'SL through AR0 and AR3; the shifts by AC1.M act on AC0; CMP compares the
// two accumulators; MULAXH squares AX0.H.
RegisterSet unnamed_set(std::string_view mnemonic) {
  static const std::map<std::string_view, RegisterSet, std::less<>> rows{{"LD", bit(AR3)},
                                                                         {"LDN", bit(AR3)},
                                                                         {"LDM", bit(AR3)},
                                                                         {"LDNM", bit(AR3)},
                                                                         {"LS", bit(AR0) | bit(AR3)},
                                                                         {"LSN", bit(AR0) | bit(AR3)},
                                                                         {"LSM", bit(AR0) | bit(AR3)},
                                                                         {"LSNM", bit(AR0) | bit(AR3)},
                                                                         {"SL", bit(AR0) | bit(AR3)},
                                                                         {"SLN", bit(AR0) | bit(AR3)},
                                                                         {"SLM", bit(AR0) | bit(AR3)},
                                                                         {"SLNM", bit(AR0) | bit(AR3)},
                                                                         {"LSRN", kAcc0 | kAcc1},
                                                                         {"LDAX", bit(AR3)},
                                                                         {"LDAXN", bit(AR3)},
                                                                         {"LDAXM", bit(AR3)},
                                                                         {"LDAXNM", bit(AR3)},
                                                                         {"ASRN", kAcc0 | kAcc1},
                                                                         {"CMP", kAcc0 | kAcc1},
                                                                         {"MULAXH", bit(AX0H)}};
  const auto found = rows.find(mnemonic);
  return found == rows.end() ? 0 : found->second;
}

// A pointer register walks with its wrapping and index registers.
RegisterSet with_address_partners(RegisterSet set) {
  for (int n = 0; n < 4; ++n) {
    if ((set & bit(AR0 + n)) != 0) set |= bit(WR0 + n) | bit(IX0 + n);
  }
  return set;
}

struct Text {
  RegisterSet named = 0;
  RegisterSet allowed = 0;
  std::vector<RegisterSet> operands;  // each name in the text, once per appearance
};

Text read_text(const std::string& text) {
  Text t;
  std::size_t start = 0;
  const std::size_t space = text.find(' ');
  const std::string head = text.substr(0, space);
  const std::size_t quote = head.find('\'');
  t.allowed = unnamed_set(head.substr(0, quote));
  if (quote != std::string::npos) t.allowed |= unnamed_set(head.substr(quote + 1));
  while ((start = text.find('$', start)) != std::string::npos) {
    std::size_t end = ++start;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    const RegisterSet set = named_set(std::string_view(text).substr(start, end - start));
    if (set != 0) t.operands.push_back(set);
    t.named |= set;
    start = end;
  }
  // CLRL rounds the accumulator whose low part it names.
  if (head.substr(0, quote) == "CLRL" && !t.operands.empty()) {
    t.operands[0] = t.operands[0] == bit(AC0L) ? kAcc0 : kAcc1;
    t.named |= t.operands[0];
  }
  t.allowed = with_address_partners(t.allowed | t.named);
  return t;
}

struct OversizeDma : std::runtime_error {
  OversizeDma() : std::runtime_error("oversize DMA") {}
};

// Everything an instruction can leave behind that the comparison looks at.
struct Machine {
  static constexpr std::size_t kWindowWords = 0x200;
  std::array<u16, kDataCount> data{};
  u16 pc = 0, sr = 0, cr = 0, control = 0;
  u64 prod = 0;
  std::array<u16, 4> stack_tops{};
  std::array<u8, 4> stack_index{};
  std::array<std::array<u16, DSP::kStackDepth>, 4> stacks{};
  std::array<u16, kWindowWords> dram{};
  bool operator==(const Machine&) const = default;
};

class RegisterUse : public ::testing::Test {
 protected:
  static constexpr u16 kAt = 0x0100;      // where the instruction sits in IRAM
  static constexpr u16 kSecond = 0x0040;  // every second word: a data address, a value, a branch target

  void SetUp() override {
    const std::vector<u16> rom{0x0021};
    ASSERT_TRUE(console.start(rom));
    ferrant_dsp_adapter_write_control(console.adapter, 0);
    DSP::Host::SetOversizeDmaHandler([] { throw OversizeDma(); });
    dsp().UnprotectInstructionMemory();
    std::mt19937 random(7);
    for (u16 a = 0; a < kAt; ++a) dsp().iram[a] = static_cast<u16>(random());
  }
  void TearDown() override { DSP::Host::SetOversizeDmaHandler(nullptr); }

  DSP::SDSP& dsp() { return console.adapter->lle->core.dsp; }

  Machine random_machine(std::mt19937& random) {
    Machine m;
    for (int r = 0; r < kDataCount; ++r) m.data[r] = random_value(r, random);
    m.sr = static_cast<u16>(random() & DSP::SR_WRITABLE & ~(DSP::SR_INT_ENABLE | DSP::SR_EXT_INT_ENABLE));
    m.prod = random() | u64{random() & 0xFF} << 32 | u64{random() & 0xFFFF} << 48;
    m.stack_index = {4, 4, 4, 4};
    for (u16& top : m.stack_tops) top = static_cast<u16>(random());
    for (auto& stack : m.stacks) {
      for (u16& v : stack) v = static_cast<u16>(random());
    }
    for (u16& v : m.dram) v = static_cast<u16>(random());
    return m;
  }
  // Address registers stay inside the compared window of data memory; the high parts of accumulators are 8 bits.
  static u16 random_value(int r, std::mt19937& random) {
    if (r <= AR3) return static_cast<u16>(random() % 0x100);
    if (r == AC0H || r == AC1H) return static_cast<u16>(random() & 0xFF);
    return static_cast<u16>(random());
  }

  void put(const Machine& m) {
    DSP::SDSP& d = dsp();
    DSP::Registers& regs = d.regs;
    for (int n = 0; n < 4; ++n) {
      regs.ar[n] = m.data[AR0 + n];
      regs.ix[n] = m.data[IX0 + n];
      regs.wr[n] = m.data[WR0 + n];
    }
    for (int n = 0; n < 2; ++n) {
      const int base = n == 0 ? AC0L : AC1L;
      const u64 raw = u64{m.data[base + 2]} << 32 | u64{m.data[base + 1]} << 16 | m.data[base];
      regs.ac[n] = static_cast<u64>(static_cast<s64>(raw << 24) >> 24);
      const int ax = n == 0 ? AX0L : AX1L;
      regs.ax[n] = u32{m.data[ax + 1]} << 16 | m.data[ax];
    }
    regs.sr = m.sr;
    regs.cr = m.cr;
    regs.prod = m.prod;
    regs.st = m.stack_tops;
    d.stack_index = m.stack_index;
    d.stacks = m.stacks;
    std::copy(m.dram.begin(), m.dram.end(), d.dram);
    d.ifx = {};
    d.pending_exceptions = 0;
    d.control = 0;
    d.pc = kAt + 1;
  }

  Machine take() {
    DSP::SDSP& d = dsp();
    const DSP::Registers& regs = d.regs;
    Machine m;
    for (int n = 0; n < 4; ++n) {
      m.data[AR0 + n] = regs.ar[n];
      m.data[IX0 + n] = regs.ix[n];
      m.data[WR0 + n] = regs.wr[n];
    }
    for (int n = 0; n < 2; ++n) {
      const int base = n == 0 ? AC0L : AC1L;
      m.data[base] = static_cast<u16>(regs.ac[n]);
      m.data[base + 1] = static_cast<u16>(regs.ac[n] >> 16);
      m.data[base + 2] = static_cast<u16>((regs.ac[n] >> 32) & 0xFF);
      const int ax = n == 0 ? AX0L : AX1L;
      m.data[ax] = static_cast<u16>(regs.ax[n]);
      m.data[ax + 1] = static_cast<u16>(regs.ax[n] >> 16);
    }
    m.pc = d.pc;
    m.sr = regs.sr;
    m.cr = regs.cr;
    m.control = d.control;
    m.prod = regs.prod;
    m.stack_tops = regs.st;
    m.stack_index = d.stack_index;
    m.stacks = d.stacks;
    std::copy(d.dram, d.dram + Machine::kWindowWords, m.dram.begin());
    return m;
  }

  // The machine after one execution, or nothing when the instruction stopped for an oversize DMA.
  std::optional<Machine> run(u16 word, const Machine& in) {
    put(in);
    try {
      console.adapter->lle->core.GetInterpreter().ExecuteInstruction(word);
    } catch (const OversizeDma&) {
      return std::nullopt;
    }
    return take();
  }

  dsp_lle_test::Console console;
};

TEST_F(RegisterUse, TheTextNamesExactlyTheRegistersExecutionReadsAndChanges) {
  DSP::AssemblerSettings print;
  print.symbolic_registers = true;
  const DSP::DSPDisassembler disassembler(print);
  std::mt19937 random(1);
  std::map<std::string, std::string> faults;  // by mnemonic, the first failing word
  // A read can hide behind a carry that happens not to change, so names not yet seen used get more trials.
  constexpr int kTrials = 4;
  constexpr int kMostTrials = 48;

  for (u32 w = 0; w < 0x10000; ++w) {
    const u16 word = static_cast<u16>(w);
    dsp().iram[kAt] = word;
    dsp().iram[kAt + 1] = kSecond;
    const std::array<u16, 2> code{word, kSecond};
    u16 pc = 0;
    std::string text;
    ASSERT_TRUE(disassembler.DisassembleOpcode(code, &pc, text));
    const Text t = read_text(text);
    RegisterSet changed = 0, read = 0;
    const auto all_used = [&] {
      return std::all_of(t.operands.begin(), t.operands.end(),
                         [&](RegisterSet operand) { return (operand & (changed | read)) != 0; });
    };
    for (int trial = 0; trial < kTrials || (trial < kMostTrials && !all_used()); ++trial) {
      const Machine in = random_machine(random);
      const auto out = run(word, in);
      const auto again = run(word, in);
      if (!out || !again) continue;
      for (int r = 0; r < kDataCount; ++r) changed |= out->data[r] != in.data[r] ? bit(r) : 0;
      if (*out != *again) continue;  // hardware registers with memory of their own: no perturbation test
      for (int r = 0; r < kDataCount; ++r) {
        Machine poked = in;
        do poked.data[r] = random_value(r, random);
        while (poked.data[r] == in.data[r]);
        const auto after = run(word, poked);
        if (!after) {
          read |= bit(r);
          continue;
        }
        Machine expected = *out;
        expected.data[r] = after->data[r];
        const bool passed_through = after->data[r] == poked.data[r] || after->data[r] == out->data[r];
        if (!(*after == expected) || !passed_through) read |= bit(r);
      }
    }
    std::string fault;
    if ((changed & ~t.allowed) != 0) fault += fmt::format(" changes unnamed {:#x};", changed & ~t.allowed);
    if ((read & ~t.allowed) != 0) fault += fmt::format(" reads unnamed {:#x};", read & ~t.allowed);
    const RegisterSet touched = changed | read;
    for (const RegisterSet operand : t.operands) {
      const bool twice = std::count(t.operands.begin(), t.operands.end(), operand) > 1;
      if ((operand & touched) == 0 && !twice) fault += fmt::format(" names unused {:#x};", operand);
    }
    if (!fault.empty()) {
      const std::string mnemonic = text.substr(0, text.find(' '));
      faults.emplace(mnemonic, fmt::format("{:04x} {}:{}", word, text, fault));
    }
  }
  for (const auto& [mnemonic, fault] : faults) ADD_FAILURE() << fault;
}

}  // namespace
