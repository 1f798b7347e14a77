// Preparing the patched image before a launch: the cache named from the two SHA-1s, the refusals,
// and a write that fails half-way leaving nothing behind; the MSU-1 copy and its music packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "model_fixture.hpp"
#include "support/fault_injection.hpp"
#include "support/linux_tools.hpp"
#include "support/patch_encoder.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::bps_encode;
using sablon::testing::BpsAction;
using sablon::testing::ips_encode;
using sablon::testing::ModelHolder;
using sablon::testing::sha1sum;
using sablon::testing::TemporaryFolder;
using sablon::testing::tool_output;

// These tests write a small image and patch files to a temporary folder, have the model prepare a
// patched copy, and compare the bytes, paths and status texts it leaves. Expected digests come
// from command-line tools, not from the code under test. The fixtures set up the host and
// initialise the model with the image, after which a test selects a patch and asks for the launch
// preparation or accepts the MSU-1 offer. Failed writes are provoked by capping the file size, to
// check that neither a partial file nor a changed path remains.
std::vector<u8> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Member order matters here. The folder comes first because the paths are made from it, and the
// host keeps raw pointers into the cache path, the digest and the array, so these are declared
// before the model and outlive it.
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
    // The cast wraps at 256, so byte 100 is 3100 mod 256 = 28. That differs from the 'P' the
    // patches put there, so an unapplied patch can't pass unnoticed.
    for (int i = 0; i < 3000; ++i) source.push_back(static_cast<u8>(i * 31));  // fits one stdio buffer
    sablon::testing::write_bytes(image, source);
    std::filesystem::create_directory(cache);
    // The digest is taken from the file, so the image must be written first.
    sha1 = sha1sum(image);
    expected[0] = sha1.c_str();
    host.title = "Patch Game";
    host.console_name = "SUPER NINTENDO";
    // The host points at the array, not at the digest, so a test can swap the expected digest
    // through the array and initialise again.
    host.expected_sha1 = expected;
    host.expected_sha1_count = 1;
    host.cap_rom_patch = 1;
    host.patch_cache_dir = cache.c_str();
    host.host_persists_selection = 1;
    m.init(nullptr, &host, image.c_str());
  }
};

TEST(LauncherRomPatch, EachFormatLandsInTheCacheUnderBothDigests) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  PatchFixture f;
  ASSERT_TRUE(launcher_model_rom_verified(f.m.get()));
  std::vector<u8> target = f.source;
  target[100] = 'P';
  // Each patch makes the same single change at offset 100, so one target serves them all. The BPS
  // actions cover the whole image: 100 bytes read, 1 replaced and 3000 - 101 = 2899 copied from
  // offset 101.
  const std::vector<std::pair<const char*, std::vector<u8>>> patches = {
      {"fix.ips", ips_encode({{100, {'P'}}}, false)},
      {"fix.ips32", ips_encode({{100, {'P'}}}, true)},
      {"fix.bps", bps_encode(f.source, target,
                             {{BpsAction::SourceRead, 100},
                              {BpsAction::TargetRead, 1, 0, {'P'}},
                              {BpsAction::SourceCopy, f.source.size() - 101, 101}})},
  };
  // One model takes all the patches in turn, so each selection also has to replace the result of
  // the previous one.
  for (const auto& [name, bytes] : patches) {
    SCOPED_TRACE(name);
    const std::string patch = f.folder.file(name);
    sablon::testing::write_bytes(patch, bytes);
    launcher_model_set_rom_patch(f.m.get(), patch.c_str());
    ASSERT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 1) << f.m->rom_patch_status;
    // The name joins the image's digest, the patch's digest and the image's extension. A different
    // patch for the same image therefore gets a file of its own.
    const std::string expected = f.cache + "/" + f.sha1 + "-" + sha1sum(patch) + ".smc";
    EXPECT_STREQ(launcher_model_effective_rom_path(f.m.get()), expected.c_str());
    EXPECT_EQ(read(expected), target);
    // Despite the patch in its name, this field holds the digest of the patched result.
    EXPECT_STREQ(f.m->settings.rom_patch_sha1, sha1sum(expected).c_str());
    EXPECT_STREQ(f.m->rom_patch_status, "Patch prepared and checksum-verified.");
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(expected + ".tmp"));
  }
}

TEST(LauncherRomPatch, ADamagedPatchLeavesNoFileAndStopsTheLaunch) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  PatchFixture f;
  const std::string patch = f.folder.file("broken.ips");
  auto bytes = ips_encode({{100, {'P', 'Q', 'R'}}}, false);
  // Five bytes off the end remove the three-byte end marker and two of the three data bytes. The
  // record still announces three bytes but only 'P' is left.
  bytes.resize(bytes.size() - 5);  // the record's data cut short
  sablon::testing::write_bytes(patch, bytes);
  launcher_model_set_rom_patch(f.m.get(), patch.c_str());
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "Patch rejected: wrong source, invalid data, or checksum failure.");
  // An empty folder rules out a temporary file as well as a finished one.
  EXPECT_TRUE(std::filesystem::is_empty(f.cache));
  // After a rejection the path falls back to the unpatched image.
  EXPECT_STREQ(launcher_model_effective_rom_path(f.m.get()), f.image.c_str());
}

TEST(LauncherRomPatch, AWriteThatFailsAtTheFlushLeavesNoPartialCache) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  // The cache write goes through a buffered stream: with the file size capped below the image, the
  // writes are accepted into the buffer and the loss only shows when the buffer is flushed.
  PatchFixture f;
  const std::string patch = f.folder.file("fix.ips");
  sablon::testing::write_bytes(patch, ips_encode({{100, {'P'}}}, false));
  launcher_model_set_rom_patch(f.m.get(), patch.c_str());
  {
    // The cap of 1024 bytes is below the 3000 of the image. It is held in its own block so that it
    // ends right after the call, and the patch file is written before it starts.
    sablon::testing::FileSizeLimit limit(1024);
    EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  }
  EXPECT_STREQ(f.m->rom_patch_status, "Could not write the patched-ROM cache.");
  EXPECT_TRUE(std::filesystem::is_empty(f.cache));
  EXPECT_STREQ(f.m->patched_rom_path, "");
}

TEST(LauncherRomPatch, RefusalsBeforeAnythingIsRead) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  PatchFixture f;
  // With no patch selected the toggle is refused and patching stays off, which is why the
  // preparation that follows succeeds without doing anything.
  launcher_model_toggle_rom_patch(f.m.get());
  EXPECT_STREQ(f.m->rom_patch_status, "Select a patch file first.");
  EXPECT_EQ(f.m->settings.rom_patch_enabled, 0);
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 1);  // patching off: the launch goes on
  // Selecting a file that doesn't exist goes through. The error shows only when the launch is
  // prepared.
  launcher_model_set_rom_patch(f.m.get(), f.folder.file("missing.ips").c_str());
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "Could not read the source ROM or patch file.");
  f.expected[0] = "0000000000000000000000000000000000000000";
  // The image is checked against the expected digest during initialisation, so the model has to be
  // set up again for the changed digest to count.
  f.m.init(nullptr, &f.host, f.image.c_str());
  launcher_model_set_rom_patch(f.m.get(), f.folder.file("missing.ips").c_str());
  // The patch is missing again, yet the status speaks of verification: that check comes before
  // either file is read.
  EXPECT_EQ(launcher_model_prepare_rom_patch(f.m.get()), 0);
  EXPECT_STREQ(f.m->rom_patch_status, "The source ROM must verify before applying a patch.");
}

// A host that offers MSU-1 audio: its IPS patch, two packs, and the image's CRC-32 as Python's zlib gives it.
struct Msu1Fixture : PatchFixture {
  // The base fixture is complete by now, so its folder can be used here. It has already
  // initialised the model without MSU-1, hence the second initialisation at the end of the
  // constructor.
  std::string patch = folder.file("msu1.ips");
  TrelkLauncherCMsu1Pack packs[2] = {{"orchestra", "Orchestral"}, {"chip", "Chiptune"}};
  Msu1Fixture() {
    // The second record lies past the end of the 3000-byte image, so applying the patch has to
    // make the copy longer.
    sablon::testing::write_bytes(patch, ips_encode({{0x10, {'M', 'S', 'U', '1'}}, {4000, {0xEE}}}, false));
    // Python prints the checksum as a decimal number, which is what std::stoul reads by default.
    // Empty output would make it throw, so tests must do the tool check before building this
    // fixture.
    const std::string crc =
        tool_output("python3 -c \"import sys,zlib; print(zlib.crc32(open(sys.argv[1],'rb').read()))\" '" + image + "'");
    // With no SHA-1 to compare, the image is recognised by its CRC-32 alone.
    host.expected_sha1_count = 0;
    host.expected_crc32 = static_cast<u32>(std::stoul(crc));
    host.has_expected_crc32 = 1;
    host.cap_msu1 = 1;
    host.msu1_patch_path = patch.c_str();
    host.msu1_packs = packs;
    host.msu1_pack_count = 2;
    m.init(nullptr, &host, image.c_str());
  }
};

TEST(LauncherMsu1, TheCopyIsWrittenWholeOrNotAtAll) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  Msu1Fixture f;
  ASSERT_TRUE(f.m->rom_crc32_match);
  ASSERT_TRUE(f.m->msu1_patch_offer);
  // The copy goes beside the image, with .msu1 put in before the extension.
  const std::string copy = f.folder.file("Game.msu1.smc");
  std::vector<u8> expected = f.source;
  std::copy_n("MSU1", 4, expected.begin() + 0x10);
  // The last patched byte is at offset 4000, so the copy is 4001 bytes long, and the gap from 3000
  // to 3999 is filled with zeros.
  expected.resize(4001, 0);
  expected[4000] = 0xEE;

  // The copy fits the stream's buffer, so a capped file only fails when the buffer is flushed.
  testing::internal::CaptureStderr();
  {
    sablon::testing::FileSizeLimit limit(1024);
    launcher_model_apply_msu1_patch(f.m.get());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "launcher: short write to " + copy + "\n");
  EXPECT_FALSE(std::filesystem::exists(copy));
  // A failed write leaves the offer open and the image path as it was, so the same call can simply
  // be made again below.
  EXPECT_TRUE(f.m->msu1_patch_offer);
  EXPECT_FALSE(f.m->msu1_patch_done);
  EXPECT_STREQ(launcher_model_rom_path(f.m.get()), f.image.c_str());

  testing::internal::CaptureStderr();
  launcher_model_apply_msu1_patch(f.m.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "launcher: wrote MSU-1 patched ROM: " + copy + "\n");
  EXPECT_EQ(read(copy), expected);
  // On success the model switches to the copy and closes the offer.
  EXPECT_STREQ(launcher_model_rom_path(f.m.get()), copy.c_str());
  EXPECT_TRUE(f.m->msu1_patch_done);
  EXPECT_FALSE(f.m->msu1_patch_offer);
}

TEST(LauncherMsu1, ADeclinedOfferStaysClosedAndPacksAreChosenByTheirIds) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  Msu1Fixture f;
  launcher_model_skip_msu1_patch(f.m.get());
  EXPECT_FALSE(f.m->msu1_patch_offer);
  // Selecting the matching image again would be a reason to offer the patch anew, so this checks
  // that the refusal is remembered.
  launcher_model_set_rom(f.m.get(), f.image.c_str());
  EXPECT_FALSE(f.m->msu1_patch_offer);  // declined for the rest of the run
  // Without an open offer the call does nothing, and no copy appears.
  launcher_model_apply_msu1_patch(f.m.get());
  EXPECT_FALSE(std::filesystem::exists(f.folder.file("Game.msu1.smc")));

  // The string must outlive the table below, which keeps only a pointer to its characters.
  const std::string long_id(64, 'c');
  const struct {
    const char* id;
    bool taken;
    const char* stored;
  } cases[] = {{"chip", true, "chip"}, {"Chip", false, "chip"}, {long_id.c_str(), false, "chip"}, {"", true, ""}};
  // The cases build on each other: the first stores chip, and the two refused ids must leave it in
  // place. Ids are compared with case, so Chip is not chip.
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_model_set_msu1_pack(f.m.get(), c.id), c.taken) << c.id;
    EXPECT_STREQ(f.m->settings.msu1_pack, c.stored) << c.id;
  }
}

}  // namespace
