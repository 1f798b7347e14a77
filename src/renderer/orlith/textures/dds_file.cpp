/*
 * Reads DDS images into textures and writes uncompressed RGBA8 ones, with the file helpers both
 * directions use. Loading reads the whole file, checks the header, derives the texel format and
 * data offset, settles the number of mip levels and copies out exactly the bytes those call for; a
 * failed step gives an empty result instead of a partial texture. Writing builds the complete file
 * in memory before it touches the disk.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/texture_format.hpp"

namespace orlith::gfx::dds {

namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kFlagsWritten = 0x100F;  // caps, height, width, pitch, pixel format
constexpr std::uint32_t kPixelFourCC = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
// The RGB flag 0x40 together with the flag 0x1 for alpha.
constexpr std::uint32_t kPixelRgbWithAlpha = 0x41;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kResourceTexture2D = 3;

// The first character lands in the lowest byte, as in a little-endian word read from the file:
// "DX10" gives 0x30315844.
constexpr std::uint32_t fourcc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
         static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

struct FourCCFormat {
  std::uint32_t code;
  wgpu::TextureFormat format;
};
// "DX10" is absent because it names no format; it announces an extended header, which
// resolve_dds_layout reads.
constexpr FourCCFormat kFourCCFormats[] = {
    {fourcc("DXT1"), wgpu::TextureFormat::BC1RGBAUnorm},
    {fourcc("DXT5"), wgpu::TextureFormat::BC3RGBAUnorm},
    {fourcc("ATI2"), wgpu::TextureFormat::BC5RGUnorm},
};

struct DxgiFormat {
  std::uint32_t dxgi;
  wgpu::TextureFormat format;
};
// The first number is the DXGI_FORMAT value stored in the extended header. RGBA8, BGRA8 and the BC
// formats appear only in their linear form, so 29, the sRGB variant of 28, is refused; the ASTC
// sizes have both.
constexpr DxgiFormat kDxgiFormats[] = {
    {28, wgpu::TextureFormat::RGBA8Unorm},      {71, wgpu::TextureFormat::BC1RGBAUnorm},
    {77, wgpu::TextureFormat::BC3RGBAUnorm},    {83, wgpu::TextureFormat::BC5RGUnorm},
    {87, wgpu::TextureFormat::BGRA8Unorm},      {98, wgpu::TextureFormat::BC7RGBAUnorm},
    {134, wgpu::TextureFormat::ASTC4x4Unorm},   {135, wgpu::TextureFormat::ASTC4x4UnormSrgb},
    {138, wgpu::TextureFormat::ASTC5x4Unorm},   {139, wgpu::TextureFormat::ASTC5x4UnormSrgb},
    {142, wgpu::TextureFormat::ASTC5x5Unorm},   {143, wgpu::TextureFormat::ASTC5x5UnormSrgb},
    {146, wgpu::TextureFormat::ASTC6x5Unorm},   {147, wgpu::TextureFormat::ASTC6x5UnormSrgb},
    {150, wgpu::TextureFormat::ASTC6x6Unorm},   {151, wgpu::TextureFormat::ASTC6x6UnormSrgb},
    {154, wgpu::TextureFormat::ASTC8x5Unorm},   {155, wgpu::TextureFormat::ASTC8x5UnormSrgb},
    {158, wgpu::TextureFormat::ASTC8x6Unorm},   {159, wgpu::TextureFormat::ASTC8x6UnormSrgb},
    {162, wgpu::TextureFormat::ASTC8x8Unorm},   {163, wgpu::TextureFormat::ASTC8x8UnormSrgb},
    {166, wgpu::TextureFormat::ASTC10x5Unorm},  {167, wgpu::TextureFormat::ASTC10x5UnormSrgb},
    {170, wgpu::TextureFormat::ASTC10x6Unorm},  {171, wgpu::TextureFormat::ASTC10x6UnormSrgb},
    {174, wgpu::TextureFormat::ASTC10x8Unorm},  {175, wgpu::TextureFormat::ASTC10x8UnormSrgb},
    {178, wgpu::TextureFormat::ASTC10x10Unorm}, {179, wgpu::TextureFormat::ASTC10x10UnormSrgb},
    {182, wgpu::TextureFormat::ASTC12x10Unorm}, {183, wgpu::TextureFormat::ASTC12x10UnormSrgb},
    {186, wgpu::TextureFormat::ASTC12x12Unorm}, {187, wgpu::TextureFormat::ASTC12x12UnormSrgb},
};

// Copied bytewise because the offset may be unaligned for a 32-bit read. The caller must have
// checked that four bytes exist there.
std::uint32_t word_at(ArrayRef<std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data + offset, sizeof value);
  return value;
}

// A failed allocation gives a buffer of size 0 with null data, which callers test before writing.
ByteBuffer zeroed_buffer(std::size_t size) {
  auto* memory = static_cast<std::uint8_t*>(std::calloc(size, 1));
  ByteBuffer buffer{memory, memory != nullptr ? size : 0, true};
  if (memory != nullptr) buffer.extend(size);
  return buffer;
}

}  // namespace

// Cube maps and volumes are refused because the rest of the code measures and copies a single 2D
// image with its mip levels.
bool validate_dds_header(const DDSHeader& header) {
  return header.magic == kMagic && header.size == kHeaderSize && header.pixelFormatSize == kPixelFormatSize &&
         header.width != 0 && header.height != 0 && (header.caps2 & (kCaps2CubeMap | kCaps2Volume)) == 0;
}

// Counts levels down to 1 by 1, halving with rounding down and holding each side at 1: 256 by 64
// has 9 levels, and 5 by 3 goes to 2 by 1 and then 1 by 1, so 3.
std::uint32_t max_mip_count(std::uint32_t width, std::uint32_t height) {
  std::uint32_t count = 1;
  while (width > 1 || height > 1) {
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
    ++count;
  }
  return count;
}

std::optional<std::uint32_t> resolve_mip_count(const DDSHeader& header) {
  // Many single-level files store 0 here, so 0 and 1 both mean one level whatever the flags say.
  if (header.mipMapCount <= 1) return 1;
  const bool flagged =
      (header.flags & kFlagMipCount) != 0 && (header.caps & kCapsMipMap) != 0 && (header.caps & kCapsComplex) != 0;
  // A larger count must be backed by all three flags and fit the image: 256 by 256 may declare up
  // to 9 levels, and 10 is refused. Fewer than the full chain is accepted.
  if (!flagged || (header.width <= 1 && header.height <= 1) ||
      header.mipMapCount > max_mip_count(header.width, header.height)) {
    return std::nullopt;
  }
  return header.mipMapCount;
}

std::optional<wgpu::TextureFormat> resolve_dx10_format(std::uint32_t dxgiFormat) {
  for (const DxgiFormat& row : kDxgiFormats) {
    if (row.dxgi == dxgiFormat) return row.format;
  }
  return std::nullopt;
}

std::optional<DDSLayout> resolve_dds_layout(ArrayRef<std::uint8_t> bytes, const DDSHeader& header) {
  if ((header.pixelFormatFlags & kPixelFourCC) != 0) {
    for (const FourCCFormat& row : kFourCCFormats) {
      if (row.code == header.fourCC) return DDSLayout{row.format, kHeaderBytes};
    }
    // The size test has to precede the reads below, which go past the basic header.
    if (header.fourCC != fourcc("DX10") || bytes.size < kExtendedHeaderBytes) return std::nullopt;
    const std::uint32_t dxgi = word_at(bytes, kHeaderBytes);
    const std::uint32_t dimension = word_at(bytes, kHeaderBytes + 4);
    const std::uint32_t array_size = word_at(bytes, kHeaderBytes + 12);
    if (dimension != kResourceTexture2D || array_size != 1) return std::nullopt;
    const auto format = resolve_dx10_format(dxgi);
    if (!format) return std::nullopt;
    return DDSLayout{*format, kExtendedHeaderBytes};
  }
  // Without a FourCC the masks decide. A red mask of 0xFF puts red in the first byte of a texel,
  // hence RGBA; a red mask of 0xFF0000 puts blue there, hence BGRA. Other masks, including one
  // without alpha, are refused.
  if ((header.pixelFormatFlags & kPixelRgb) == 0 || header.rgbBitCount != 32) return std::nullopt;
  if (header.redMask == 0xFF && header.greenMask == 0xFF00 && header.blueMask == 0xFF0000 &&
      header.alphaMask == 0xFF000000) {
    return DDSLayout{wgpu::TextureFormat::RGBA8Unorm, kHeaderBytes};
  }
  if (header.redMask == 0xFF0000 && header.greenMask == 0xFF00 && header.blueMask == 0xFF &&
      header.alphaMask == 0xFF000000) {
    return DDSLayout{wgpu::TextureFormat::BGRA8Unorm, kHeaderBytes};
  }
  return std::nullopt;
}

std::optional<ConvertedTexture> parse_dds_bytes(ArrayRef<std::uint8_t> bytes) {
  if (bytes.data == nullptr || bytes.size < kHeaderBytes) return std::nullopt;
  DDSHeader header;
  std::memcpy(&header, bytes.data, sizeof header);
  if (!validate_dds_header(header)) return std::nullopt;
  const auto layout = resolve_dds_layout(bytes, header);
  if (!layout) return std::nullopt;
  const auto mips = resolve_mip_count(header);
  if (!mips) return std::nullopt;
  // The size saturates rather than wraps, and is compared without adding to the offset.
  const std::uint64_t size = calc_texture_size(layout->format, header.width, header.height, *mips);
  // The offset is tested before the subtraction, which could otherwise wrap. Extra bytes after the
  // last level are ignored: a 4 by 4 RGBA8 image with one level needs 64 bytes after the header,
  // and a longer file still loads.
  if (size == 0 || layout->dataOffset > bytes.size || size > bytes.size - layout->dataOffset) return std::nullopt;
  ConvertedTexture texture;
  texture.format = layout->format;
  texture.width = header.width;
  texture.height = header.height;
  texture.mips = *mips;
  // The texture gets its own copy of the texels, so the caller may release the file bytes
  // afterwards, as load_dds_file does on return.
  texture.data = zeroed_buffer(static_cast<std::size_t>(size));
  if (texture.data.data() == nullptr) return std::nullopt;
  std::memcpy(texture.data.data(), bytes.data + layout->dataOffset, static_cast<std::size_t>(size));
  texture.hasArbitraryMips = false;
  return texture;
}

std::optional<ConvertedTexture> load_dds_file(const std::filesystem::path& path) {
  const std::optional<ByteBuffer> file = read_binary_file(path);
  if (!file) return std::nullopt;
  return parse_dds_bytes({file->data(), file->size()});
}

// Expects width * height * 4 bytes in R, G, B, A order; the file's length follows from
// texels.size, not from the dimensions. parse_dds_bytes reads the result back as RGBA8Unorm with
// one level. An empty buffer means the allocation failed.
ByteBuffer encode_rgba8_dds(std::uint32_t width, std::uint32_t height, ArrayRef<std::uint8_t> texels) {
  ByteBuffer file = zeroed_buffer(kHeaderBytes + texels.size);
  if (file.data() == nullptr) return file;
  DDSHeader header{};
  header.magic = kMagic;
  header.size = kHeaderSize;
  header.flags = kFlagsWritten;
  header.height = height;
  header.width = width;
  header.pitchOrLinearSize = width * 4;
  header.mipMapCount = 1;
  header.pixelFormatSize = kPixelFormatSize;
  header.pixelFormatFlags = kPixelRgbWithAlpha;
  header.rgbBitCount = 32;
  header.redMask = 0xFF;
  header.greenMask = 0xFF00;
  header.blueMask = 0xFF0000;
  header.alphaMask = 0xFF000000;
  header.caps = kCapsTexture;
  std::memcpy(file.data(), &header, sizeof header);
  // memcpy must not be given a null pointer even for zero bytes, so empty input skips the copy.
  if (texels.size != 0) std::memcpy(file.data() + kHeaderBytes, texels.data, texels.size);
  return file;
}

bool write_rgba8_dds(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                     ArrayRef<std::uint8_t> texels) {
  const ByteBuffer file = encode_rgba8_dds(width, height, texels);
  // The size comparison catches a failed allocation in encode_rgba8_dds, so no empty file is
  // written in that case.
  return file.size() == kHeaderBytes + texels.size && write_binary_file(path, {file.data(), file.size()});
}

std::optional<ByteBuffer> read_binary_file(const std::filesystem::path& path) {
  // Opening at the end makes tellg return the file's size; the position must go back to 0 before
  // reading.
  std::ifstream file{path, std::ios::binary | std::ios::ate};
  if (!file) return std::nullopt;
  const std::streamoff size = file.tellg();
  // An empty file and a failed tellg, which returns -1, both count as unreadable.
  if (size <= 0) return std::nullopt;
  ByteBuffer buffer = zeroed_buffer(static_cast<std::size_t>(size));
  if (buffer.data() == nullptr) return std::nullopt;
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(buffer.data()), size)) return std::nullopt;
  return buffer;
}

bool write_binary_file(const std::filesystem::path& path, ArrayRef<std::uint8_t> bytes) {
  std::error_code error;
  // A bare file name has no parent folder to create. Folders that already exist are no error.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  std::ofstream file{path, std::ios::binary | std::ios::trunc};
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data), static_cast<std::streamsize>(bytes.size));
  // A full disk shows only when the buffered bytes are flushed: answer after a checked close.
  file.close();
  return !file.fail();
}

// Also true when the folder is already there, since create_directories reports an error only on
// failure.
bool ensure_directory(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

}  // namespace orlith::gfx::dds
