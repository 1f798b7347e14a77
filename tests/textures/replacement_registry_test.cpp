/*
 * Checks how in-memory replacements are accepted, chosen and dropped, whether keyed by texel
 * address or by content. The tests register images from the fixture's pixel buffer, look up a
 * guest texture object and mostly tell by the width of the result which entry won. The registry is
 * shared by the whole process, so setup clears it and teardown shuts it down. Log settings and the
 * flag for compressed formats are globals that tests change around their lookups.
 */
#include "renderer/orlith/textures/replacement_registry.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/replacement_names.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace tex = orlith::texture;
namespace rep = orlith::gfx::texture_replacement;

class ReplacementRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpu.ready());
    tex::clear_replacements();
  }
  void TearDown() override { rep::shutdown(); }

  // The result points into pixels, so a later call for a larger image may move the buffer away
  // from under it. The priority test asks for its largest image first, so its later calls leave
  // the buffer in place. Four bytes a texel are set aside whatever the format, which is more than
  // BC1 needs.
  tex::RawTextureReplacement image(u32 width, u32 height, u32 format = GX_TF_RGBA8_PC) {
    pixels.resize(std::size_t{width} * height * 4, 0x80);
    return {{pixels.data(), pixels.size()}, width, height, 1, format, ""};
  }

  NullDevice& gpu = null_device();
  std::vector<u8> pixels;
};

TEST_F(ReplacementRegistryTest, RefusedRegistrationsChangeNothing) {
  // An id of 0 means refused; here the address to match is null.
  EXPECT_EQ(tex::register_replacement(tex::TexturePointerKey{nullptr}, image(4, 4), {}).id, 0u);
  auto zero = image(4, 4);
  zero.mipCount = 0;
  const u8 address = 0;
  // The address is valid this time, so the level count of 0 is the only ground for refusal.
  EXPECT_EQ(tex::register_replacement(tex::TexturePointerKey{&address}, zero, {}).id, 0u);
  EXPECT_FALSE(rep::has_source_replacements());
}

// The log callback captures nothing, so the messages need a variable at namespace level to land
// in.
std::vector<std::string> g_warnings;

TEST_F(ReplacementRegistryTest, AnImageOfPartBlocksFailsTheBlockCheckOnceAndForAll) {
  const OrlithStartConfig saved = orlith::g_config;
  const bool saved_bc = orlith::webgpu::g_bcTexturesSupported;
  orlith::webgpu::g_bcTexturesSupported = true;
  orlith::g_config.logLevel = static_cast<OrlithLogLevel>(0);
  orlith::g_config.logCallback = [](OrlithLogLevel level, const char* module, const char* message, std::uint32_t size) {
    // The message is copied by its given length, so it need not end in a null byte.
    if (level == 2 && std::string_view{module} == "orlith::texture") g_warnings.emplace_back(message, size);
  };
  g_warnings.clear();
  static u8 guest[64];
  GXTexObj_ obj;
  // Only the address is set, since a pointer key is matched by address and not by size or format.
  obj.data = guest;
  // Ten texels across is not a whole number of 4 x 4 compressed blocks; an unnamed entry goes by its id.
  const auto bc1 = tex::register_replacement(tex::TexturePointerKey{guest}, image(10, 4, GX_TF_BC1_PC), {});
  EXPECT_FALSE(rep::find_replacement(obj).has_value());
  EXPECT_FALSE(rep::find_replacement(obj).has_value());
  // The globals go back before the first ASSERT, which would leave the test at once on failure.
  orlith::g_config = saved;
  orlith::webgpu::g_bcTexturesSupported = saved_bc;
  ASSERT_EQ(g_warnings.size(), 1u) << "a failed entry is not tried again";
  EXPECT_EQ(g_warnings[0], fmt::format("texture_replacement: failed to load texture {} because 10x4 is not aligned to "
                                       "4x4 texel blocks for format {}",
                                       bc1.id, static_cast<u32>(wgpu::TextureFormat::BC1RGBAUnorm)));
  // A CMPR image of any size meets the check: its texture is RGBA8 with one-texel blocks.
  tex::unregister_replacement(bc1);
  tex::register_replacement(tex::TexturePointerKey{guest}, image(10, 6, GX_TF_CMPR), {});
  EXPECT_TRUE(rep::find_replacement(obj).has_value());
}

TEST_F(ReplacementRegistryTest, PriorityThenRecencySelects) {
  static u8 guest[64];
  GXTexObj_ obj;
  obj.data = guest;
  const tex::ReplacementKey key{tex::TexturePointerKey{guest}};
  // Three sizes under one key tell the entries apart: 8 has priority -1, while 4 and 2 share
  // priority 0.
  const auto low = tex::register_replacement(key, image(8, 8), {-1});
  const auto first = tex::register_replacement(key, image(4, 4), {0});
  auto chosen = rep::find_replacement(obj);
  ASSERT_TRUE(chosen && *chosen);
  EXPECT_EQ((*chosen)->size.width, 4u);
  EXPECT_TRUE((*chosen)->isReplacement);
  // At equal priority the newer entry wins, giving width 2; removing it brings the 4-wide one
  // back.
  const auto later = tex::register_replacement(key, image(2, 2), {0});
  EXPECT_EQ((*rep::find_replacement(obj))->size.width, 2u);
  tex::unregister_replacement(later);
  EXPECT_EQ((*rep::find_replacement(obj))->size.width, 4u);
  EXPECT_GT(first.id, low.id);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(ReplacementRegistryTest, ContentKeysFallBackToWildcards) {
  static u8 texels[32] = {};
  GXTexObj_ obj;
  obj.data = texels;
  obj.width = 8;
  obj.height = 4;
  obj.format = GX_TF_I8;
  // The lookup's own identity supplies the content hash, so the exact key below is sure to match.
  const auto id = rep::texture_identity(obj);
  // Only the content is left open here; size, format and palette flag still have to agree.
  tex::TextureSourceKey any_content{tex::kAnyContentHash, 0, 8, 4, GX_TF_I8, false};
  tex::register_replacement(any_content, image(8, 4), {});
  EXPECT_TRUE(rep::has_source_replacements());
  ASSERT_TRUE(rep::find_replacement(obj).has_value());
  // A failing exact key is not passed over for the wildcard.
  tex::TextureSourceKey exact{id.contentHash, 0, 8, 4, GX_TF_I8, false};
  // A 3 x 3 image is not made of whole 4 x 4 blocks, so this entry is chosen first and then fails
  // to load.
  tex::register_replacement(exact, image(3, 3, GX_TF_BC1_PC), {});
  orlith::webgpu::g_bcTexturesSupported = true;
  // An empty optional and a null handle both count as no replacement.
  EXPECT_FALSE(rep::find_replacement(obj).has_value() && *rep::find_replacement(obj));
  orlith::webgpu::g_bcTexturesSupported = false;
  // Removal by key needs no id, and once both keys are gone no source entry remains.
  tex::unregister_replacements(tex::ReplacementKey{exact});
  tex::unregister_replacements(tex::ReplacementKey{any_content});
  EXPECT_FALSE(rep::has_source_replacements());
}

TEST_F(ReplacementRegistryTest, RegistrationRequestsAStaticCacheReset) {
  // Takes up any request left by setup or earlier tests, so the check below sees only the one this
  // registration makes.
  orlith::gx::take_static_texture_cache_clear();
  const u8 address = 0;
  tex::register_replacement(tex::TexturePointerKey{&address}, image(4, 4), {});
  EXPECT_TRUE(orlith::gx::take_static_texture_cache_clear());
}

}  // namespace
}  // namespace sablon::test
