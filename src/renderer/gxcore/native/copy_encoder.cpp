/*
 * Converts an RGBA8 image into the tiled texel layout of a copy format, scaling it to the
 * requested size on the way. encode_native_copy looks up the format, checks the sizes, then walks
 * the tiles row by row and packs the texels of one tile after another. An unknown format, a zero
 * dimension, too little source data or too many tiles gives an empty vector.
 */
#include <cstring>

#include "renderer/gxcore/native/native_path.hpp"

namespace morvik {

namespace {

enum class Texel : std::uint8_t { I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8 };

struct CopyFormat {
  std::uint32_t id;
  Texel texel;
};

// Copy formats by id; several ids share one texel encoding because the copy conversion pass has already put
// each format's channels where the encoder reads them.
constexpr CopyFormat kCopyFormats[] = {
    {0, Texel::I4},   {32, Texel::I4},    {48, Texel::I4},    {1, Texel::I8},    {17, Texel::I8},    {39, Texel::I8},
    {40, Texel::I8},  {41, Texel::I8},    {42, Texel::I8},    {57, Texel::I8},   {58, Texel::I8},    {2, Texel::IA4},
    {34, Texel::IA4}, {3, Texel::IA8},    {19, Texel::IA8},   {35, Texel::IA8},  {43, Texel::IA8},   {44, Texel::IA8},
    {60, Texel::IA8}, {4, Texel::RGB565}, {5, Texel::RGB5A3}, {6, Texel::RGBA8}, {22, Texel::RGBA8},
};

struct Block {
  std::uint32_t width, height, bytes;
};

// An 8x8 tile at 4 bits, 8x4 at 8 bits and 4x4 at 16 bits all fill 32 bytes; RGBA8 needs 32 bits
// per texel, hence 64.
constexpr Block block_of(Texel t) {
  switch (t) {
    case Texel::I4: return {8, 8, 32};
    case Texel::I8:
    case Texel::IA4: return {8, 4, 32};
    case Texel::RGBA8: return {4, 4, 64};
    default: return {4, 4, 32};
  }
}

constexpr std::uint64_t kMaxSmallBlocks = 1048576;  // 32-byte blocks: 32 MiB
constexpr std::uint64_t kMaxLargeBlocks = 524288;   // 64-byte blocks: 32 MiB

// High byte first, whatever the byte order of the host.
void put_u16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v);
}

// Bit 15 selects the layout: set, it means opaque with 5 bits per colour; clear, 3 bits of alpha
// and 4 per colour. 224 is the first alpha whose top three bits are all ones, so the alpha field
// of the second form runs from 0 to 6.
std::uint16_t rgb5a3(const std::uint8_t* p) {
  const unsigned r = p[0], g = p[1], b = p[2], a = p[3];
  if (a >= 224) return static_cast<std::uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  return static_cast<std::uint16_t>((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

}  // namespace

std::vector<std::uint8_t> encode_native_copy(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba, std::uint32_t source_width,
                                             std::uint32_t source_height) {
  const CopyFormat* found = nullptr;
  for (const CopyFormat& f : kCopyFormats) {
    if (f.id == format) found = &f;
  }
  if (found == nullptr || width == 0 || height == 0 || source_width == 0 || source_height == 0) return {};
  if (rgba.size() / 4 < static_cast<std::uint64_t>(source_width) * source_height) return {};
  const Block block = block_of(found->texel);
  // A partial tile counts as a whole one: an I8 copy 10 texels wide takes (10 + 7) / 8 = 2 tiles.
  const std::uint64_t blocks_x = (width + block.width - 1) / block.width;
  const std::uint64_t blocks_y = (height + block.height - 1) / block.height;
  const std::uint64_t blocks = blocks_x * blocks_y;
  if (blocks > (block.bytes == 64 ? kMaxLargeBlocks : kMaxSmallBlocks)) return {};
  std::vector<std::uint8_t> out(blocks * block.bytes, 0);

  const auto source = [&](std::uint64_t x, std::uint64_t y) {
    // Texels beyond the image repeat its last column or row, which fills the partial tiles.
    const std::uint64_t cx = x < width ? x : width - 1;
    const std::uint64_t cy = y < height ? y : height - 1;
    // Takes the source texel under the centre of the output texel: from 8 wide to 4, cx 1 reads 8
    // * 3 / 8 = 3. As cx is below width, sx stays below source_width.
    const std::uint64_t sx = source_width * (2 * cx + 1) / (2ull * width);
    const std::uint64_t sy = source_height * (2 * cy + 1) / (2ull * height);
    return rgba.data() + (sy * source_width + sx) * 4;
  };
  for (std::uint64_t by = 0; by < blocks_y; ++by) {
    for (std::uint64_t bx = 0; bx < blocks_x; ++bx) {
      std::uint8_t* dst = out.data() + (by * blocks_x + bx) * block.bytes;
      for (std::uint32_t ty = 0; ty < block.height; ++ty) {
        for (std::uint32_t tx = 0; tx < block.width; ++tx) {
          const std::uint8_t* p = source(bx * block.width + tx, by * block.height + ty);
          const std::uint32_t i = ty * block.width + tx;
          switch (found->texel) {
            // Two texels share a byte, the even one in the high half; the OR relies on the
            // zero-filled buffer.
            case Texel::I4: dst[i / 2] |= static_cast<std::uint8_t>((i % 2 == 0) ? (p[0] >> 4) << 4 : p[0] >> 4); break;
            case Texel::I8: dst[i] = p[0]; break;
            case Texel::IA4: dst[i] = static_cast<std::uint8_t>((p[3] & 0xF0) | (p[0] >> 4)); break;
            case Texel::IA8:
              dst[2 * i] = p[3];
              dst[2 * i + 1] = p[0];
              break;
            case Texel::RGB565:
              put_u16(dst + 2 * i, static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3)));
              break;
            case Texel::RGB5A3: put_u16(dst + 2 * i, rgb5a3(p)); break;
            // The tile is split into 32 bytes of alpha and red pairs, then 32 of green and blue.
            // Texel 3 lands in bytes 6, 7, 38 and 39.
            case Texel::RGBA8:
              dst[2 * i] = p[3];
              dst[2 * i + 1] = p[0];
              dst[32 + 2 * i] = p[1];
              dst[32 + 2 * i + 1] = p[2];
              break;
          }
        }
      }
    }
  }
  return out;
}

}  // namespace morvik
