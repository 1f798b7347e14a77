/*
 * Checks how cached textures and palettes are stored, replaced, evicted and cleared. The two
 * global maps refer to each other: a texture entry records the TLUT it was converted with, and the
 * TLUT's entry lists its dependents, so most tests change one map and look at both. Evictions also
 * mark the slots in g_gxState that hold the object. The caches outlive a test, so the fixture
 * empties them before and after each one.
 */
#include "renderer/orlith/gx/texture_cache.hpp"

#include <memory>

#include "gx_fixture.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;
using orlith::gfx::TextureRef;

GXTexObj_ object(u32 id, u32 generation = 1) {
  GXTexObj_ obj;
  obj.id = id;
  obj.generation = generation;
  return obj;
}

class TextureCacheTest : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    gx::release_texture_caches();
  }
  void TearDown() override {
    // Before the base class tears down, the reverse of the order in SetUp.
    gx::release_texture_caches();
    GxTest::TearDown();
  }
};

TEST_F(TextureCacheTest, ObjectsWithoutIdentityAreNotKept) {
  // Identity 0 means the object has none, as after a write of texture image registers, so there is
  // no key to store it under.
  gx::store_cached_texture(object(0), std::make_shared<TextureRef>(), 0, 0);
  EXPECT_TRUE(gx::s_textureObjectCaches.empty());
}

TEST_F(TextureCacheTest, StoringWithAnotherTlutMovesTheDependency) {
  gx::store_cached_texture(object(5), std::make_shared<TextureRef>(), 100, 1);
  ASSERT_TRUE(gx::s_tlutObjectCaches.contains(100));
  gx::store_cached_texture(object(5, 2), std::make_shared<TextureRef>(), 200, 3);
  EXPECT_FALSE(gx::s_tlutObjectCaches.contains(100));  // it held nothing else
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(200).dependents.contains(5));
  EXPECT_EQ(gx::s_textureObjectCaches.at(5).generation, 2u);
  EXPECT_EQ(gx::s_textureObjectCaches.at(5).tlutGeneration, 3u);
}

TEST_F(TextureCacheTest, EvictingATextureMarksItsSlotsEvenWithoutAnEntry) {
  orlith::gx::g_gxState.texObjs[3].id = 9;
  // Cleared first, so the bit tested below can only come from the eviction.
  orlith::gx::g_gxState.texObjs[3].flags = 0;
  gx::evict_texture_object(9);
  EXPECT_NE(orlith::gx::g_gxState.texObjs[3].flags & kObjNoStableIdentity, 0);
}

TEST_F(TextureCacheTest, EvictingATlutDropsEveryTextureConvertedWithIt) {
  const auto palette = std::make_shared<TextureRef>();
  gx::store_cached_texture(object(1), std::make_shared<TextureRef>(), 50, 1);
  gx::store_cached_texture(object(2), std::make_shared<TextureRef>(), 50, 1);
  // TLUT 0 stands for no palette, so this texture must survive the eviction.
  gx::store_cached_texture(object(3), std::make_shared<TextureRef>(), 0, 0);
  gx::s_tlutObjectCaches.at(50).texture = palette;
  // The key is made from the bare pointer and adds no owner; the assignment above does.
  gx::s_tlutObjectCaches.at(50).dynamicPalettes[{palette.get(), 8, 8, 9}] = {std::make_shared<TextureRef>(), 1, 1};
  orlith::gx::g_gxState.tlutObjs[7].id = 50;
  gx::evict_tlut_object(50);
  EXPECT_FALSE(gx::s_textureObjectCaches.contains(1));
  EXPECT_FALSE(gx::s_textureObjectCaches.contains(2));
  EXPECT_TRUE(gx::s_textureObjectCaches.contains(3));
  EXPECT_FALSE(gx::s_tlutObjectCaches.contains(50));
  // Only the local variable still owns the palette, which shows that the evicted entry let go of
  // it.
  EXPECT_EQ(palette.use_count(), 1);
  EXPECT_NE(orlith::gx::g_gxState.tlutObjs[7].flags & kObjNoStableIdentity, 0);
}

TEST_F(TextureCacheTest, StaticClearWaitsForTheNextLookupAndKeepsPalettes) {
  gx::store_cached_texture(object(1), std::make_shared<TextureRef>(), 50, 1);
  gx::s_tlutObjectCaches.at(50).texture = std::make_shared<TextureRef>();
  // Two requests before a lookup count as one: the first take below performs the clear and the
  // second finds nothing to do.
  gx::clear_static_texture_cache();
  gx::clear_static_texture_cache();
  EXPECT_TRUE(gx::s_textureObjectCaches.contains(1));
  EXPECT_TRUE(gx::take_static_texture_cache_clear());
  EXPECT_FALSE(gx::take_static_texture_cache_clear());
  EXPECT_TRUE(gx::s_textureObjectCaches.empty());
  ASSERT_TRUE(gx::s_tlutObjectCaches.contains(50));
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(50).texture != nullptr);
  // The entry stays because it holds a palette, but its list must be emptied along with the
  // textures. Storing the texture again puts it back on the list.
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(50).dependents.empty());
  gx::store_cached_texture(object(1), std::make_shared<TextureRef>(), 50, 1);
  EXPECT_TRUE(gx::s_tlutObjectCaches.at(50).dependents.contains(1));
}

TEST_F(TextureCacheTest, PrivateEvictionCommandsReachTheCaches) {
  gx::store_cached_texture(object(77), std::make_shared<TextureRef>(), 0, 0);
  GxStream s;
  s.private_command(0x0032).u32(77);
  // Sent as Library, the source for these private commands, with the texture's identity as the
  // payload.
  orlith::gx::fifo::process(s.span(), orlith::gx::fifo::StreamSource::Library);
  EXPECT_FALSE(gx::s_textureObjectCaches.contains(77));
}

}  // namespace
}  // namespace sablon::test
