// Any patch, applied to any source, is refused with nothing left in the output or gives an image
// within the engines' bound. The first byte picks the source's share of the input and whether the
// three checksums of a BPS patch are made to agree, so that its actions are reached, not only its CRCs.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "launcher/formats/rom_patch.hpp"

namespace {

void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const std::size_t split = input.size() * (control & 0x7F) / 128;
  const auto source = input.first(split);
  std::vector<std::uint8_t> patch(input.begin() + static_cast<std::ptrdiff_t>(split), input.end());
  if ((control & 0x80) != 0 && patch.size() >= 19) {
    std::uint8_t* footer = patch.data() + patch.size() - 12;
    put_le32(footer, static_cast<std::uint32_t>(crc32(0, source.data(), static_cast<uInt>(source.size()))));
    put_le32(footer + 8, static_cast<std::uint32_t>(crc32(0, patch.data(), static_cast<uInt>(patch.size() - 4))));
  }
  for (auto apply : {ips_apply, bps_apply, rom_patch_apply}) {
    std::vector<std::uint8_t> out = {1, 2, 3};
    if (!apply(source, patch, out)) {
      if (!out.empty()) __builtin_trap();
    } else if (out.size() > (std::size_t{1} << 30) + source.size()) {
      __builtin_trap();
    }
  }
  return 0;
}
