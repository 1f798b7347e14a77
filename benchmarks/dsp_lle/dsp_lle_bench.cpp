// The low-level DSP's speed on a multiply-accumulate filter loop of our own microcode, against the
// console's 121.5 M DSP cycles a second, and the time to build the decode tables that every core start
// needs, against 2 ms.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/lle/core.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "platform/clock.hpp"
#include "report.hpp"
#include "support/dsp_lle_harness.hpp"

namespace {

namespace bench = sablon::bench;
namespace platform = sablon::platform;

constexpr double kConsoleCyclesPerSecond = 121.5e6;

// The filter of the tests, with no end: 255 outputs a block, forever, and nothing to wait for.
const std::string kEndlessFilter = std::string(R"(
        M0
        LRI $WR3, #3
        LRI $IX0, #-3
OUTER:  LRI $AR0, #0
        LRI $AR3, #0x0400
        LRI $AR2, #0x0200
        BLOOPI #255, LAST
)") + std::string(dsp_lle_test::kFilterStep) +
                                   "        JMP OUTER\n";

double table_build_ms(int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const u64 start = platform::thread_cpu_ns();
    DSP::InitInstructionTable();
    best = std::min(best, static_cast<double>(platform::thread_cpu_ns() - start) / 1e6);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  int status = 0;

  // The first core of the process also builds the interpreter's decode table for all 65,536 words.
  const u64 first_start = platform::thread_cpu_ns();
  auto first_core = std::make_unique<DSP::DSPCore>();
  const double first_ms = static_cast<double>(platform::thread_cpu_ns() - first_start) / 1e6;
  first_core.reset();
  bench::report("first DSP core construction with its decode tables (ms, lower is better)",
                fmt::format("{:.3f}", first_ms), "2", 2.0 / first_ms);
  const double table_ms = table_build_ms(brief ? 3 : 50);
  bench::report("instruction table rebuild (ms, lower is better)", fmt::format("{:.3f}", table_ms), "2",
                2.0 / table_ms);
  status |= !brief && (first_ms > 2.0 || table_ms > 2.0);

  const std::vector<u16> rom = dsp_lle_test::assemble(dsp_lle_test::kBootRom);
  const std::vector<u16> microcode = dsp_lle_test::assemble(kEndlessFilter);
  if (rom.size() <= 0x8000 || microcode.empty()) return 1;
  dsp_lle_test::Console console;
  if (!console.start(std::span(rom).subspan(0x8000))) return 1;
  console.put(dsp_lle_test::kMicrocodeAddress, microcode);
  ferrant_dsp_adapter_write_control(console.adapter, 0);
  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kMicrocodeAddress);
  ferrant_dsp_adapter_run_cycles(console.adapter, 1000);

  const s32 slice = 1 << 20;
  const int slices = brief ? 4 : 200;
  double best = 1e300;
  for (int round = 0; round < (brief ? 1 : 5); ++round) {
    const u64 start = platform::thread_cpu_ns();
    for (int i = 0; i < slices; ++i) ferrant_dsp_adapter_run_cycles(console.adapter, slice);
    best = std::min(best, static_cast<double>(platform::thread_cpu_ns() - start));
  }
  const double cycles_per_second = static_cast<double>(slice) * slices / (best / 1e9);
  const double ratio = cycles_per_second / kConsoleCyclesPerSecond;
  bench::report("filter loop, DSP cycles per second (ratio to the console's 121.5 M)",
                fmt::format("{:.1f} M", cycles_per_second / 1e6), "121.5 M", ratio);
  status |= !brief && ratio < 1.0;
  return status;
}
