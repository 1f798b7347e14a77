// Any snapshot payload restored into any running microcode: a refused one must leave the DSP exactly as
// it was, an accepted one must keep working and survive its own round trip.
#include <cstdlib>
#include <cstring>

#include "dsp_selectors.hpp"
#include "support/dsp_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size < 2) return 0;
  Common::SetOutputSink([](std::string_view) {});
  const auto& selector = dsp_fuzz::kSelectors[data[0] % dsp_fuzz::kSelectors.size()];
  dsp_test::DspHost host{selector.wii};
  if (host.engine == nullptr || !host.boot(selector.crc)) std::abort();

  // The header is made valid so that the payload itself is what gets tested.
  std::vector<u8> block(8 + size - 1);
  const u64 header = u64{static_cast<u32>(size - 1)} | (u64{data[1]} << 32);
  std::memcpy(block.data(), &header, 8);
  std::memcpy(block.data() + 8, data + 1, size - 1);

  const auto before = host.snapshot();
  if (gcn_dsp_engine_restore(host.engine, block.data(), static_cast<u32>(block.size())) == 0) {
    if (host.failed() || host.snapshot() != before) std::abort();
    return 0;
  }
  // Whatever was loaded keeps answering: a few mails and runs, then a round trip.
  for (const u32 mail : {0xBABE0010u, 0x00010000u, 0xCDD10003u, 0x80000000u, 0u}) {
    host.mail(mail);
    gcn_dsp_engine_run(host.engine, 10);
    host.read_mail();
  }
  if (host.failed()) return 0;
  const auto after = host.snapshot();
  if (after.empty() || gcn_dsp_engine_restore(host.engine, after.data(), static_cast<u32>(after.size())) != 1 ||
      host.snapshot() != after) {
    std::abort();
  }
  return 0;
}
