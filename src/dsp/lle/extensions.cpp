// What each extension does. Extensions run before their main instruction; register changes go to the
// write-back log and land after it, memory stores happen at once.
#include <string_view>
#include <utility>

#include "dsp/lle/handlers.hpp"

namespace DSP::Interpreter {
namespace {

using I = Interpreter;

constexpr int kAreaShift = 10;  // the dual loads read one 1,024-word area through a single port

u16 ext_index(u16 w) { return extension_selector(w); }
int ar_reg(int n) { return n; }  // address registers are registers 0-3

[[gnu::always_inline]] inline u16 stepped(I& i, int reg, bool index) {
  return index ? i.IncreaseAddressRegister(reg, static_cast<s16>(i.state.regs.ix[reg]))
               : i.IncrementAddressRegister(reg);
}

void nop_ext(I&, u16) {}
void dr(I& i, u16 w) { i.WriteToBackLog(0, ar_reg(ext_index(w) & 3), i.DecrementAddressRegister(ext_index(w) & 3)); }
void ir(I& i, u16 w) { i.WriteToBackLog(0, ar_reg(ext_index(w) & 3), i.IncrementAddressRegister(ext_index(w) & 3)); }
void nr(I& i, u16 w) { i.WriteToBackLog(0, ar_reg(ext_index(w) & 3), stepped(i, ext_index(w) & 3, true)); }
void mv(I& i, u16 w) {
  const u16 x = ext_index(w);
  i.WriteToBackLog(0, 0x18 + ((x >> 2) & 3), i.OpReadRegister(0x1C + (x & 3)));
}

template <bool kIndex>
void store(I& i, u16 w) {
  const u16 x = ext_index(w);
  const int a = x & 3;
  i.state.WriteDMEM(i.state.regs.ar[a], i.OpReadRegister(0x1C + ((x >> 3) & 3)));
  i.WriteToBackLog(0, a, stepped(i, a, kIndex));
}

template <bool kIndex>
void load(I& i, u16 w) {
  const u16 x = ext_index(w);
  const int target = 0x18 + ((x >> 3) & 7);
  const int a = x & 3;
  const u16 value = i.state.ReadDMEM(i.state.regs.ar[a]);
  if ((target == 0x1E || target == 0x1F) && i.IsSRFlagSet(SR_MID_SATURATE)) {
    const int n = target - 0x1E;
    i.WriteToBackLog(0, 0x10 + n, (value & 0x8000) != 0 ? 0xFFFF : 0x0000);
    i.WriteToBackLog(1, target, value);
    i.WriteToBackLog(2, 0x1C + n, 0);
    i.WriteToBackLog(3, a, stepped(i, a, kIndex));
    return;
  }
  i.WriteToBackLog(0, target, value);
  i.WriteToBackLog(1, a, stepped(i, a, kIndex));
}

// Store one middle accumulator through one pointer and load an AX half through the other.
template <bool kStoreThroughAr3, bool kIndexAr0, bool kIndexAr3>
void load_store(I& i, u16 w) {
  const u16 x = ext_index(w);
  const int store_pointer = kStoreThroughAr3 ? 3 : 0;
  const int load_pointer = kStoreThroughAr3 ? 0 : 3;
  i.state.WriteDMEM(i.state.regs.ar[store_pointer], i.OpReadRegister(0x1E + (x & 1)));
  i.WriteToBackLog(0, 0x18 + ((x >> 4) & 3), i.state.ReadDMEM(i.state.regs.ar[load_pointer]));
  i.WriteToBackLog(1, 3, stepped(i, 3, kIndexAr3));
  i.WriteToBackLog(2, 0, stepped(i, 0, kIndexAr0));
}

// The second of two loads goes through AR3 unless both pointers lie in one area.
u16 second_address(I& i, int a) {
  const u16 first = i.state.regs.ar[a];
  const u16 ar3 = i.state.regs.ar[3];
  return (first >> kAreaShift) == (ar3 >> kAreaShift) ? first : ar3;
}

template <bool kIndexA, bool kIndexAr3>
void load_dual(I& i, u16 w) {
  const u16 x = ext_index(w);
  const int a = x & 3;
  const int first = (x & 0x20) != 0 ? 0x1A : 0x18;
  const int second = (x & 0x10) != 0 ? 0x1B : 0x19;
  i.WriteToBackLog(0, first, i.state.ReadDMEM(i.state.regs.ar[a]));
  i.WriteToBackLog(1, second, i.state.ReadDMEM(second_address(i, a)));
  i.WriteToBackLog(2, a, stepped(i, a, kIndexA));
  i.WriteToBackLog(3, 3, stepped(i, 3, kIndexAr3));
}

template <bool kIndexA, bool kIndexAr3>
void load_ax(I& i, u16 w) {
  const u16 x = ext_index(w);
  const int a = (x >> 5) & 1;
  const int r = (x >> 4) & 1;
  i.WriteToBackLog(0, 0x1A + r, i.state.ReadDMEM(i.state.regs.ar[a]));
  i.WriteToBackLog(1, 0x18 + r, i.state.ReadDMEM(second_address(i, a)));
  i.WriteToBackLog(2, a, stepped(i, a, kIndexA));
  i.WriteToBackLog(3, 3, stepped(i, 3, kIndexAr3));
}

constexpr std::pair<std::string_view, Handler> kExtensionHandlers[] = {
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

Handler NoOperationExtension() { return nop_ext; }

Handler ExtensionHandlerFor(const DSPOPCTemplate& opc) {
  for (const auto& [name, handler] : kExtensionHandlers) {
    if (name == opc.mnemonic) return handler;
  }
  return nop_ext;
}

}  // namespace DSP::Interpreter
