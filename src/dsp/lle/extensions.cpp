// What each extension does. An extension runs before its main instruction and its memory stores happen at
// once, but its register changes are held and land after the main instruction, which still sees the old
// values; each extension's runner calls the main handler in between.
#include <string_view>
#include <utility>

#include "dsp/lle/handlers.hpp"

namespace DSP::Interpreter {
namespace {

using I = Interpreter;

constexpr int kAreaShift = 10;  // the dual loads read one 1,024-word area through a single port

u16 ext_index(u16 w) { return extension_selector(w); }

[[gnu::always_inline]] inline u16 stepped(I& i, int reg, bool index) {
  return index ? i.IncreaseAddressRegister(reg, static_cast<s16>(i.state.regs.ix[reg]))
               : i.IncrementAddressRegister(reg);
}

// The register changes an extension makes, held until its main instruction has run.
struct ArWrite {
  int n;
  u16 value;
  void commit(I& i) const { i.state.regs.ar[n] = value; }
};
// A half of AX0 or AX1, by register number 0x18-0x1B: bit 0 picks the register, bit 1 the high half.
struct AxHalfWrite {
  int reg;
  u16 value;
  void commit(I& i) const {
    const int shift = (reg & 2) * 8;
    u32& ax = i.state.regs.ax[reg & 1];
    ax = (ax & ~(0xFFFFu << shift)) | (u32{value} << shift);
  }
};
// Any register, with the rules of a register write.
struct RegisterWrite {
  int reg;
  u16 value;
  void commit(I& i) const { i.OpWriteRegister(reg, value); }
};

// Runs the main instruction, then lands the extension's changes in the order given.
template <typename... Writes>
[[gnu::always_inline]] inline void finish(I& i, u16 w, Handler main, const Writes&... writes) {
  main(i, w);
  (writes.commit(i), ...);
}

void nop_ext(I& i, u16 w, Handler main) { main(i, w); }
void dr(I& i, u16 w, Handler main) {
  const int a = ext_index(w) & 3;
  finish(i, w, main, ArWrite{a, i.DecrementAddressRegister(a)});
}
void ir(I& i, u16 w, Handler main) {
  const int a = ext_index(w) & 3;
  finish(i, w, main, ArWrite{a, i.IncrementAddressRegister(a)});
}
void nr(I& i, u16 w, Handler main) {
  const int a = ext_index(w) & 3;
  finish(i, w, main, ArWrite{a, stepped(i, a, true)});
}
void mv(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  finish(i, w, main, AxHalfWrite{0x18 + ((x >> 2) & 3), i.OpReadRegister(0x1C + (x & 3))});
}

template <bool kIndex>
void store(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  const int a = x & 3;
  i.state.WriteDMEM(i.state.regs.ar[a], i.OpReadRegister(0x1C + ((x >> 3) & 3)));
  finish(i, w, main, ArWrite{a, stepped(i, a, kIndex)});
}

template <bool kIndex>
void load(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  const int target = 0x18 + ((x >> 3) & 7);
  const int a = x & 3;
  const u16 value = i.state.ReadDMEM(i.state.regs.ar[a]);
  if ((target == 0x1E || target == 0x1F) && i.IsSRFlagSet(SR_MID_SATURATE)) {
    const int n = target - 0x1E;
    return finish(i, w, main, RegisterWrite{0x10 + n, static_cast<u16>((value & 0x8000) != 0 ? 0xFFFF : 0x0000)},
                  RegisterWrite{target, value}, RegisterWrite{0x1C + n, 0}, ArWrite{a, stepped(i, a, kIndex)});
  }
  finish(i, w, main, RegisterWrite{target, value}, ArWrite{a, stepped(i, a, kIndex)});
}

// Store one middle accumulator through one pointer and load an AX half through the other.
template <bool kStoreThroughAr3, bool kIndexAr0, bool kIndexAr3>
void load_store(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  const int store_pointer = kStoreThroughAr3 ? 3 : 0;
  const int load_pointer = kStoreThroughAr3 ? 0 : 3;
  i.state.WriteDMEM(i.state.regs.ar[store_pointer], i.OpReadRegister(0x1E + (x & 1)));
  finish(i, w, main, AxHalfWrite{0x18 + ((x >> 4) & 3), i.state.ReadDMEM(i.state.regs.ar[load_pointer])},
         ArWrite{3, stepped(i, 3, kIndexAr3)}, ArWrite{0, stepped(i, 0, kIndexAr0)});
}

// The second of two loads goes through AR3 unless both pointers lie in one area.
u16 second_address(I& i, int a) {
  const u16 first = i.state.regs.ar[a];
  const u16 ar3 = i.state.regs.ar[3];
  return (first >> kAreaShift) == (ar3 >> kAreaShift) ? first : ar3;
}

template <bool kIndexA, bool kIndexAr3>
void load_dual(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  const int a = x & 3;
  const int first = (x & 0x20) != 0 ? 0x1A : 0x18;
  const int second = (x & 0x10) != 0 ? 0x1B : 0x19;
  // Hardware registers may change when read, so the two reads keep their order.
  const u16 first_value = i.state.ReadDMEM(i.state.regs.ar[a]);
  const u16 second_value = i.state.ReadDMEM(second_address(i, a));
  finish(i, w, main, AxHalfWrite{first, first_value}, AxHalfWrite{second, second_value},
         ArWrite{a, stepped(i, a, kIndexA)}, ArWrite{3, stepped(i, 3, kIndexAr3)});
}

template <bool kIndexA, bool kIndexAr3>
void load_ax(I& i, u16 w, Handler main) {
  const u16 x = ext_index(w);
  const int a = (x >> 5) & 1;
  const int r = (x >> 4) & 1;
  const u16 high = i.state.ReadDMEM(i.state.regs.ar[a]);
  const u16 low = i.state.ReadDMEM(second_address(i, a));
  finish(i, w, main, AxHalfWrite{0x1A + r, high}, AxHalfWrite{0x18 + r, low}, ArWrite{a, stepped(i, a, kIndexA)},
         ArWrite{3, stepped(i, 3, kIndexAr3)});
}

constexpr std::pair<std::string_view, Extension> kExtensionHandlers[] = {
    {"XXX", nop_ext},
    {"DR", dr},
    {"IR", ir},
    {"NR", nr},
    {"MV", mv},
    {"S", store<false>},
    {"SN", store<true>},
    {"L", load<false>},
    {"LN", load<true>},
    // ls: store through AR3, load through AR0; n steps AR0 by IX0, m steps AR3 by IX3.
    {"LS", load_store<true, false, false>},
    {"SL", load_store<false, false, false>},
    {"LSN", load_store<true, true, false>},
    {"SLN", load_store<false, true, false>},
    {"LSM", load_store<true, false, true>},
    {"SLM", load_store<false, false, true>},
    {"LSNM", load_store<true, true, true>},
    {"SLNM", load_store<false, true, true>},
    {"LDAX", load_ax<false, false>},
    {"LDAXN", load_ax<true, false>},
    {"LDAXM", load_ax<false, true>},
    {"LDAXNM", load_ax<true, true>},
    {"LD", load_dual<false, false>},
    {"LDN", load_dual<true, false>},
    {"LDM", load_dual<false, true>},
    {"LDNM", load_dual<true, true>},
};

}  // namespace

Extension NoOperationExtension() { return nop_ext; }

Extension ExtensionHandlerFor(const DSPOPCTemplate& opc) {
  for (const auto& [name, handler] : kExtensionHandlers) {
    if (name == opc.mnemonic) return handler;
  }
  return nop_ext;
}

}  // namespace DSP::Interpreter
