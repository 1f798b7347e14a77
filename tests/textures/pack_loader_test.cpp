/*
 * Tests how a directory of DDS images becomes a group of texture replacements: which names are
 * registered, which are passed over, how level files join their base image and how candidates
 * sort. The fixture writes small uniform images into a temporary folder, lets the loader walk it,
 * then inspects the returned group or looks a texture up. The replacement registry and the start
 * config outlive a single test, so the fixture clears the first before and after each test, and
 * the test that edits the second saves and restores it.
 */
#include "renderer/orlith/textures/pack_loader.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <vector>

#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/replacement_names.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace fs = std::filesystem;
namespace tex = orlith::texture;

class PackLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpu.ready());
    tex::clear_replacements();
    // Two random numbers in the name keep test processes that run side by side out of each other's
    // folders.
    folder = fs::temp_directory_path() / fmt::format("gx-pack-{}-{}", std::random_device{}(), std::random_device{}());
    fs::remove_all(folder);
    fs::create_directories(folder / "zz");
  }
  void TearDown() override {
    tex::clear_replacements();
    fs::remove_all(folder);
  }
  void write(const fs::path& path, u32 width, u32 height) {
    // Widening width to size_t before multiplying keeps the byte count from wrapping in 32 bits.
    // Alpha is 0x40 like the colours.
    std::vector<u8> texels(std::size_t{width} * height * 4, 0x40);
    // ASSERT_TRUE returns from this helper only, so after a failed write the calling test goes on
    // without the file.
    ASSERT_TRUE(orlith::gfx::dds::write_rgba8_dds(path, width, height, {texels.data(), texels.size()}));
  }

  NullDevice& gpu = null_device();
  fs::path folder;
};

TEST_F(PackLoaderTest, WalkRegistersPackFilesOnceAndSkipsLevelFiles) {
  // The $ takes the place of the content hash and matches any content, so the lookup below
  // succeeds without the test hashing its texels.
  write(folder / "tex1_8x8_$_6.dds", 8, 8);
  // This file becomes level 1 of the base image, which is why the test expects one registration
  // with a mipCount of 2.
  write(folder / "tex1_8x8_$_6_mip1.dds", 4, 4);
  write(folder / "zz" / "tex1_8x8_$_6.DDS", 8, 8);  // the same key again, later in order
  write(folder / "notes.dds", 8, 8);
  const tex::ReplacementGroup group = tex::load_replacement_directory(folder, {});
  ASSERT_EQ(group.registrations.size(), 1u);

  static u8 texels[8 * 8 * 4];
  GXTexObj_ obj;
  obj.data = texels;
  obj.width = 8;
  obj.height = 8;
  obj.format = GX_TF_RGBA8;
  const auto found = orlith::gfx::texture_replacement::find_replacement(obj);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->mipCount, 2u);
  EXPECT_TRUE((*found)->isReplacement);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(PackLoaderTest, TheTextureDumpFolderOfTheCacheFolderIsNeverRegistered) {
  // cacheDir is a bare pointer, so the string behind it must live as long as the config uses it.
  const std::string cache = folder.string();
  const OrlithStartConfig saved = orlith::g_config;
  orlith::g_config.cacheDir = cache.c_str();
  orlith::g_config.dumpTextures = 1;
  // Texture_Dumps is expected to be skipped, while texture_dumps2, which shares only the start of
  // that name, is walked.
  write(folder / "Texture_Dumps" / "tex1_8x8_00000000000000aa_6.dds", 8, 8);
  write(folder / "texture_dumps2" / "tex1_8x8_00000000000000bb_6.dds", 8, 8);
  const tex::ReplacementGroup group = tex::load_replacement_directory(folder, {});
  ASSERT_EQ(group.registrations.size(), 1u) << "only the file beside the dump folder";
  EXPECT_EQ(std::get<tex::TextureSourceKey>(group.registrations[0].key).contentHash, 0xbbu);

  // With the switch on, a dump folder that cannot be made leaves the pack unloaded.
  write(folder / "tex1_8x8_00000000000000cc_6.dds", 8, 8);
  // The cache path now names a regular file, and no folder can be created beneath a file.
  const std::string blocked = (folder / "tex1_8x8_00000000000000cc_6.dds").string();
  orlith::g_config.cacheDir = blocked.c_str();
  EXPECT_TRUE(tex::load_replacement_directory(folder, {}).registrations.empty());
  orlith::g_config.dumpTextures = 0;
  // With the switch off the dump folder is an ordinary one, so aa, bb and cc all register.
  EXPECT_EQ(tex::load_replacement_directory(folder, {}).registrations.size(), 3u);
  orlith::g_config = saved;
}

TEST_F(PackLoaderTest, LevelFilesStopAtTheEndOfTheChainOrTheFirstMisfit) {
  const fs::path base = folder / "tex1_4x4_00000000000000ff_6.dds";
  write(base, 4, 4);
  write(folder / "tex1_4x4_00000000000000ff_6_mip1.dds", 2, 2);
  write(folder / "tex1_4x4_00000000000000ff_6_mip2.dds", 1, 1);
  write(folder / "tex1_4x4_00000000000000ff_6_mip3.dds", 1, 1);  // past 1 x 1: not a level
  const auto chain = tex::load_file_replacement(base);
  ASSERT_TRUE(chain.has_value());
  EXPECT_EQ(chain->mips, 3u);
  EXPECT_EQ(chain->data.size(), (16u + 4u + 1u) * 4);

  const fs::path other = folder / "tex1_8x8_00000000000000ee_6.dds";
  write(other, 8, 8);
  write(folder / "tex1_8x8_00000000000000ee_6_mip1.dds", 4, 4);
  // Level 2 of an 8 x 8 image must be 2 x 2, so only the base and the 4 x 4 level remain.
  write(folder / "tex1_8x8_00000000000000ee_6_mip2.dds", 3, 3);  // wrong size ends the chain
  EXPECT_EQ(tex::load_file_replacement(other)->mips, 2u);
}

TEST_F(PackLoaderTest, FilesTheDeviceCannotHoldFailToLoad) {
  wgpu::Limits limits;
  ASSERT_TRUE(gpu.device().GetLimits(&limits));
  const fs::path wide = folder / "tex1_4x4_00000000000000aa_6.dds";
  // One texel wider than the device allows; a height of 1 keeps the file to a single row.
  write(wide, limits.maxTextureDimension2D + 1, 1);
  EXPECT_FALSE(tex::load_file_replacement(wide).has_value());
  EXPECT_FALSE(tex::load_file_replacement(folder / "missing.dds").has_value());
}

TEST_F(PackLoaderTest, CandidatesOrderCaseFoldedThenByLength) {
  auto candidate = [](std::vector<std::string> key) { return tex::ReplacementCandidate{{}, std::move(key)}; };
  // Raw byte order would put "B" (66) before "a" (97), so this holds only when case is folded.
  EXPECT_TRUE(tex::compare_replacement_candidates(candidate({"a", "Z"}), candidate({"B"})));
  EXPECT_TRUE(tex::compare_replacement_candidates(candidate({"ab"}), candidate({"abc"})));
  // Names equal after folding fall back to the raw bytes: "A" (65) comes before "a" (97).
  EXPECT_TRUE(tex::compare_replacement_candidates(candidate({"Ab"}), candidate({"ab"})));
  EXPECT_TRUE(tex::compare_replacement_candidates(candidate({"x"}), candidate({"x", "y"})));
  // Equal keys must compare false both ways, as std::sort needs a strict ordering.
  EXPECT_FALSE(tex::compare_replacement_candidates(candidate({"x"}), candidate({"x"})));
}

}  // namespace
}  // namespace sablon::test
