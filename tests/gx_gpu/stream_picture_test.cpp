#include <xxhash.h>

#include <bit>
#include <filesystem>
#include <random>

#include "picture_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"

namespace gx_picture {
namespace {

namespace gx = orlith::gx;
using sablon::test::GxStream;

constexpr std::uint32_t kPositions = 0x1000;
constexpr std::uint32_t kColours = 0x1100;
constexpr std::uint32_t kDisplayList = 0x2000;
constexpr std::uint32_t kTexels = 0x4000;
constexpr std::uint32_t kPalette = 0x6000;

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_f32(std::vector<std::uint8_t>& out, float v) { put_be32(out, std::bit_cast<std::uint32_t>(v)); }

// One vertex of the test format: 8-bit position and colour indices, then s and t as big-endian floats.
void put_vertex(GxStream& s, std::uint8_t position, std::uint8_t colour, float u, float v) {
  s.u8(position).u8(colour).f32(u).f32(v);
}

class StreamPictureTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // The texture is sampled by one coordinate from the vertex and modulates the vertex colour.
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(0, gx::kTexGenMtx2x4, gx::kTexGenSrcTex0, gx::kIdentityTexMtx, false, gx::kIdentityPostTexMtx);
    GXSetTevOrder(0, 0, 0, 4);
    GXSetTevOp(0, 0);
    gx::fifo::drain();
    write_guest_data();
  }

  void write_guest_data() {
    std::vector<std::uint8_t> positions;
    const float corners[][2] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {400, 100}, {600, 100}, {500, 300}};
    for (const auto& c : corners) {
      put_f32(positions, c[0]);
      put_f32(positions, c[1]);
      put_f32(positions, -0.5f);
    }
    write(kPositions, positions);
    const std::uint8_t colours[] = {255, 255, 255, 255, 255, 255, 0, 255};
    write(kColours, colours);
    // An 8 x 8 colour-indexed texture in two 8 x 4 tiles whose quadrants name entries 0-3; the smaller
    // levels name entry 4 throughout, so a draw that sampled them would show it.
    std::vector<std::uint8_t> texels(64 + 3 * 32, 4);
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) texels[(y / 4) * 32 + (y % 4) * 8 + x] = (x / 4) + 2 * (y / 4);
    }
    write(kTexels, texels);
    set_palette({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410});
    // The quad, in a display list padded to whole 32-byte blocks.
    GxStream list;
    list.draw(GX_QUADS, 0, 4);
    put_vertex(list, 0, 0, 0, 0);
    put_vertex(list, 1, 0, 1, 0);
    put_vertex(list, 2, 0, 1, 1);
    put_vertex(list, 3, 0, 0, 1);
    while (list.size() % 32 != 0) list.nop();
    list_length_ = static_cast<std::uint32_t>(list.size());
    write(kDisplayList, list.span());
  }

  void set_palette(std::initializer_list<std::uint16_t> entries) {
    std::vector<std::uint8_t> bytes(32, 0);
    std::size_t i = 0;
    for (const std::uint16_t e : entries) {
      bytes[i++] = static_cast<std::uint8_t>(e >> 8);
      bytes[i++] = static_cast<std::uint8_t>(e);
    }
    write(kPalette, bytes);
  }

  // Vertex layout, arrays, texture map 0 with its palette, the display list and a triangle of its own.
  GxStream scene() const {
    GxStream s = framing();
    s.raw(texture_setup().span()).raw(draws().span());
    return s;
  }

  static GxStream texture_setup() {
    GxStream s;
    s.bp(0x64, kPalette >> 5).bp(0x65, 1u << 10 | 0);
    s.bp(0x80, 1u << 5)                      // clamp, nearest, mipmapped
        .bp(0x84, 48u << 8)                  // levels 0 to 3
        .bp(0x88, 7u | 7u << 10 | 9u << 20)  // 8 x 8, colour-indexed 8 bits
        .bp(0x94, kTexels >> 5)              // texel address
        .bp(0x98, 0u | 1u << 10);            // palette at 0, RGB565
    return s;
  }

  // The draws alone, with the state they need apart from the texture map.
  GxStream draws() const {
    GxStream s;
    s.vertex_descriptor(2u << 9 | 2u << 13, 1u)
        .vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22)
        .array_base(0, kPositions)
        .array_stride(0, 12)
        .array_base(2, kColours)
        .array_stride(2, 4);
    s.call_display_list(kDisplayList, list_length_);
    s.draw(GX_TRIANGLES, 0, 3);
    put_vertex(s, 4, 1, 0.75f, 0.75f);
    put_vertex(s, 5, 1, 0.75f, 0.75f);
    put_vertex(s, 6, 1, 0.75f, 0.75f);
    return s;
  }

  std::uint32_t list_length_ = 0;
};

void expect_rgb(const Rgba& got, Rgba want, const char* where) {
  EXPECT_EQ((Rgba{got.r, got.g, got.b, 0}), (Rgba{want.r, want.g, want.b, 0})) << where;
}

TEST_F(StreamPictureTest, StreamDrawsTheSamePictureWholeInChunksAndByteByByte) {
  const GxStream s = scene();
  const std::vector<Rgba> whole = draw_frame(s.span());
  write_picture(whole, "stream_whole");
  expect_rgb(pixel(whole, 150, 150), {255, 0, 0, 0}, "top left quadrant: entry 0");
  expect_rgb(pixel(whole, 250, 150), {0, 255, 0, 0}, "top right quadrant: entry 1");
  expect_rgb(pixel(whole, 150, 250), {0, 0, 255, 0}, "bottom left quadrant: entry 2");
  expect_rgb(pixel(whole, 250, 250), {255, 255, 255, 0}, "bottom right quadrant: entry 3");
  expect_rgb(pixel(whole, 500, 200), {255, 255, 0, 0}, "white texel times the yellow vertex");
  expect_rgb(pixel(whole, 50, 50), {16, 32, 48, 0}, "clear colour");
  expect_rgb(pixel(whole, 350, 200), {16, 32, 48, 0}, "between the shapes");
  for (const std::size_t chunk : {std::size_t{32}, std::size_t{1}}) {
    const std::vector<Rgba> pieces = draw_frame(s.span(), chunk);
    EXPECT_TRUE(pieces == whole) << "fed in chunks of " << chunk;
  }
}

TEST_F(StreamPictureTest, ChangedTexelsPalettesAndArraysShowInTheNextDrawAndUnchangedOnesStay) {
  draw_frame(scene().span());
  // Nothing changed: the same picture and not one texel uploaded again.
  GxStream again = framing();
  again.raw(draws().span());
  const std::vector<Rgba> same = draw_once(again.span());
  expect_rgb(pixel(same, 150, 150), {255, 0, 0, 0}, "unchanged texel");
  EXPECT_EQ(uploaded_texture_bytes(), 0u);
  EXPECT_GT(staged_array_bytes(), 0u) << "arrays are staged once per frame";
  // The top-left quadrant now names entry 3.
  for (std::uint32_t y = 0; y < 4; ++y) std::memset(at(kTexels + y * 8), 3, 4);
  const std::vector<Rgba> texels = draw_once(again.span());
  expect_rgb(pixel(texels, 150, 150), {255, 255, 255, 0}, "changed texel");
  expect_rgb(pixel(texels, 250, 150), {0, 255, 0, 0}, "unchanged quadrant");
  EXPECT_GT(uploaded_texture_bytes(), 0u);
  // Entry 1 becomes red, loaded again by the guest.
  set_palette({0xF800, 0xF800, 0x001F, 0xFFFF, 0x8410});
  GxStream reload = framing();
  reload.raw(texture_setup().span()).raw(draws().span());
  const std::vector<Rgba> palette = draw_once(reload.span());
  expect_rgb(pixel(palette, 250, 150), {255, 0, 0, 0}, "changed palette entry");
  // The triangle's colour in the vertex array becomes cyan.
  const std::uint8_t cyan[] = {0, 255, 255, 255};
  write(kColours + 4, cyan);
  const std::vector<Rgba> arrays = draw_once(again.span());
  expect_rgb(pixel(arrays, 500, 200), {0, 255, 255, 0}, "changed array element");
  expect_rgb(pixel(arrays, 250, 250), {255, 255, 255, 0}, "quad still white");
}

TEST_F(StreamPictureTest, AReplacementFromAPackIsDrawnInPlaceOfTheGuestTexture) {
  draw_frame(scene().span());
  // The pack names the texture by its first level's bytes and the palette entries 0-3 they use.
  const auto folder = std::filesystem::temp_directory_path() / ("gx-pack-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "tex1_8x8_replacement_9.dds";
  std::vector<std::uint8_t> magenta(8 * 8 * 4);
  for (std::size_t i = 0; i < magenta.size(); i += 4) {
    magenta[i] = 255;
    magenta[i + 1] = 0;
    magenta[i + 2] = 255;
    magenta[i + 3] = 255;
  }
  ASSERT_TRUE(orlith::gfx::dds::write_rgba8_dds(file, 8, 8, {magenta.data(), magenta.size()}));
  const orlith::texture::TextureSourceKey key{
      XXH64(at(kTexels), 64, 0), XXH64(at(kPalette), 4 * 2, 0), 8, 8, GX_TF_C8, true};
  orlith::texture::register_file_replacement(key, file, "TextureReplacement test", {});
  const std::vector<Rgba> replaced = draw_frame(scene().span());
  write_picture(replaced, "stream_replaced");
  for (const auto& [x, y] : {std::pair{150u, 150u}, {250u, 150u}, {150u, 250u}, {250u, 250u}}) {
    expect_rgb(pixel(replaced, x, y), {255, 0, 255, 0}, "replacement texel");
  }
  expect_rgb(pixel(replaced, 500, 200), {255, 0, 0, 0}, "magenta replacement times the yellow vertex");
  orlith::texture::clear_replacements();
  std::filesystem::remove_all(folder);
  expect_rgb(pixel(draw_frame(scene().span()), 150, 150), {255, 0, 0, 0}, "the guest texture again");
}

}  // namespace
}  // namespace gx_picture
