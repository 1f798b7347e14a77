/*
 * Resolves textures directly and reads the cache's counters to tell whether each was found again,
 * hashed or uploaded. The cases cover lookup by content, dirty epochs that spare the hashing, EFB
 * copies that stand in for guest memory, and replacements loaded from a file. Textures point into
 * mem1, so rewriting those bytes changes what an existing PlanTexture describes. The fixture
 * resets the cache around each test, which lets the tests compare counters with exact numbers.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;

// Epochs the test hands out per guest address; unknown addresses get no answer.
std::map<std::uint32_t, std::uint64_t> g_epochs;
// The callback has no context argument, so its answers live in a global map. On an unknown address
// it returns false and leaves *epoch untouched.
bool epoch_of(std::uint32_t address, std::uint32_t, std::uint64_t* epoch) {
  const auto it = g_epochs.find(address);
  if (it == g_epochs.end()) return false;
  *epoch = it->second;
  return true;
}

class NativeTextureCacheTest : public NativeGpuTest {
 protected:
  void SetUp() override {
    NativeGpuTest::SetUp();
    // The base fixture is set up before the cache is reset and torn down after it, so both resets
    // run while the base is still up.
    reset_texture_cache();
    g_epochs.clear();
  }
  void TearDown() override {
    // Observers outlive a test unless removed, and a later one would then get answers from
    // g_epochs without having asked for them.
    set_texture_dirty_epoch_observer(nullptr);
    set_efb_copy_epoch_observer(nullptr);
    reset_texture_cache();
    NativeGpuTest::TearDown();
  }
  // An 8 x 8 I8 texture at `address` filled with `value`.
  gx::PlanTexture intensity(std::uint32_t address, std::uint8_t value) {
    // Writes guest memory as well as describing it. A second call for the same address changes the
    // bytes under any texture made earlier there.
    std::fill_n(mem1.begin() + address, 64, value);
    gx::PlanTexture t;
    t.guest_address = address;
    t.byte_size = 64;
    t.format = 1;
    t.width = 8;
    t.height = 8;
    t.host_texels = mem1.data() + address;
    t.host_texels_size = 64;
    return t;
  }
  // Counters keep moving, so a test that needs a value from before a step copies it into a local
  // first.
  const TextureCacheStats& stats() { return *texture_cache_stats(); }
};

TEST_F(NativeTextureCacheTest, WithoutAnObserverEveryResolutionHashesAndFindsTheContentAgain) {
  const gx::PlanTexture t = intensity(0x1000, 7);
  const orlith::gfx::TextureHandle first = resolve_texture_handle(t);
  ASSERT_NE(first, nullptr);
  const orlith::gfx::TextureHandle again = resolve_texture_handle(t);
  EXPECT_EQ(again, first);
  EXPECT_EQ(stats().uploads, 1u);
  // Both calls hash because nothing vouches for the bytes; the second hash matches the cached
  // content, hence two hashes but a single upload.
  EXPECT_EQ(stats().hashes, 2u);
  EXPECT_EQ(stats().epoch_unanswered, 2u);
  EXPECT_EQ(stats().hits, 1u);
  // Palette arguments of a direct format do not count.
  gx::PlanTexture with_palette = t;
  with_palette.has_palette = 1;
  with_palette.palette_address = 0x9000;
  with_palette.palette_entries = 16;
  // If the palette fields were part of the key for this format, this would be a second upload and
  // another handle.
  EXPECT_EQ(resolve_texture_handle(with_palette), first);
  EXPECT_EQ(stats().uploads, 1u);
}

TEST_F(NativeTextureCacheTest, AlternatingContentsAtOneAddressUploadAtEverySwitch) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_NE(resolve_texture_handle(intensity(0x1000, 1)), nullptr);
    ASSERT_NE(resolve_texture_handle(intensity(0x1000, 2)), nullptr);
  }
  // Three rounds of two contents. Were both kept, only the first round would upload and the count
  // would be 2.
  EXPECT_EQ(stats().uploads, 6u) << "each miss drops the other content's texture";
}

TEST_F(NativeTextureCacheTest, UnchangedEpochsAnswerWithoutHashing) {
  set_texture_dirty_epoch_observer(epoch_of);
  // The epoch has to be known before the first resolution; an address missing from the map goes
  // unanswered and is hashed on each use.
  g_epochs[0x1000] = 5;
  const gx::PlanTexture t = intensity(0x1000, 9);
  const orlith::gfx::TextureHandle first = resolve_texture_handle(t);
  EXPECT_EQ(stats().hashes, 1u);
  EXPECT_EQ(resolve_texture_handle(t), first);
  EXPECT_EQ(stats().generation_hits, 1u);
  // Small textures are checked once per presented frame all the same, so a missed write is seen.
  note_frame_presented();
  // The bytes change while the epoch stays at 5, as when a write goes unnoticed. Only the check
  // made once per presented frame can find this, so without the call above the old texture would
  // still be returned.
  std::fill_n(mem1.begin() + 0x1000, 64, 10);
  const orlith::gfx::TextureHandle rewritten = resolve_texture_handle(t);
  EXPECT_NE(rewritten, first);
  // The epoch moves but the bytes are those of the cached texture: found by key, not uploaded.
  const std::uint64_t uploads = stats().uploads;
  // A new epoch forces a hash, but the hash leads back to the texture already cached.
  g_epochs[0x1000] = 6;
  EXPECT_EQ(resolve_texture_handle(t), rewritten);
  EXPECT_EQ(stats().uploads, uploads);
}

TEST_F(NativeTextureCacheTest, APaletteTextureWithoutItsPaletteIsUploadedRaw) {
  gx::PlanTexture c8 = intensity(0x3000, 3);
  c8.format = 9;
  // The palette is described by address and entry count only, with no bytes supplied, so there is
  // nothing to hash and the texels go up unconverted.
  c8.has_palette = 1;
  c8.palette_entries = 256;
  c8.palette_address = 0x4000;
  ASSERT_NE(resolve_texture_handle(c8), nullptr);
  EXPECT_EQ(stats().raw_uploads, 1u);
  EXPECT_EQ(stats().palette_hashes, 0u);
}

TEST_F(NativeTextureCacheTest, APublishedCopyStandsWhileTheGuestBytesAreItsOwn) {
  gx::EfbCopyCommand copy{};
  copy.destination = 0x5000;
  // Four bytes for each of 8 x 8 texels, 256 in all. The size sampled below must agree with it.
  copy.destination_size = 64 * 4;
  copy.format = 6;
  copy.source_width = copy.source_height = 8;
  copy.dest_width = copy.dest_height = 8;
  copy.efb_has_alpha = 1;
  // The copy must exist before its memory is published, since publishing ties the bytes to a copy
  // already known at that address.
  copy_efb_to_texture(copy);
  const std::vector<std::uint8_t> bytes(copy.destination_size, 0x42);
  // Guest memory gets exactly the bytes that are published next. The copy stands because these two
  // agree, whatever the GPU texture itself holds.
  std::copy(bytes.begin(), bytes.end(), mem1.begin() + copy.destination);
  publish_efb_copy_memory(copy.destination, bytes.data(), copy.destination_size, 8, 8, 6);
  gx::PlanTexture sampled;
  sampled.guest_address = copy.destination;
  sampled.byte_size = copy.destination_size;
  sampled.format = 6;
  sampled.width = sampled.height = 8;
  sampled.host_texels = mem1.data() + copy.destination;
  sampled.host_texels_size = copy.destination_size;
  const orlith::gfx::TextureHandle copied = resolve_texture_handle(sampled);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(stats().uploads, 0u) << "the copy's own texture";
  gx::PlanTexture other_size = sampled;
  // Half the width gives 4 * 8 * 4 = 128 bytes at the same address.
  other_size.width = 4;
  other_size.byte_size = 64 * 2;
  resolve_texture_handle(other_size);
  std::uint64_t hits = 0, misses = 0;
  efb_copy_memory_stats(&hits, &misses);
  EXPECT_EQ(hits, 1u);
  EXPECT_EQ(misses, 1u) << "another size is not the copy";
  // The binding went with the failed check: the guest bytes are decoded from now on.
  const std::uint64_t uploads = stats().uploads;
  // The very description that matched before now yields another texture, although neither it nor
  // the guest bytes changed.
  EXPECT_NE(resolve_texture_handle(sampled), copied);
  EXPECT_EQ(stats().uploads, uploads + 1);
  // Publishing for an address without a copy changes nothing.
  publish_efb_copy_memory(0x7000, bytes.data(), 4, 1, 1, 6);
  (void)read_efb();
}

TEST_F(NativeTextureCacheTest, AnOverwrittenCopyIsDroppedAndCounted) {
  gx::EfbCopyCommand copy{};
  copy.destination = 0x6000;
  copy.destination_size = 64;
  copy.format = 6;
  copy.source_width = copy.source_height = 4;
  copy.dest_width = copy.dest_height = 4;
  copy_efb_to_texture(copy);
  std::vector<std::uint8_t> bytes(64, 1);
  publish_efb_copy_memory(copy.destination, bytes.data(), 64, 4, 4, 6);
  // Changed after publishing and then written to guest memory, so the guest bytes differ from the
  // published ones in one place out of 64. That alone must be enough to drop the copy.
  bytes[10] = 2;  // the game wrote over the copy
  std::copy(bytes.begin(), bytes.end(), mem1.begin() + copy.destination);
  gx::PlanTexture sampled;
  sampled.guest_address = copy.destination;
  sampled.byte_size = 64;
  sampled.format = 6;
  sampled.width = sampled.height = 4;
  sampled.host_texels = mem1.data() + copy.destination;
  sampled.host_texels_size = 64;
  resolve_texture_handle(sampled);
  std::uint64_t hits = 0, misses = 0;
  efb_copy_memory_stats(&hits, &misses);
  EXPECT_EQ(misses, 1u);
  EXPECT_EQ(stats().uploads, 1u) << "decoded from the guest bytes";
  (void)read_efb();
}

TEST_F(NativeTextureCacheTest, APendingReplacementIsBridgedByOneTextureUntilItIsTaken) {
  const gx::PlanTexture t = intensity(0x1000, 7);
  // A pack file of 16 x 16 texels for the 8 x 8 content, decoded in the background.
  const auto folder =
      std::filesystem::temp_directory_path() / ("native-pack-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "replacement.dds";
  const std::vector<std::uint8_t> rgba(16 * 16 * 4, 0x80);
  ASSERT_TRUE(orlith::gfx::dds::write_rgba8_dds(file, 16, 16, {rgba.data(), rgba.size()}));
  // The key describes the guest content, not the file: a hash of its 64 bytes with its own 8 x 8
  // size and format 1. It must be computed after intensity() has written those bytes.
  const orlith::texture::TextureSourceKey key{XXH64(mem1.data() + 0x1000, 64, 0), 0, 8, 8, 1, false};
  orlith::texture::register_file_replacement(key, file, "native replacement", {});

  orlith::gfx::TextureHandle stand_in;
  orlith::gfx::TextureHandle replaced;
  while (replaced == nullptr) {  // however long the decoder takes on this host
    const orlith::gfx::TextureHandle got = resolve_texture_handle(t);
    ASSERT_NE(got, nullptr);
    // Width tells the two apart: 16 for the replacement, 8 for the texture made from guest bytes.
    if (got->size.width == 16) {
      replaced = got;
    } else {
      if (stand_in == nullptr) stand_in = got;
      EXPECT_EQ(got, stand_in) << "one bridging texture while the file decodes";
      std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
  }
  ASSERT_NE(replaced, nullptr) << "the replacement was never taken";
  EXPECT_EQ(replaced->size.height, 16u);
  const std::uint64_t uploads = stats().uploads;
  // A decoder that finishes before the first resolution leaves stand_in null, and then the
  // replacement is the only upload.
  EXPECT_EQ(uploads, stand_in != nullptr ? 2u : 1u) << "the bridging texture, then the replacement";
  EXPECT_EQ(resolve_texture_handle(t), replaced) << "cached under the content's key";
  EXPECT_EQ(stats().uploads, uploads);
  orlith::gfx::texture_replacement::shutdown();  // forgets the pack and ends its decoder
  // Comes after the shutdown, so that no decoder is still reading the file when its folder goes.
  std::filesystem::remove_all(folder);
  (void)read_efb();
}

}  // namespace
}  // namespace native_test
