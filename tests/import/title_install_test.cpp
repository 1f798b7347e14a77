// The import of a game WAD into its managed profile, read back through the title services and outside
// tools; every refusal and every failing step leaves the profile as it was.
#include "import/title_install.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>

#include "../ios/tools.hpp"
#include "import/hex_text.hpp"
#include "import/wad.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "support/fault_injection.hpp"
#include "support/links.hpp"
#include "support/linux_tools.hpp"
#include "wad_fixture.hpp"

namespace sablon::import {
namespace {

using namespace sablon::import::testing;
using sablon::ios::testing::quoted;
using sablon::ios::testing::run_tool;
using sablon::testing::TemporaryFolder;

class Import : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(user()); }

  std::filesystem::path user() const { return folder_.path() / "user"; }
  std::filesystem::path profile() const { return managed_profile(user(), kGameTitle); }
  std::filesystem::path wad_file(const WadTitle& title, const std::string& name = "game.wad",
                                 std::optional<AesKey> under = std::nullopt) {
    const auto path = folder_.path() / name;
    const auto bytes = write_wad(title, under.value_or(common_), random_key());
    sablon::ios::testing::write_file(path, bytes);
    return path;
  }
  std::optional<BootRecord> import(const std::filesystem::path& wad, std::string& sentence) {
    return import_game_wad(
        {.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup}, common_,
        sentence);
  }

  TemporaryFolder folder_{"import"};
  AesKey common_ = random_key();
};

TEST_F(Import, InstallsATitleThatTheTitleServicesBootAndProve) {
  const WadTitle title = game_title();
  const auto wad = wad_file(title);
  std::string sentence;
  std::vector<float> fractions;
  const auto record =
      import_game_wad({.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup},
                      common_, sentence, [&](float fraction, const std::string&) { fractions.push_back(fraction); });
  ASSERT_TRUE(record) << sentence;
  EXPECT_EQ(fractions.back(), 1.0f);

  const auto root = profile();
  EXPECT_EQ(sablon::testing::read_text(root / "title/00010001/5342414e/content/title.tmd"),
            sablon::testing::read_text(folder_.path() / "game.wad").substr(0x300, title_tmd(title).size()));
  EXPECT_EQ(sablon::ios::testing::file_bytes(root / "title/00010001/5342414e/content/00000001.app"),
            title.contents[1].data);
  EXPECT_FALSE(std::filesystem::exists(root / "title/00010001/5342414e/content/00000002.app")) << "shared";
  EXPECT_EQ(sablon::ios::testing::file_bytes(root / "shared1/00000000.app"), title.contents[2].data);
  EXPECT_EQ(std::filesystem::file_size(root / "shared1/content.map"), 28u);
  EXPECT_TRUE(std::filesystem::is_directory(root / "title/00010001/5342414e/data"));
  EXPECT_FALSE(std::filesystem::exists(root / kImportLockFolder / "owner.tmp"));

  // The profile mounts with the game's ids, boots this title and proves every content.
  WiiFs* fs = wii_fs_mount(platform::path_to_utf8(root).c_str(), kGameUser, kGameGroup);
  ASSERT_NE(fs, nullptr);
  u64 boot = 0;
  EXPECT_TRUE(wii_fs_boot_title(fs, &boot));
  EXPECT_EQ(boot, kGameTitle);
  for (u32 index = 0; index < 3; ++index) EXPECT_TRUE(wii_es_verify_content(fs, kGameTitle, index)) << index;
  u32 views = 0;
  EXPECT_EQ(wii_es_ticket_views(fs, kGameTitle, nullptr, 0, &views), 0);
  EXPECT_EQ(views, 1u);
  wii_fs_unmount(fs);

  // game-wad.cfg names the WAD; boot.cfg's digests are those sha256sum finds (the WAD is made under a
  // fresh key each run, so no Linux run of the tool is kept for it).
  EXPECT_EQ(sablon::testing::read_text(user() / kSelectionFile), std::filesystem::absolute(wad).string() + "\n");
  EXPECT_EQ(verify_installed_title(user(), root, kGameTitle, sentence),
            root / "title/00010001/5342414e/content/00000001.app")
      << sentence;
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  const auto sums = run_tool(fmt::format("sha256sum {} {} | cut -c1-64", quoted(wad),
                                         quoted(root / "title/00010001/5342414e/content/00000001.app")));
  const std::string boot_cfg = sablon::testing::read_text(user() / kBootRecordFile);
  EXPECT_NE(boot_cfg.find("wad-sha256=" + sums.output.substr(0, 64)), std::string::npos) << boot_cfg;
  EXPECT_NE(boot_cfg.find("boot-sha256=" + sums.output.substr(65, 64)), std::string::npos) << boot_cfg;
}

TEST_F(Import, ANewVersionReplacesTheContentsAndKeepsTheSaves) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto data = profile() / "title/00010001/5342414e/data";
  sablon::testing::write_text(data / "save.bin", "progress");
  WadTitle next = game_title(2, 40);
  next.contents.erase(next.contents.begin());  // content 0 is gone in this version
  ASSERT_TRUE(import(wad_file(next, "v2.wad"), sentence)) << sentence;
  EXPECT_EQ(sablon::testing::read_text(data / "save.bin"), "progress");
  EXPECT_FALSE(std::filesystem::exists(profile() / "title/00010001/5342414e/content/00000000.app"));
  EXPECT_EQ(std::filesystem::file_size(profile() / "shared1/content.map"), 56u) << "one more shared content";
  EXPECT_EQ(std::filesystem::file_size(profile() / "sys/uid.sys"), 12u) << "one entry, kept";
  ASSERT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << sentence;

  // A changed boot content is found out before a run.
  sablon::testing::write_text(profile() / "title/00010001/5342414e/content/00000001.app", "changed");
  EXPECT_FALSE(verify_installed_title(user(), profile(), kGameTitle, sentence));
  EXPECT_NE(sentence.find("00000001.app has changed since it was imported"), std::string::npos) << sentence;
}

TEST_F(Import, RefusedWadsLeaveTheProfileAsItWas) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto before = tree_of(user());

  WadTitle other = game_title(2);
  other.title_id = 0x0001000148414241;
  WadTitle other_group = game_title(2);
  other_group.group_id = 0x4142;
  const auto flipped = wad_file(game_title(2), "flipped.wad");
  {
    auto bytes = sablon::ios::testing::file_bytes(flipped);
    bytes[bytes.size() - 100] ^= 1;
    sablon::ios::testing::write_file(flipped, bytes);
  }
  const auto truncated = wad_file(game_title(2), "truncated.wad");
  std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) - 5000);
  struct Case {
    std::filesystem::path wad;
    std::string reason;
  };
  const Case cases[] = {
      {wad_file(game_title(2), "wrong-key.wad", random_key()), "does not match its TMD digest"},
      {truncated, "is truncated"},
      {wad_file(other, "other.wad"), "holds title 00010001-48414241, not this game's 00010001-5342414e"},
      {wad_file(other_group, "group.wad"), "has the group id 4142, not this game's 3031"},
      {flipped, "that does not match its TMD digest"},
      {folder_.path() / "missing.wad", "cannot be read"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(import(c.wad, sentence)) << c.wad;
    EXPECT_NE(sentence.find(c.wad.string()), std::string::npos) << sentence;
    EXPECT_NE(sentence.find(c.reason), std::string::npos) << sentence;
    EXPECT_EQ(tree_of(user()), before) << c.wad;
  }
}

TEST_F(Import, AFailingWriteAtAnyStepLeavesTheProfileAsItWas) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  sablon::testing::write_text(profile() / "title/00010001/5342414e/data/save.bin", "progress");
  const auto before = tree_of(user());
  WadTitle next = game_title(2, 40);
  next.contents.push_back({.id = 7, .index = 3, .shared = true, .data = sablon::testing::pattern(50, 1)});
  const auto wad = wad_file(next, "v2.wad");
  u64 failed = 0;
  for (u64 allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 100u);
    {
      sablon::testing::ScopedChangeFault fault{static_cast<u32>(allowed + 1), sablon::testing::ChangeFault::Fail};
      if (import(wad, sentence)) break;
    }
    ++failed;
    EXPECT_NE(sentence.find("v2.wad cannot be installed"), std::string::npos) << sentence;
    EXPECT_EQ(tree_of(user()), before) << "after " << allowed << " changes: " << sentence;
  }
  EXPECT_GT(failed, 15u) << "the staged writes and every move of the commit";
  EXPECT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << sentence;
  EXPECT_EQ(sablon::testing::read_text(profile() / "title/00010001/5342414e/data/save.bin"), "progress");
}

// An import in a child process, which the test kills: the WAD, the user folder and the common key in hex.
[[maybe_unused]] const bool kImportRegistered =
    platform::register_child_work("game import", [](const std::vector<std::string>& texts) {
      AesKey common{};
      if (!decode_hex(texts.at(2), common)) return;
      std::string ignored;
      import_game_wad({.wad = platform::path_from_utf8(texts.at(0)),
                       .user_folder = platform::path_from_utf8(texts.at(1)),
                       .title_id = kGameTitle,
                       .uid = kGameUser,
                       .gid = kGameGroup},
                      common, ignored);
    });

TEST_F(Import, AnImportKilledAtAnyMomentKeepsTheSavesAndTheNextOneCompletes) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto save = profile() / "title/00010001/5342414e/data/save.bin";
  sablon::testing::write_text(save, "progress");
  const auto wad = wad_file(game_title(2, 40), "v2.wad");
  for (const u64 delay_us : {0, 200, 1000, 3000, 6000, 10000, 20000}) {
    sablon::testing::run_killed_after(
        delay_us, "game import", {platform::path_to_utf8(wad), platform::path_to_utf8(user()), encode_hex(common_)});
    EXPECT_EQ(sablon::testing::read_text(save), "progress") << delay_us;
    ASSERT_TRUE(import(wad, sentence)) << delay_us << ": " << sentence;
    EXPECT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << delay_us << ": " << sentence;
    std::error_code error;
    const auto staging = platform::list_folder(profile() / kImportLockFolder, error);
    ASSERT_TRUE(staging);
    EXPECT_EQ(staging->size(), 1u) << "the lock alone, no staging left";
  }
}

TEST_F(Import, AFailedFirstImportLeavesNoProfile) {
  std::filesystem::create_directories(user() / "nand");
  const auto before = tree_of(user());
  const auto wad = wad_file(game_title(1));
  std::string sentence;
  for (u64 allowed : {0, 3, 12}) {
    sablon::testing::ScopedChangeFault fault{static_cast<u32>(allowed + 1), sablon::testing::ChangeFault::Fail};
    EXPECT_FALSE(import(wad, sentence)) << allowed;
    EXPECT_EQ(tree_of(user()), before) << allowed << ": " << sentence;
  }
}

TEST_F(Import, RefusesAProfileWithALinkOrAnotherImportRunning) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto wad = wad_file(game_title(2), "v2.wad");

  SABLON_MAKE_LINK(std::filesystem::temp_directory_path(), profile() / "shared2" / "elsewhere");
  auto before = tree_of(user());
  EXPECT_FALSE(import(wad, sentence));
  EXPECT_NE(sentence.find("holds a link"), std::string::npos) << sentence;
  EXPECT_EQ(tree_of(user()), before);
  std::filesystem::remove(profile() / "shared2" / "elsewhere");

  std::error_code error;
  auto held =
      platform::File::open(profile() / kImportLockFolder / "owner", {.mode = platform::OpenMode::ReadWrite}, error);
  ASSERT_TRUE(held && held->try_lock_exclusive(error)) << error.message();
  before = tree_of(user());
  EXPECT_FALSE(import(wad, sentence));
  EXPECT_NE(sentence.find("another import into " + profile().string() + " is running"), std::string::npos) << sentence;
  EXPECT_EQ(tree_of(user()), before);
  held.reset();
  EXPECT_TRUE(import(wad, sentence)) << sentence;

  // A folder in the profile's place that is not a managed profile is never written into.
  std::filesystem::remove_all(profile());
  std::filesystem::create_directories(profile() / "title");
  before = tree_of(user());
  EXPECT_FALSE(import(wad, sentence));
  EXPECT_NE(sentence.find("has no profile marker"), std::string::npos) << sentence;
  EXPECT_EQ(tree_of(user()), before);
}

TEST_F(Import, KeepsTheUserIdsOfOtherTitlesAndRefusesAClash) {
  sablon::testing::ProfileBuilder builder{profile()};
  builder.uid(0x0000000100000002, 0x1000);
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto ids = sablon::ios::testing::file_bytes(profile() / "sys/uid.sys");
  ASSERT_EQ(ids.size(), 24u);
  EXPECT_EQ(load_be64(&ids[12]), kGameTitle);
  EXPECT_EQ(load_be32(&ids[20]), kGameUser);

  std::filesystem::remove_all(profile());
  sablon::testing::ProfileBuilder{profile()}.uid(0x0001000148414241, kGameUser);
  const auto before = tree_of(user());
  EXPECT_FALSE(import(wad_file(game_title(1)), sentence));
  EXPECT_NE(sentence.find("gives the user id 00001001 to another title"), std::string::npos) << sentence;
  EXPECT_EQ(tree_of(user()), before);
}

}  // namespace
}  // namespace sablon::import
