// Readers of the image files that replace game textures (PNG through libpng, DDS as stored), a writer of
// uncompressed RGBA DDS files, and the file routines under them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx::png {

std::optional<ConvertedTexture> load_png_file(const std::filesystem::path& path);
// The same decoding of a PNG already in memory.
std::optional<ConvertedTexture> load_png_bytes(std::span<const std::uint8_t> bytes);

}  // namespace orlith::gfx::png

namespace orlith::gfx::dds {

inline constexpr std::size_t kHeaderBytes = 128;
inline constexpr std::size_t kExtendedHeaderBytes = 148;

// The 124 bytes after the magic, with the magic in front, in file order.
struct DDSHeader {
  std::uint32_t magic;
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t height;
  std::uint32_t width;
  std::uint32_t pitchOrLinearSize;
  std::uint32_t depth;
  std::uint32_t mipMapCount;
  std::uint32_t reserved1[11];
  std::uint32_t pixelFormatSize;
  std::uint32_t pixelFormatFlags;
  std::uint32_t fourCC;
  std::uint32_t rgbBitCount;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask;
  std::uint32_t caps;
  std::uint32_t caps2;
  std::uint32_t caps3;
  std::uint32_t caps4;
  std::uint32_t reserved2;
};
static_assert(sizeof(DDSHeader) == kHeaderBytes);

struct DDSLayout {
  wgpu::TextureFormat format;
  std::uint64_t dataOffset;
};

std::optional<ConvertedTexture> load_dds_file(const std::filesystem::path& path);
std::optional<ConvertedTexture> parse_dds_bytes(ArrayRef<std::uint8_t> bytes);
bool validate_dds_header(const DDSHeader& header);
std::uint32_t max_mip_count(std::uint32_t width, std::uint32_t height);
std::optional<std::uint32_t> resolve_mip_count(const DDSHeader& header);
std::optional<wgpu::TextureFormat> resolve_dx10_format(std::uint32_t dxgiFormat);
std::optional<DDSLayout> resolve_dds_layout(ArrayRef<std::uint8_t> bytes, const DDSHeader& header);
ByteBuffer encode_rgba8_dds(std::uint32_t width, std::uint32_t height, ArrayRef<std::uint8_t> texels);
bool write_rgba8_dds(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                     ArrayRef<std::uint8_t> texels);
std::optional<ByteBuffer> read_binary_file(const std::filesystem::path& path);
// True only when every byte reached the file and it closed without error.
bool write_binary_file(const std::filesystem::path& path, ArrayRef<std::uint8_t> bytes);
bool ensure_directory(const std::filesystem::path& path);

}  // namespace orlith::gfx::dds
