/*
 * Builds small PNG and DDS files in memory, hands them to the texture loaders and checks the
 * decoded texels, or that a bad file yields nothing. encode_png makes its input with libpng
 * itself, while make_dds fills a header field by field so that a single field can be wrong. The
 * fixture quiets the shared orlith::g_config and names a scratch folder for the tests that touch
 * the disk. The last test uses neither and checks the size arithmetic directly.
 */
#include "renderer/orlith/textures/image_files.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/texture_format.hpp"

namespace {

namespace fs = std::filesystem;
namespace dds = orlith::gfx::dds;
using orlith::gfx::png::load_png_bytes;

// Writes a PNG with libpng's encoder: rows of the given colour type and bit depth.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, int color_type, int depth,
                                     const std::vector<std::uint8_t>& rows, const std::vector<png_color>& palette = {},
                                     const std::vector<std::uint8_t>& trns = {}, int interlace = PNG_INTERLACE_NONE) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The write callback gets the address of out through png_get_io_ptr, so out has to stay in place
  // until png_write_end has run.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* sink = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, color_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes the chunks that
  // precede the image data. The transparency list may be shorter than the palette.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  png_write_info(png, info);
  // The stride comes from the data, not from the colour type: 81 bytes over 9 rows give 9 per row,
  // and one 16-bit RGB texel gives 6. So rows must hold exactly height rows without padding, and
  // height must not be 0.
  const std::size_t stride = rows.size() / height;
  std::vector<png_bytep> pointers;
  for (std::uint32_t y = 0; y < height; ++y) pointers.push_back(const_cast<png_bytep>(rows.data() + y * stride));
  png_write_image(png, pointers.data());  // every pass of an interlaced image
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Copies the texels into a vector so that a failed comparison prints them. Pointers do not convert
// to bytes, so the braces pick the iterator-pair constructor and not a two-element list.
std::vector<std::uint8_t> pixels_of(const orlith::gfx::ConvertedTexture& texture) {
  return {texture.data.data(), texture.data.data() + texture.data.size()};
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orlith::g_config;
    // Level 5 lies above every message level, fatal included, so the refusals provoked here print
    // nothing.
    orlith::g_config.logLevel = static_cast<OrlithLogLevel>(5);
    // Only a name is formed here, from the clock so that runs do not share it. The folder does not
    // exist until a test or the DDS writer creates it.
    folder_ = fs::temp_directory_path() /
              ("orlith-images-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    orlith::g_config = saved_;
    // remove_all reports no error for a folder that was never created, so tests that stay in
    // memory need no special case.
    fs::remove_all(folder_);
  }
  OrlithStartConfig saved_{};
  fs::path folder_;
};

TEST_F(ImageFiles, PngOfAnyLayoutBecomesEightBitRgba) {
  // 16-bit RGB: high bytes kept, alpha 255.
  const auto rgb16 = load_png_bytes(encode_png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
  ASSERT_TRUE(rgb16);
  EXPECT_EQ(rgb16->format, wgpu::TextureFormat::RGBA8Unorm);
  EXPECT_EQ(pixels_of(*rgb16), (std::vector<std::uint8_t>{0x12, 0x56, 0x9A, 0xFF}));
  // Grey with alpha: grey copied to red, green and blue.
  const auto grey = load_png_bytes(encode_png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40}));
  ASSERT_TRUE(grey);
  EXPECT_EQ(pixels_of(*grey), (std::vector<std::uint8_t>{10, 10, 10, 20, 30, 30, 30, 40}));
  // A palette with a transparency chunk gives alpha from that chunk.
  const auto paletted = load_png_bytes(
      encode_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {png_color{1, 2, 3}, png_color{4, 5, 6}}, {7}));
  ASSERT_TRUE(paletted);
  // The transparency chunk has one entry, 7, for palette index 0. Index 1 has none and so is
  // opaque, 255.
  EXPECT_EQ(pixels_of(*paletted), (std::vector<std::uint8_t>{1, 2, 3, 7, 4, 5, 6, 255}));
  // An interlaced image comes out in row order like any other.
  std::vector<std::uint8_t> ramp(81);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
  // At 9 x 9 the image reaches past one 8 x 8 Adam7 tile, and since the ramp gives each texel its
  // own value, a texel put in the wrong place shows up.
  const auto interlaced = load_png_bytes(encode_png(9, 9, PNG_COLOR_TYPE_GRAY, 8, ramp, {}, {}, PNG_INTERLACE_ADAM7));
  ASSERT_TRUE(interlaced);
  std::vector<std::uint8_t> expected;
  for (const std::uint8_t g : ramp) expected.insert(expected.end(), {g, g, g, 255});
  EXPECT_EQ(pixels_of(*interlaced), expected);
}

TEST_F(ImageFiles, PngCutShortOrMissingIsAbsent) {
  std::vector<std::uint8_t> file = encode_png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(48, 9));
  // Half the file lacks at least the closing chunk. The same bytes are tried from memory and from
  // disk, and a partly decoded image would fail both checks.
  file.resize(file.size() / 2);
  EXPECT_FALSE(load_png_bytes(file));
  EXPECT_FALSE(orlith::gfx::png::load_png_file(folder_ / "missing.png"));
  fs::create_directories(folder_);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the loader opens the file.
  std::ofstream{folder_ / "cut.png", std::ios::binary}.write(reinterpret_cast<const char*>(file.data()),
                                                             static_cast<std::streamsize>(file.size()));
  EXPECT_FALSE(orlith::gfx::png::load_png_file(folder_ / "cut.png"));
}

// Describes a DDS file by its header fields; the defaults make a valid 4 x 4 DXT1 texture with one
// level, which is a single 8-byte block. The cases below name just the fields they change, and
// designated initializers must follow declaration order, so reordering these members breaks them.
struct DdsSpec {
  std::uint32_t width = 4, height = 4, mips = 1, flags = 0x1007, caps = 0x1000, caps2 = 0;
  std::uint32_t pixelFlags = 0x4;
  // Four bytes are copied from here, so the text needs at least that many: "\0\0\0" is three zeros
  // plus the terminator.
  const char* fourcc = "DXT1";
  std::uint32_t bits = 32, red = 0xFF, green = 0xFF00, blue = 0xFF0000, alpha = 0xFF000000;
  // Words of the extra DX10 header, placed right after the main one; left empty, the file has no
  // such header.
  std::vector<std::uint32_t> extended;
  // Number of payload bytes after the headers, chosen freely so that a file can be too short for
  // its dimensions.
  std::size_t data = 8;
};

std::vector<std::uint8_t> make_dds(const DdsSpec& s) {
  dds::DDSHeader h{};
  h.magic = 0x20534444;
  // The size leaves out the 4-byte magic: 128 - 4 = 124.
  h.size = 124;
  h.flags = s.flags;
  h.height = s.height;
  h.width = s.width;
  h.mipMapCount = s.mips;
  h.pixelFormatSize = 32;
  h.pixelFormatFlags = s.pixelFlags;
  std::memcpy(&h.fourCC, s.fourcc, 4);
  h.rgbBitCount = s.bits;
  h.redMask = s.red;
  h.greenMask = s.green;
  h.blueMask = s.blue;
  h.alphaMask = s.alpha;
  h.caps = s.caps;
  h.caps2 = s.caps2;
  // The whole file starts as 0x5A and the headers are copied over its front, so the payload keeps
  // that filler. A DX10 file with 64 data bytes is 128 + 20 + 64 = 212 bytes long.
  std::vector<std::uint8_t> file(sizeof h + s.extended.size() * 4 + s.data, 0x5A);
  std::memcpy(file.data(), &h, sizeof h);
  if (!s.extended.empty()) std::memcpy(file.data() + sizeof h, s.extended.data(), s.extended.size() * 4);
  return file;
}

bool parses(const DdsSpec& spec) {
  const auto file = make_dds(spec);
  return dds::parse_dds_bytes({file.data(), file.size()}).has_value();
}

TEST_F(ImageFiles, DdsHeadersAreCheckedBeforeTheirLevelsAreTaken) {
  EXPECT_TRUE(parses({}));
  const auto bc1 = make_dds({});
  const auto texture = dds::parse_dds_bytes({bc1.data(), bc1.size()});
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->format, wgpu::TextureFormat::BC1RGBAUnorm);
  EXPECT_EQ(texture->data.size(), 8u);
  struct Case {
    const char* what;
    DdsSpec spec;
    bool accepted;
  };
  // Refused cases mostly carry enough data, so that the named fault alone decides. In BC1, 256 x
  // 64 has 9 levels down to 1 x 1 that take 10952 bytes; a tenth would add 8 and still fit in
  // 11000, so it is the count that is refused. The accepted case also shows that spare bytes at
  // the end are allowed. The DX10 file cut at 147 bytes is 128 + 16 + 3, one short of the full
  // 20-byte second header.
  const Case cases[] = {
      {"count 2 without the count flag", {.mips = 2, .caps = 0x401008, .data = 16}, false},
      {"count 2 without both caps bits", {.mips = 2, .flags = 0x21007, .caps = 0x1008, .data = 16}, false},
      {"count 2 fully flagged", {.mips = 2, .flags = 0x21007, .caps = 0x401008, .data = 16}, true},
      {"1 x 1 with a count of 2",
       {.width = 1, .height = 1, .mips = 2, .flags = 0x21007, .caps = 0x401008, .data = 16},
       false},
      {"256 x 64 with 9 levels",
       {.width = 256, .height = 64, .mips = 9, .flags = 0x21007, .caps = 0x401008, .data = 11000},
       true},
      {"256 x 64 with 10 levels",
       {.width = 256, .height = 64, .mips = 10, .flags = 0x21007, .caps = 0x401008, .data = 11000},
       false},
      {"cube map", {.caps2 = 0x200}, false},
      {"BC2's code", {.fourcc = "DXT3"}, false},
      {"24-bit RGB", {.pixelFlags = 0x40, .fourcc = "\0\0\0", .bits = 24, .data = 64}, false},
      {"BGRA", {.pixelFlags = 0x41, .fourcc = "\0\0\0", .red = 0xFF0000, .blue = 0xFF, .data = 64}, true},
      {"one byte short", {.data = 7}, false},
      {"DX10 RGBA", {.fourcc = "DX10", .extended = {28, 3, 0, 1, 0}, .data = 64}, true},
      {"DX10 array of 2", {.fourcc = "DX10", .extended = {28, 3, 0, 2, 0}, .data = 64}, false},
      {"DX10 BC1 sRGB", {.fourcc = "DX10", .extended = {72, 3, 0, 1, 0}, .data = 64}, false},
      {"DX10 cut at 147 bytes", {.fourcc = "DX10", .extended = {28, 3, 0, 1}, .data = 3}, false},
      {"sizes that would wrap",
       {.width = 0xFFFFFFFF, .height = 0xFFFFFFFF, .mips = 33, .flags = 0x21007, .caps = 0x401008},
       false},
      // (2^31 + 46341) x (2^31 - 46340) RGBA texels need 2^64 + 166832 bytes: wrapped, the sum would be
      // just what the file holds.
      {"RGBA sizes that wrap onto the file's length",
       {.width = 2147529989, .height = 2147437308, .pixelFlags = 0x41, .fourcc = "\0\0\0", .data = 166832},
       false},
      {"zero width", {.width = 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(parses(c.spec), c.accepted) << c.what;
  // The longer side decides: 256 halves eight times to reach 1, which makes 9 levels. An empty
  // side still counts as one level.
  EXPECT_EQ(dds::max_mip_count(256, 64), 9u);
  EXPECT_EQ(dds::max_mip_count(0, 1), 1u);
  EXPECT_FALSE(dds::read_binary_file(folder_ / "missing.dds"));
}

TEST_F(ImageFiles, RgbaDdsWrittenReadsBackAndAFullDiskIsAFailure) {
  const std::vector<std::uint8_t> texels{1, 2, 3, 4, 5, 6, 7, 8};
  const orlith::ByteBuffer encoded = dds::encode_rgba8_dds(2, 1, {texels.data(), texels.size()});
  // A 128-byte header and two texels of 4 bytes each: 128 + 8 = 136.
  ASSERT_EQ(encoded.size(), 136u);
  std::uint32_t words[32];
  std::memcpy(words, encoded.data(), sizeof words);
  EXPECT_EQ(words[0], 0x20534444u);
  EXPECT_EQ(words[2], 0x100Fu);
  EXPECT_EQ(words[3], 1u);  // height
  EXPECT_EQ(words[4], 2u);  // width
  EXPECT_EQ(words[5], 8u);  // pitch
  EXPECT_EQ(words[20], 0x41u);
  EXPECT_EQ(words[27], 0x1000u);
  EXPECT_EQ(std::memcmp(encoded.data() + 128, texels.data(), 8), 0);

  // Neither folder exists yet, so the writer has to create the missing parents itself.
  const fs::path path = folder_ / "nested" / "out.dds";
  ASSERT_TRUE(dds::write_rgba8_dds(path, 2, 1, {texels.data(), texels.size()}));
  const auto loaded = dds::load_dds_file(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->format, wgpu::TextureFormat::RGBA8Unorm);
  EXPECT_EQ(pixels_of(*loaded), texels);
  // The device file that reports a full disk only fails when the written bytes are flushed.
  const std::vector<std::uint8_t> many(1 << 16, 1);
  EXPECT_FALSE(dds::write_binary_file("/dev/full", {many.data(), many.size()}));
}

TEST(TextureFormats, SizesCountWholeBlocksPerLevel) {
  using orlith::gfx::calc_texture_size;
  EXPECT_EQ(calc_texture_size(wgpu::TextureFormat::RGBA8Unorm, 640, 528, 1), 1'351'680u);
  // 6 x 6 takes 2 x 2 blocks of 8 bytes, 32 in all, and the next level, 3 x 3, still takes one
  // whole block: 32 + 8 = 40.
  EXPECT_EQ(calc_texture_size(wgpu::TextureFormat::BC1RGBAUnorm, 6, 6, 2), 40u);
  EXPECT_EQ(calc_texture_size(wgpu::TextureFormat::RGBA8Unorm, 4, 4, 0), 0u);
  // A total past 64 bits is pinned to the largest value. Wrapped, it would come out as 166832 and
  // look like a size that a small file could satisfy.
  EXPECT_EQ(calc_texture_size(wgpu::TextureFormat::RGBA8Unorm, 2147529989, 2147437308, 1), ~std::uint64_t{0});
  // BC1 blocks are 4 texels wide and high, and 6 is no multiple of 4. RGBA8 takes any size except
  // an empty one.
  EXPECT_FALSE(orlith::gfx::is_block_aligned(wgpu::TextureFormat::BC1RGBAUnorm, 8, 6));
  EXPECT_TRUE(orlith::gfx::is_block_aligned(wgpu::TextureFormat::RGBA8Unorm, 3, 5));
  EXPECT_FALSE(orlith::gfx::is_block_aligned(wgpu::TextureFormat::RGBA8Unorm, 0, 5));
  EXPECT_DEATH(orlith::gfx::format_info(wgpu::TextureFormat::R16Float), "unimplemented texture format R16Float");
}

}  // namespace
