// Preparing the patched image before a launch: the cache named from the two SHA-1s, the refusals,
// and a write that fails half-way leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "model_fixture.hpp"
#include "support/fault_injection.hpp"
#include "support/patch_encoder.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::bps_encode;
using sablon::testing::BpsAction;
using sablon::testing::ips_encode;
using sablon::testing::ModelHolder;
using sablon::testing::sha1sum;
using sablon::testing::TemporaryFolder;

std::vector<u8> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct PatchFixture {
  TemporaryFolder folder{"rom-patch"};
  std::string image = folder.file("Game.smc");
  std::string cache = folder.file("cache");
  std::vector<u8> source;
  std::string sha1;
  TrelkLauncherCConfig host{};
  const char* expected[1] = {nullptr};
  ModelHolder m;

  PatchFixture() {
    for (int i = 0; i < 3000; ++i) source.push_back(static_cast<u8>(i * 31));  // fits one stdio buffer
    sablon::testing::write_bytes(image, source);
    std::filesystem::create_directory(cache);
    sha1 = sha1sum(image);
    expected[0] = sha1.c_str();
    host.title = "Patch Game";
    host.console_name = "SUPER NINTENDO";
    host.expected_sha1 = expected;
    host.expected_sha1_count = 1;
    host.cap_rom_patch = 1;
    host.patch_cache_dir = cache.c_str();
    host.host_persists_selection = 1;
    m.init(nullptr, &host, image.c_str());
  }
};

TEST(LauncherRomPatch, EachFormatLandsInTheCacheUnderBothDigests) {
  PatchFixture f;
  ASSERT_TRUE(launcher_model_rom_verified(f.m.get()));
  std::vector<u8> target = f.source;
  target[100] = 'P';
  const std::vector<std::pair<const char*, std::vector<u8>>> patches = {
      {"fix.ips", ips_encode({{100, {'P'}}}, false)},
      {"fix.ips32", ips_encode({{100, {'P'}}}, true)},
      {"fix.bps", bps_encode(f.source, target,
                             {{BpsAction::SourceRead, 100},
                              {BpsAction::TargetRead, 1, 0, {'P'}},
                              {BpsAction::SourceCopy, f.source.size() - 101, 101}})},
  };
  for (const auto& [name, bytes] : patches) {
    SCOPED_TRACE(name);
    const std::string patch = f.folder.file(name);
    sablon::testing::write_bytes(patch, bytes);
    launcher_model_set_rom_patch(f.m.get(), patch.c_str());
    ASSERT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 1) << f.m->rom_patch_status;
    const std::string expected = f.cache + "/" + f.sha1 + "-" + sha1sum(patch) + ".smc";
    EXPECT_STREQ(launcher_model_effective_rom_path(f.m.get()), expected.c_str());
    EXPECT_EQ(read(expected), target);
    EXPECT_STREQ(f.m->settings.rom_patch_sha1, sha1sum(expected).c_str());
    EXPECT_STREQ(f.m->rom_patch_status, "Patch prepared and checksum-verified.");
    EXPECT_FALSE(std::filesystem::exists(expected + ".tmp"));
  }
}

TEST(LauncherRomPatch, ADamagedPatchLeavesNoFileAndStopsTheLaunch) {
  PatchFixture f;
  const std::string patch = f.folder.file("broken.ips");
  auto bytes = ips_encode({{100, {'P', 'Q', 'R'}}}, false);
  bytes.resize(bytes.size() - 5);  // the record's data cut short
  sablon::testing::write_bytes(patch, bytes);
  launcher_model_set_rom_patch(f.m.get(), patch.c_str());
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "Patch rejected: wrong source, invalid data, or checksum failure.");
  EXPECT_TRUE(std::filesystem::is_empty(f.cache));
  EXPECT_STREQ(launcher_model_effective_rom_path(f.m.get()), f.image.c_str());
}

TEST(LauncherRomPatch, AWriteThatFailsAtTheFlushLeavesNoPartialCache) {
  // The cache write goes through a buffered stream: with the file size capped below the image, the
  // writes are accepted into the buffer and the loss only shows when the buffer is flushed.
  PatchFixture f;
  const std::string patch = f.folder.file("fix.ips");
  sablon::testing::write_bytes(patch, ips_encode({{100, {'P'}}}, false));
  launcher_model_set_rom_patch(f.m.get(), patch.c_str());
  {
    sablon::testing::FileSizeLimit limit(1024);
    EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  }
  EXPECT_STREQ(f.m->rom_patch_status, "Could not write the patched-ROM cache.");
  EXPECT_TRUE(std::filesystem::is_empty(f.cache));
  EXPECT_STREQ(f.m->patched_rom_path, "");
}

TEST(LauncherRomPatch, RefusalsBeforeAnythingIsRead) {
  PatchFixture f;
  launcher_model_toggle_rom_patch(f.m.get());
  EXPECT_STREQ(f.m->rom_patch_status, "Select a patch file first.");
  EXPECT_EQ(f.m->settings.rom_patch_enabled, 0);
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 1);  // patching off: the launch goes on
  launcher_model_set_rom_patch(f.m.get(), f.folder.file("missing.ips").c_str());
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "Could not read the source ROM or patch file.");
  f.expected[0] = "0000000000000000000000000000000000000000";
  f.m.init(nullptr, &f.host, f.image.c_str());
  launcher_model_set_rom_patch(f.m.get(), f.folder.file("missing.ips").c_str());
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "The source ROM must verify before applying a patch.");
}

}  // namespace
