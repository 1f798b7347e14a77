// What each extension does. An extension runs before its main instruction and its memory stores happen at
// once, but its register changes are held (the write-back log, here a fixed list per form in slot order)
// and land after the main instruction, which still sees the old values; each extension's runner calls the
// main handler in between. Every family is one template over the selector bits that fix its registers and
// steps, so that each form reads and writes fixed registers.
#include <array>
#include <string_view>
#include <utility>

#include "dsp/lle/handlers.hpp"

namespace DSP::Interpreter {
namespace {

using I = Interpreter;

constexpr int kAreaShift = 10;  // the dual loads read one 1,024-word area through a single port

constexpr bool bit(u8 x, int n) { return ((x >> n) & 1) != 0; }

template <bool kIndex>
[[gnu::always_inline]] inline u16 stepped(I& i, int reg) {
  if constexpr (kIndex) return i.IncreaseAddressRegister(reg, static_cast<s16>(i.state.regs.ix[reg]));
  return i.IncrementAddressRegister(reg);
}

// A register change held until the main instruction has run, landing with the rules of a register write.
template <int kReg>
struct Write {
  u16 value;
  void commit(I& i) const { i.OpWriteRegister(kReg, value); }
};

// Runs the main instruction, then lands the extension's changes in the order given.
template <typename... Writes>
[[gnu::always_inline]] inline void finish(I& i, u16 w, Handler main, const Writes&... writes) {
  main(i, w);
  (writes.commit(i), ...);
}

struct NoExtension {
  static constexpr u8 kForm = 0x00;
  template <u8>
  static void run(I& i, u16 w, Handler main) {
    main(i, w);
  }
};

// dr, ir, nr (bits 2-3: 1, 2, 3): AR(x & 3) -1, +1 or +IX.
struct StepPointer {
  static constexpr u8 kForm = 0x0F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int a = X & 3;
    constexpr int kind = (X >> 2) & 3;
    constexpr bool kByIndex = kind == 3;
    if constexpr (kind == 1) {
      finish(i, w, main, Write<a>{i.DecrementAddressRegister(a)});
    } else {
      finish(i, w, main, Write<a>{stepped<kByIndex>(i, a)});
    }
  }
};

// mv: an AX half from an accumulator's low or middle word.
struct Move {
  static constexpr u8 kForm = 0x0F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    finish(i, w, main, Write<0x18 + ((X >> 2) & 3)>{i.OpReadRegister(0x1C + (X & 3))});
  }
};

// s, sn (bit 2): store an accumulator's low or middle word through AR(x & 3), then step it.
struct Store {
  static constexpr u8 kForm = 0x1F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int a = X & 3;
    i.state.WriteDMEM(i.state.regs.ar[a], i.OpReadRegister(0x1C + ((X >> 3) & 3)));
    finish(i, w, main, Write<a>{stepped<bit(X, 2)>(i, a)});
  }
};

// l, ln (bit 2): load a register 0x18-0x1F through AR(x & 3), then step it. A middle accumulator word loaded
// with SR_MID_SATURATE set extends into the whole accumulator.
struct Load {
  static constexpr u8 kForm = 0x3F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int target = 0x18 + ((X >> 3) & 7);
    constexpr int a = X & 3;
    const u16 value = i.state.ReadDMEM(i.state.regs.ar[a]);
    if constexpr (target == 0x1E || target == 0x1F) {
      constexpr int n = target - 0x1E;
      if (i.IsSRFlagSet(SR_MID_SATURATE)) {
        return finish(i, w, main, Write<0x10 + n>{static_cast<u16>((value & 0x8000) != 0 ? 0xFFFF : 0x0000)},
                      Write<target>{value}, Write<0x1C + n>{0}, Write<a>{stepped<bit(X, 2)>(i, a)});
      }
    }
    finish(i, w, main, Write<target>{value}, Write<a>{stepped<bit(X, 2)>(i, a)});
  }
};

// ls, sl and their n (bit 2: AR0 by IX0) and m (bit 3: AR3 by IX3) forms: store one middle accumulator word
// through one pointer (AR3 for ls, AR0 for sl: bit 1) and load an AX half through the other.
struct LoadStore {
  static constexpr u8 kForm = 0x3F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int store_pointer = bit(X, 1) ? 0 : 3;
    constexpr int load_pointer = 3 - store_pointer;
    i.state.WriteDMEM(i.state.regs.ar[store_pointer], i.OpReadRegister(0x1E + (X & 1)));
    finish(i, w, main, Write<0x18 + ((X >> 4) & 3)>{i.state.ReadDMEM(i.state.regs.ar[load_pointer])},
           Write<3>{stepped<bit(X, 3)>(i, 3)}, Write<0>{stepped<bit(X, 2)>(i, 0)});
  }
};

// The second of two loads goes through AR3 unless both pointers lie in one area.
u16 second_address(I& i, int a) {
  const u16 first = i.state.regs.ar[a];
  const u16 ar3 = i.state.regs.ar[3];
  return (first >> kAreaShift) == (ar3 >> kAreaShift) ? first : ar3;
}

// ldax and its n (bit 2) and m (bit 3) forms: both halves of AX(bit 4) through AR(bit 5) and AR3.
struct LoadAx {
  static constexpr u8 kForm = 0x3C;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int a = bit(X, 5) ? 1 : 0;
    constexpr int r = bit(X, 4) ? 1 : 0;
    // Hardware registers may change when read, so the two reads keep their order.
    const u16 high = i.state.ReadDMEM(i.state.regs.ar[a]);
    const u16 low = i.state.ReadDMEM(second_address(i, a));
    finish(i, w, main, Write<0x1A + r>{high}, Write<0x18 + r>{low}, Write<a>{stepped<bit(X, 2)>(i, a)},
           Write<3>{stepped<bit(X, 3)>(i, 3)});
  }
};

// ld and its n (bit 2) and m (bit 3) forms: a half of AX0 (bit 5 high) through AR(x & 3) and a half of AX1
// (bit 4 high) through the same pointer or AR3.
struct LoadDual {
  static constexpr u8 kForm = 0x3F;
  template <u8 X>
  static void run(I& i, u16 w, Handler main) {
    constexpr int a = X & 3;
    const u16 first = i.state.ReadDMEM(i.state.regs.ar[a]);
    const u16 second = i.state.ReadDMEM(second_address(i, a));
    finish(i, w, main, Write<bit(X, 5) ? 0x1A : 0x18>{first}, Write<bit(X, 4) ? 0x1B : 0x19>{second},
           Write<a>{stepped<bit(X, 2)>(i, a)}, Write<3>{stepped<bit(X, 3)>(i, 3)});
  }
};

// A family's runner for every selector; selectors that differ only outside its form bits share one.
using Forms = std::array<Extension, 256>;
template <typename Family>
constexpr Forms kForms = []<std::size_t... X>(std::index_sequence<X...>) {
  return Forms{&Family::template run<static_cast<u8>(X & Family::kForm)>...};
}(std::make_index_sequence<256>{});

constexpr std::pair<std::string_view, const Forms*> kExtensionHandlers[] = {
    {"XXX", &kForms<NoExtension>}, {"DR", &kForms<StepPointer>}, {"IR", &kForms<StepPointer>},
    {"NR", &kForms<StepPointer>},  {"MV", &kForms<Move>},        {"S", &kForms<Store>},
    {"SN", &kForms<Store>},        {"L", &kForms<Load>},         {"LN", &kForms<Load>},
    {"LS", &kForms<LoadStore>},    {"SL", &kForms<LoadStore>},   {"LSN", &kForms<LoadStore>},
    {"SLN", &kForms<LoadStore>},   {"LSM", &kForms<LoadStore>},  {"SLM", &kForms<LoadStore>},
    {"LSNM", &kForms<LoadStore>},  {"SLNM", &kForms<LoadStore>}, {"LDAX", &kForms<LoadAx>},
    {"LDAXN", &kForms<LoadAx>},    {"LDAXM", &kForms<LoadAx>},   {"LDAXNM", &kForms<LoadAx>},
    {"LD", &kForms<LoadDual>},     {"LDN", &kForms<LoadDual>},   {"LDM", &kForms<LoadDual>},
    {"LDNM", &kForms<LoadDual>},
};

}  // namespace

Extension NoOperationExtension() { return kForms<NoExtension>[0]; }

Extension ExtensionHandlerFor(const DSPOPCTemplate& opc, u8 selector) {
  for (const auto& [name, forms] : kExtensionHandlers) {
    if (name == opc.mnemonic) return (*forms)[selector];
  }
  return NoOperationExtension();
}

}  // namespace DSP::Interpreter
