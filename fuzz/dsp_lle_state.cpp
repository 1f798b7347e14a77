// Random state blobs loaded into the low-level core and run: stack positions, the program counter,
// hardware registers and accelerator state from outside stay inside the DSP's memories.
#include <cstdint>
#include <vector>

#include "dsp/lle/host.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "dsp/log.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

struct OversizeDma {};

dsp_lle_test::Console& console() {
  static dsp_lle_test::Console* instance = [] {
    Common::SetOutputSink([](std::string_view) {});
    DSP::Host::SetOversizeDmaHandler([] { throw OversizeDma{}; });
    auto* c = new dsp_lle_test::Console;
    if (!c->start(std::vector<u16>{0x0021})) std::abort();
    ferrant_dsp_adapter_write_control(c->adapter, 0);
    return c;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dsp_lle_test::Console& c = console();
  DSP::DSPCore& core = c.adapter->lle->core;
  PointerWrap reader = PointerWrap::reader({data, size});
  core.DoState(reader);
  try {
    for (int i = 0; i < 64; ++i) {
      ferrant_dsp_adapter_write_control(c.adapter, static_cast<u16>(core.dsp.control & ~DSP::CONTROL_HALT));
      ferrant_dsp_adapter_run_cycles(c.adapter, 256);
      core.GetInterpreter().Step();
      core.dsp.ReadIFX(static_cast<u16>(0xFF00 | i * 4));
    }
  } catch (const OversizeDma&) {
  }
  return 0;
}
