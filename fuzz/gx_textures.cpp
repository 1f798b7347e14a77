// Texel data of every GX format at fuzzer-chosen sizes, shorter or longer than the levels need: the upload
// conversions, the palette expansion and the native path's bounded decoders must read only what they are
// given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/orlith/textures/texture_convert.hpp"
#include "renderer/orlith/textures/texture_decode.hpp"

namespace {

constexpr u32 kFormats[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 14, 65, 67, 70, 78};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const u32 format = kFormats[data[0] % std::size(kFormats)];
  const u32 width = data[1] % 70 + 1;
  const u32 height = data[2] % 70 + 1;
  const u32 mips = data[3] % 8 + 1;
  const u32 tlut_format = data[4] % 3;
  const u16 entries = static_cast<u16>(data[5] * 4);
  const std::vector<std::uint8_t> texels(data + 6, data + size);
  const std::span<const u8> input{texels};
  const orlith::gfx::TextureCaps caps{(data[0] & 0x40) != 0, (data[0] & 0x80) != 0};

  (void)orlith::gfx::convert_texture(format, width, height, mips, input, caps);
  if (format >= 8 && format <= 10) {
    const std::size_t half = input.size() / 2;
    (void)orlith::gfx::convert_texture_palette(format, width, height, mips, input.first(half), tlut_format, entries,
                                               input.subspan(half));
    (void)gxnative::gxcore::decode_ci(format, width, height, texels.data(), half, tlut_format, entries,
                                      texels.data() + half, input.size() - half);
  } else {
    (void)gxnative::gxcore::decode_texture(format, width, height, texels.data(), texels.size());
  }
  (void)gxnative::gxcore::decode_tlut(tlut_format, entries, texels.data(), texels.size());
  return 0;
}
