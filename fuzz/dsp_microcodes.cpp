// Any mail sequence, control writes and guest memory for any recognised microcode: the engine must not
// crash, hang or touch memory outside its buffers, and any state it reaches must survive a snapshot
// round trip unchanged.
#include <cstdlib>
#include <cstring>

#include "base/big_endian.hpp"
#include "dsp_selectors.hpp"
#include "support/dsp_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size < 3) return 0;
  Common::SetOutputSink([](std::string_view) {});
  const auto& selector = dsp_fuzz::kSelectors[data[0] % dsp_fuzz::kSelectors.size()];
  static const std::vector<u8> coefficients = [] {
    std::vector<u8> image(4096);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 37);
    return image;
  }();
  const bool with_coefficients = data[1] & 1;
  dsp_test::DspHost host{selector.wii, with_coefficients ? &coefficients : nullptr};
  if (host.engine == nullptr) std::abort();

  // Guest memory image: mirrored where the microcodes' addresses usually point.
  const std::size_t image = std::min<std::size_t>(sablon::load_be16(data + 1) & 0x0FFF, size - 3);
  const u8* bytes = data + 3;
  for (u8* target : {host.mem1.get(), host.mem1.get() + 0x10000, host.aram.get(), host.mem2.get()}) {
    std::memcpy(target, bytes, image);
  }
  if (!host.boot(selector.crc)) std::abort();

  sablon::BigEndianReader ops{{bytes + image, size - 3 - image}};
  for (int count = 0; count < 2048 && ops.remaining() > 0; ++count) {
    switch (ops.u8() % 5) {
      case 0: host.mail(ops.u32()); break;
      case 1: gcn_dsp_engine_write_control(host.engine, ops.u16()); break;
      case 2: gcn_dsp_engine_run(host.engine, ops.u32()); break;
      case 3: host.read_mail(); break;
      default: host.time += ops.u16(); break;
    }
  }
  if (host.failed()) return 0;
  const auto first = host.snapshot();
  if (first.empty()) std::abort();
  if (gcn_dsp_engine_restore(host.engine, first.data(), static_cast<u32>(first.size())) != 1) std::abort();
  if (host.snapshot() != first) std::abort();
  return 0;
}
