/*
 * Drives file replacements through lookup and decoder: the first lookup of a registered file hands
 * it over and reports pending, and later lookups pick up the texture or the failure. The tests
 * register files under keys that match guest texels and tell by the width of the result which file
 * was served. A null pending pointer, or the synchronous environment switch, makes the lookup read
 * the file itself. Registry and decoder are shared by the whole process, so setup clears the
 * registrations and teardown shuts the decoder down.
 */
#include <fmt/format.h>
#include <xxhash.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"
#include "support/null_device.hpp"
#include "support/scoped_environment.hpp"

namespace sablon::test {
namespace {

namespace fs = std::filesystem;
namespace tex = orlith::texture;
namespace rep = orlith::gfx::texture_replacement;

class ReplacementDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpu.ready());
    tex::clear_replacements();
    folder = fs::temp_directory_path() / fmt::format("gx-decode-{}-{}", std::random_device{}(), std::random_device{}());
    fs::create_directories(folder);
    // A 64 x 64 RGB5A3 texture: two bytes a texel, 8192 bytes in all.
    texels.resize(64 * 64 * 2);
    // Multiplying by 7 and cutting to a byte runs through all 256 values, so the texels are varied
    // yet the same on each run.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<u8>(i * 7);
    // This must equal the key the lookup builds from the same texels: XXH64 with seed 0 over the
    // whole level, palette hash 0 and no palette flag.
    key = {XXH64(texels.data(), texels.size(), 0), 0, 64, 64, GX_TF_RGB5A3, false};
  }
  void TearDown() override {
    // The decoder is stopped before the folder goes, so that it is not left reading files that are
    // being deleted.
    rep::shutdown();
    fs::remove_all(folder);
  }

  // The side is independent of the guest texture's 64, which lets a test recognise a file by its
  // width. EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function that has a
  // result.
  fs::path dds(const char* name, u32 side) {
    const fs::path path = folder / name;
    std::vector<u8> rgba(std::size_t{side} * side * 4, 0x40);
    EXPECT_TRUE(orlith::gfx::dds::write_rgba8_dds(path, side, side, {rgba.data(), rgba.size()}));
    return path;
  }
  // The pointer is passed on as it is: null asks for the file to be read during the call, anything
  // else lets the lookup leave it to the decoder.
  std::optional<orlith::gfx::TextureHandle> lookup(bool* pending) {
    return rep::find_replacement_for_guest(64, 64, GX_TF_RGB5A3, texels, {}, pending);
  }
  // Looks up until the decoder has delivered or given up, however long that takes, each time with the flag
  // cleared first as callers do.
  std::optional<orlith::gfx::TextureHandle> wait_for_replacement(bool* last_pending) {
    for (;;) {
      *last_pending = false;
      if (auto found = lookup(last_pending)) return found;
      // With nothing found and nothing outstanding, more polling could not change the answer.
      if (!*last_pending) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
  }

  NullDevice& gpu = null_device();
  fs::path folder;
  std::vector<u8> texels;
  tex::TextureSourceKey key;
};

TEST_F(ReplacementDecoderTest, APackFileGoesFromPendingToDrawnAndIsThenServedFromTheCache) {
  tex::register_file_replacement(key, dds("tex1_64x64_a_5.dds", 32), "TextureReplacement a", {});
  bool pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_TRUE(pending) << "the first lookup leaves the file to the decoder";
  bool still = false;
  const auto decoded = wait_for_replacement(&still);
  // Both layers need testing: the optional may be empty, and a handle inside it may be null.
  ASSERT_TRUE(decoded && *decoded);
  EXPECT_EQ((*decoded)->size.width, 32u);
  EXPECT_TRUE((*decoded)->isReplacement);
  EXPECT_FALSE(still);
  bool again = false;
  const auto cached = lookup(&again);
  ASSERT_TRUE(cached);
  // The same object, not merely an equal one, shows that the cached texture was served and no
  // second one made.
  EXPECT_EQ(cached->get(), decoded->get());
  EXPECT_FALSE(again);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(ReplacementDecoderTest, WithoutAPendingFlagTheFileIsReadAtOnce) {
  tex::register_file_replacement(key, dds("tex1_64x64_b_5.dds", 16), "b", {});
  const auto found = lookup(nullptr);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->size.width, 16u);
}

TEST_F(ReplacementDecoderTest, TheSynchronousSwitchReadsTheFileAtOnceEvenWhenEmpty) {
  // The switch is read once per process: a fresh one sets it before any lookup.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test binary anew for the child, which runs this test from its
  // beginning up to EXPECT_EXIT. Setup and this registration therefore happen in the child too.
  tex::register_file_replacement(key, dds("tex1_64x64_s_5.dds", 16), "s", {});
  const std::string sync_value = sablon::testing::kSwitchOn;
  // Nothing but the exit code comes back from the child, so it carries the verdict: 0 only if the
  // 16-wide texture was found and the flag stayed clear.
  EXPECT_EXIT(
      {
        sablon::platform::set_environment_variable("TAZEL_TEXREP_SYNC", sync_value);
        bool pending = false;
        const auto found = lookup(&pending);
        std::exit(found && *found && (*found)->size.width == 16 && !pending ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Without the switch the same lookup leaves the file to the decoder.
  bool pending = false;
  // The variable was set in the child alone, so this process still runs without it.
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_TRUE(pending);
}

TEST_F(ReplacementDecoderTest, AFileThatFailsIsNotTriedAgain) {
  const fs::path broken = folder / "tex1_64x64_c_5.dds";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is registered.
  std::ofstream{broken} << "not an image";
  tex::register_file_replacement(key, broken, "c", {});
  bool pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_TRUE(pending);
  // Starting from true means that the false checked below must have been written by the helper.
  bool last = true;
  EXPECT_FALSE(wait_for_replacement(&last).has_value());
  EXPECT_FALSE(last) << "the failure is picked up without a pending flag";
  bool later = false;
  // A further lookup finds nothing and queues nothing, because the failure stays with the entry.
  EXPECT_FALSE(lookup(&later).has_value());
  EXPECT_FALSE(later);
}

TEST_F(ReplacementDecoderTest, DataDecodedForAReplacedEntryIsDecodedAgainForTheNewOne) {
  const auto first = tex::register_file_replacement(key, dds("tex1_64x64_d_5.dds", 32), "d", {});
  bool pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  // The 32-wide file was already handed over when its entry is replaced under the same key. A
  // result 8 wide shows that the stale data was not used for the new entry.
  tex::unregister_replacement(first);
  tex::register_file_replacement(key, dds("tex1_64x64_e_5.dds", 8), "e", {});
  bool last = false;
  const auto found = wait_for_replacement(&last);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->size.width, 8u);
}

TEST_F(ReplacementDecoderTest, PaletteTexturesNeedEveryEntryTheirTexelsUse) {
  // An 8 x 4 C8 tile using entries 16 to 31: the key hashes the 32 palette bytes from offset 32.
  std::vector<u8> indices(32);
  // The values 16 to 31 come round twice over the 32 texels, so entry 31 is the highest one
  // needed.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<u8>(16 + i % 16);
  std::vector<u8> palette(64);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(i);
  const tex::TextureSourceKey c8{XXH64(indices.data(), 32, 0), XXH64(palette.data() + 32, 32, 0), 8, 4, GX_TF_C8, true};
  tex::register_file_replacement(c8, dds("tex1_8x4_f_g_9.dds", 4), "f", {});
  bool pending = false;
  // Forty bytes hold entries 0 to 19, while entry 31 ends at byte 64.
  EXPECT_FALSE(rep::find_replacement_for_guest(8, 4, GX_TF_C8, indices, std::span{palette}.first(40), &pending));
  EXPECT_FALSE(pending) << "a palette too short to hold entry 31 ends the lookup";
  EXPECT_FALSE(rep::find_replacement_for_guest(8, 4, GX_TF_C8, std::span{indices}.first(31), palette, &pending));
  EXPECT_FALSE(pending) << "texels shorter than one level are not looked up";
  // The same key with whole input is found, so the two empty results above came from the short
  // spans.
  const auto found = rep::find_replacement_for_guest(8, 4, GX_TF_C8, indices, palette, nullptr);
  ASSERT_TRUE(found && *found);
}

TEST_F(ReplacementDecoderTest, TheDecoderStopsAtShutdownAndStartsAgainAfterIt) {
  tex::register_file_replacement(key, dds("tex1_64x64_h_5.dds", 32), "h", {});
  bool pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  // Both files share one key, so the width of 16 found at the end can only come from the entry
  // registered after this stop, not from the 32-wide one before it.
  rep::shutdown();
  tex::register_file_replacement(key, dds("tex1_64x64_i_5.dds", 16), "i", {});
  pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_TRUE(pending);
  bool last = false;
  const auto found = wait_for_replacement(&last);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->size.width, 16u);
}

// The library's stop reaches the replacements through the frame core's texture entry: what was registered
// is gone and the decoder is stopped, so the next session starts with none.
TEST_F(ReplacementDecoderTest, TheFrameCoresTextureStopEndsTheReplacements) {
  orlith::gfx::Neighbours entries;
  // Fills the struct with the texture functions, so the test can stop and start them through the
  // same entries as the frame core.
  orlith::gfx::install_texture_entries(entries);
  tex::register_file_replacement(key, dds("tex1_64x64_j_5.dds", 32), "j", {});
  ASSERT_TRUE(rep::has_source_replacements());
  bool pending = false;
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_TRUE(pending);
  entries.textures_shutdown();
  EXPECT_FALSE(rep::has_source_replacements());
  pending = false;
  // No entry is left under the key, so the lookup has nothing to queue and the flag stays clear.
  EXPECT_FALSE(lookup(&pending).has_value());
  EXPECT_FALSE(pending);
  entries.textures_initialize();
}

}  // namespace
}  // namespace sablon::test
