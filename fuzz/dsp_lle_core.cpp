// Random DSP code, and random DMA settings through it, run on the low-level core: everything stays inside
// the DSP's memories and the host's callbacks. An oversize DMA keeps its deliberate stop, which here ends
// the run instead of the process.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/lle/host.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "dsp/log.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

struct OversizeDma {};

struct Rig {
  dsp_lle_test::Console console;
  std::vector<u8> pristine;

  Rig() {
    Common::SetOutputSink([](std::string_view) {});
    DSP::Host::SetOversizeDmaHandler([] { throw OversizeDma{}; });
    if (!console.start(std::vector<u16>{0x0021})) std::abort();
    ferrant_dsp_adapter_write_control(console.adapter, 0);
    PointerWrap measure = PointerWrap::measurer();
    core().DoState(measure);
    pristine.resize(measure.position());
    PointerWrap writer = PointerWrap::writer(pristine);
    core().DoState(writer);
  }
  DSP::DSPCore& core() { return console.adapter->lle->core; }
  void reset() {
    PointerWrap reader = PointerWrap::reader(pristine);
    core().DoState(reader);
  }
};

Rig& rig() {
  static Rig instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& r = rig();
  r.reset();
  DSP::SDSP& dsp = r.core().dsp;
  dsp.UnprotectInstructionMemory();
  for (std::size_t i = 0; i + 1 < size && i / 2 < DSP::kMemoryWords; i += 2) {
    dsp.iram[i / 2] = static_cast<u16>(data[i] << 8 | data[i + 1]);
  }
  dsp.ProtectInstructionMemory();
  dsp.analyzer.Analyze(dsp);
  dsp.pc = 0;
  try {
    ferrant_dsp_adapter_run_cycles(r.console.adapter, 4096);
  } catch (const OversizeDma&) {
  }
  return 0;
}
