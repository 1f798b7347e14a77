/*
 * Checks how texture maps described in the graphics state become bound GPU textures, and when the
 * caches behind them are reused or dropped. A typical test writes texture and palette registers
 * through a command stream, calls resolve_sampled_textures and compares g_gxState.boundTextures
 * with an earlier result. The sink supplies the content identity, so a test can declare the guest
 * bytes changed without touching them. Bound slots, the copy map and the caches are global: the
 * fixture releases the caches before and after a test, and tests that register copies empty the
 * map themselves.
 */
#include "renderer/orlith/gx/texture_resolution.hpp"

#include <stdexcept>

#include "gx_fixture.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;
using orlith::gx::g_gxState;

// The session's identity hook: one identity per address, its generation raised whenever the test says the
// bytes changed.
class IdentitySink : public RecordingSink {
 public:
  // The id is the low 24 bits of the host address with bit 24 set, so it is never zero and cannot
  // equal the small ids 42 and 77 that tests below write by hand. Two buffers less than 16 MiB
  // apart get different ids.
  bool retail_texture(const u8* data, u32, u32, u32, u32, u32, u32* id, u32* generation) override {
    ++identity_calls;
    *id = static_cast<u32>(reinterpret_cast<std::uintptr_t>(data) & 0xFFFFFF) | 0x1000000;
    *generation = content_generation;
    return true;
  }
  u32 content_generation = 1;
  int identity_calls = 0;
};

class TextureResolutionTest : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    orlith::gx::set_frame_sink(&identity);
    gx::release_texture_caches();
  }
  void TearDown() override {
    gx::release_texture_caches();
    for (auto& bound : g_gxState.boundTextures) bound = {};
    GxTest::TearDown();
  }

  // Texture map 0 described by registers: an 8 x 8 image of `format` at guest address 0x4000.
  void describe_map0(u32 format, u32 tlut_format = 0) {
    GxStream s;
    // Width and height are stored minus one (7 means 8) and the address in units of 32 bytes, so
    // 0x4000 is written as 0x200 and an address must be a multiple of 32.
    s.bp(0x80, 0).bp(0x84, 0).bp(0x88, 7 | 7u << 10 | format << 20).bp(0x94, 0x4000 >> 5);
    s.bp(0x98, 0 | tlut_format << 10);
    fifo_process(s);
  }
  void load_tmem_palette(u32 entries_address) {
    GxStream s;
    s.bp(0x64, entries_address >> 5).bp(0x65, 0 | 1u << 10);  // 32 entries at TMEM offset 0
    fifo_process(s);
  }
  static gx::ShaderInfo samples_map0() {
    gx::ShaderInfo info;
    info.sampledTextures = 1;
    return info;
  }

  NullDevice& gpu = null_device();
  IdentitySink identity;
};

TEST_F(TextureResolutionTest, GuestTexturesAreUploadedOnceAndAgainWhenTheirBytesChange) {
  ASSERT_TRUE(gpu.ready());
  describe_map0(GX_TF_RGBA8);
  gx::resolve_sampled_textures(samples_map0());
  // Holding this handle keeps the first texture alive, so a later one cannot be allocated at the
  // same address and pass for it.
  const auto first = g_gxState.boundTextures[0].texture;
  ASSERT_TRUE(first != nullptr);
  EXPECT_EQ(first->size.width, 8u);
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(g_gxState.boundTextures[0].texture, first);
  identity.content_generation = 2;
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_NE(g_gxState.boundTextures[0].texture, first);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, UnresolvedTexturesBindNothing) {
  GxStream s;
  s.bp(0x88, 7 | 7u << 10 | 6u << 20).bp(0x94, 0x00F00000 >> 5);
  fifo_process(s);
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(g_gxState.boundTextures[0].texture, nullptr);
  EXPECT_EQ(g_gxState.boundTextures[0].texObj.format, static_cast<s32>(GX_TF_RGBA8));
}

TEST_F(TextureResolutionTest, ReservedTextureFormatsBindNothing) {
  for (const u32 format : {7u, 11u, 12u, 13u, 15u}) {
    // A valid texture is bound first in each round, so the null pointer afterwards proves that the
    // old binding was removed and not that the slot was empty from the start.
    describe_map0(GX_TF_RGBA8);
    gx::resolve_sampled_textures(samples_map0());
    ASSERT_NE(g_gxState.boundTextures[0].texture, nullptr);
    describe_map0(format);
    gx::resolve_sampled_textures(samples_map0());
    EXPECT_EQ(g_gxState.boundTextures[0].texture, nullptr) << format;
    EXPECT_EQ(g_gxState.boundTextures[0].texObj.format, static_cast<s32>(GX_TF_RGBA8)) << format;
  }
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, ReservedPaletteFormatFailsTheSession) {
  // The palette format is a two-bit field and 3 is the value no layout uses. Writing it and
  // loading the palette must go through, as both happen outside EXPECT_THROW; the exception comes
  // when the map is resolved.
  describe_map0(GX_TF_C8, 3);
  load_tmem_palette(0x8000);
  EXPECT_THROW(gx::resolve_sampled_textures(samples_map0()), std::runtime_error);
}

TEST_F(TextureResolutionTest, ChangingOnlyThePaletteFormatMissesTheCache) {
  ASSERT_TRUE(gpu.ready());
  describe_map0(GX_TF_C8, 0);
  load_tmem_palette(0x8000);
  gx::resolve_sampled_textures(samples_map0());
  const auto ia8 = g_gxState.boundTextures[0].texture;
  ASSERT_TRUE(ia8 != nullptr);
  // With no copy at its address, an indexed texture is expanded through the palette on the CPU, so
  // the bound format is the expanded one and not C8.
  EXPECT_EQ(g_gxState.boundTextures[0].texObj.format, static_cast<s32>(GX_TF_RGBA8_PC));
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(g_gxState.boundTextures[0].texture, ia8);
  GxStream rgb565;
  // Rewrites just the palette register of map 0. The image, the TMEM contents and the content
  // generation stay as they were, so a cache key without the palette format would return the old
  // texture.
  rgb565.bp(0x98, 0 | 1u << 10);
  fifo_process(rgb565);
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_NE(g_gxState.boundTextures[0].texture, ia8);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, ACopyThroughAPaletteIsConvertedAgainWhenOnlyThePaletteFormatChanges) {
  ASSERT_TRUE(gpu.ready());
  describe_map0(GX_TF_C8, 0);
  load_tmem_palette(0x8000);
  const auto copy = std::make_shared<orlith::gfx::TextureRef>();
  copy->size = {8, 8, 1};
  g_gxState.copyTexturesByPointer[memory.at(0x4000)] = {copy, 1};
  // The id is taken after the load that fills this TMEM slot. Changing the format later is no new
  // load, so the same id still finds the palette.
  const u32 tlut_id = g_gxState.tmemTluts[0].id;
  gx::resolve_sampled_textures(samples_map0());
  const auto target = g_gxState.boundTextures[0].texture;
  ASSERT_TRUE(target != nullptr);
  const auto ia8_palette = gx::s_tlutObjectCaches.at(tlut_id).texture;
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(g_gxState.boundTextures[0].texture, target);
  EXPECT_EQ(gx::s_tlutObjectCaches.at(tlut_id).texture, ia8_palette);
  // Same entries, same load, RGB565 layout: a new palette texture and a new conversion target.
  GxStream rgb565;
  rgb565.bp(0x98, 0 | 1u << 10);
  fifo_process(rgb565);
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_NE(gx::s_tlutObjectCaches.at(tlut_id).texture, ia8_palette);
  EXPECT_EQ(gx::s_tlutObjectCaches.at(tlut_id).format, 1u);
  EXPECT_NE(g_gxState.boundTextures[0].texture, target);
  g_gxState.copyTexturesByPointer.clear();
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, FirstGpuUseOfAPaletteDropsTheTexturesExpandedWithItOnTheCpu) {
  ASSERT_TRUE(gpu.ready());
  describe_map0(GX_TF_C8, 0);
  load_tmem_palette(0x8000);
  const u32 tlut_id = g_gxState.tmemTluts[0].id;
  gx::resolve_sampled_textures(samples_map0());
  ASSERT_EQ(gx::s_textureObjectCaches.size(), 1u);
  EXPECT_EQ(gx::s_textureObjectCaches.begin()->second.tlutId, tlut_id);
  EXPECT_FALSE(gx::s_tlutObjectCaches.at(tlut_id).texture) << "a CPU expansion uploads no palette";
  // The same palette now converts an EFB copy at another address on map 1.
  GxStream map1;
  map1.bp(0x81, 0).bp(0x85, 0).bp(0x89, 7 | 7u << 10 | u32{GX_TF_C8} << 20).bp(0x95, 0x6000 >> 5).bp(0x99, 0);
  fifo_process(map1);
  const auto copy = std::make_shared<orlith::gfx::TextureRef>();
  copy->size = {8, 8, 1};
  g_gxState.copyTexturesByPointer[memory.at(0x6000)] = {copy, 1};
  gx::ShaderInfo info;
  // The field is a bit mask, so 2 selects map 1 alone. Map 0 has to stay out: resolving it again
  // would expand it anew and refill the cache expected to be empty below.
  info.sampledTextures = 2;
  gx::resolve_sampled_textures(info);
  EXPECT_TRUE(gx::s_textureObjectCaches.empty());
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(tlut_id).dependents.empty());
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(tlut_id).texture);
  g_gxState.copyTexturesByPointer.clear();
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, APaletteLoadWiderThanTheDeviceAllowsStillMakesAValidPaletteTexture) {
  ASSERT_TRUE(gpu.ready());
  wgpu::Limits limits;
  ASSERT_TRUE(orlith::webgpu::g_device.GetLimits(&limits));
  describe_map0(GX_TF_C14X2, 0);
  // The load's 11-bit count at its largest: 2047 lines of 16 entries, 32752 entries in all.
  GxStream s;
  s.bp(0x64, 0x8000 >> 5).bp(0x65, 0 | 0x7FFu << 10);
  fifo_process(s);
  // Guards the premise: on a device that allows 32752 texels or more the load would fit and the
  // clamp below would go untested, so the test stops here.
  ASSERT_GT(g_gxState.tmemTluts[0].numEntries, limits.maxTextureDimension2D);
  const auto copy = std::make_shared<orlith::gfx::TextureRef>();
  copy->size = {8, 8, 1};
  g_gxState.copyTexturesByPointer[memory.at(0x4000)] = {copy, 1};
  gx::resolve_sampled_textures(samples_map0());
  const auto palette = gx::s_tlutObjectCaches.at(g_gxState.tmemTluts[0].id).texture;
  ASSERT_TRUE(palette != nullptr);
  EXPECT_EQ(palette->size.width, limits.maxTextureDimension2D);
  g_gxState.copyTexturesByPointer.clear();
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, HostObjectsUploadTheirLevelsOnlyWhenFlaggedAsMipmapped) {
  ASSERT_TRUE(gpu.ready());
  GXTexObj_& obj = g_gxState.texObjs[0];
  obj = {};
  obj.data = memory.at(0x4000);
  obj.width = 8;
  obj.height = 8;
  obj.format = GX_TF_RGBA8;
  obj.mode0 = 6u << 5;   // a filter that samples mipmaps
  obj.mode1 = 32u << 8;  // maximum LOD 2.0
  obj.id = 77;
  obj.generation = 1;
  gx::resolve_sampled_textures(samples_map0());
  ASSERT_TRUE(g_gxState.boundTextures[0].texture != nullptr);
  EXPECT_EQ(g_gxState.boundTextures[0].texture->mipCount, 1u);
  // Maximum LOD 2.0 allows levels 0, 1 and 2, which are 8, 4 and 2 texels wide, hence three levels
  // once the flag is set. Both generations are raised so that the changed object is not taken for
  // the texture already bound.
  obj.flags = kTexObjMipmapped;
  obj.generation = 2;
  identity.content_generation = 2;
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(g_gxState.boundTextures[0].texture->mipCount, 3u);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(TextureResolutionTest, IdentifiedObjectAlreadyBoundIsLeftAlone) {
  ASSERT_TRUE(gpu.ready());
  describe_map0(GX_TF_I8);
  g_gxState.texObjs[0].id = 42;
  g_gxState.texObjs[0].generation = 3;
  g_gxState.texObjs[0].flags = 0;
  g_gxState.texObjs[0].data = memory.at(0x4000);
  gx::resolve_sampled_textures(samples_map0());
  const int calls = identity.identity_calls;
  // The clear is a request that a later cache lookup takes up. A resolve that matches the bound
  // slot makes no lookup, so neither the identity count nor the pending request may change.
  gx::clear_static_texture_cache();
  gx::resolve_sampled_textures(samples_map0());
  EXPECT_EQ(identity.identity_calls, calls);
  EXPECT_TRUE(gx::take_static_texture_cache_clear());  // still pending: nothing looked it up
}

TEST_F(TextureResolutionTest, EfbCopySampledInADirectFormatBindsTheCopy) {
  describe_map0(GX_TF_RGBA8);
  const auto copy = std::make_shared<orlith::gfx::TextureRef>();
  copy->gxFormat = GX_TF_RGB565;
  g_gxState.copyTexturesByPointer[memory.at(0x4000)] = {copy, 1};
  gx::resolve_sampled_textures(samples_map0());
  // A direct format needs no palette conversion, so the copy itself is bound, and the format comes
  // from the copy (RGB565) and not from the registers (RGBA8).
  EXPECT_EQ(g_gxState.boundTextures[0].texture, copy);
  EXPECT_EQ(g_gxState.boundTextures[0].texObj.format, static_cast<s32>(GX_TF_RGB565));
  g_gxState.copyTexturesByPointer.clear();
}

}  // namespace
}  // namespace sablon::test
