// The import of a game WAD into its managed profile, read back through the title services and outside
// tools; every refusal and every failing step leaves the profile as it was.
#include "import/title_install.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

#include "../ios/tools.hpp"
#include "import/hex_text.hpp"
#include "import/install_commit.hpp"
#include "import/wad.hpp"
#include "ios/fs/es_records.hpp"
#include "ios/fs/wii_es.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/fs/wii_fs_record.hpp"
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
  std::optional<BootRecord> import(const std::filesystem::path& wad, std::string& sentence,
                                   ImportRefusal* refusal = nullptr) {
    return import_game_wad(
        {.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup}, common_,
        sentence, {}, refusal);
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

// A large content moves the bar as it is checked and as it is written, not only as the next one starts; the
// bar never goes back.
TEST_F(Import, ALargeContentMovesTheProgressAsItIsReadAndWritten) {
  WadTitle title = game_title();
  title.contents[0].data = sablon::testing::pattern(6u << 20, 7);
  const auto wad = wad_file(title);
  std::string sentence;
  std::map<std::string, int> steps;  // by status, the fractions told
  float last = 0.0f;
  bool backwards = false;
  const auto record =
      import_game_wad({.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup},
                      common_, sentence, [&](float fraction, const std::string& status) {
                        backwards = backwards || fraction < last;
                        last = fraction;
                        ++steps[status];
                      });
  ASSERT_TRUE(record) << sentence;
  EXPECT_FALSE(backwards);
  EXPECT_GE(steps["Checking content 1 of 3"], 5);
  EXPECT_GE(steps["Writing content 1 of 3"], 5);
  EXPECT_EQ(last, 1.0f);
}

// The bar is read as the time left: each pass over the contents moves it by the bytes it has passed, and
// the pass that writes them, doing the check's work and the writing besides, takes more of it than the
// check and less than twice as much; the steps around the two passes take next to none.
TEST_F(Import, TheBarKeepsOnePaceThroughTheImport) {
  WadTitle title = game_title();
  title.contents[0].data = sablon::testing::pattern(4u << 20, 7);
  title.contents[2].data = sablon::testing::pattern(1u << 20, 8);
  title.contents.push_back({.id = 3, .index = 3, .data = sablon::testing::pattern(2u << 20, 9)});
  const auto wad = wad_file(title);
  std::vector<std::pair<float, std::string>> told;
  std::string sentence;
  const auto record = import_game_wad(
      {.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup}, common_,
      sentence, [&](float fraction, const std::string& status) { told.emplace_back(fraction, status); });
  ASSERT_TRUE(record) << sentence;
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
  EXPECT_EQ(told.back(), std::pair(1.0f, std::string("Installed")));

  // Where each pass begins and ends on the bar, and where it is as each content begins.
  struct Pass {
    float from = 2.0f, to = -1.0f;
    std::map<std::string, float> starts;
  };
  std::map<std::string, Pass> passes;
  for (const auto& [fraction, status] : told) {
    if (status.find(" content ") == std::string::npos) continue;
    const std::string doing = status.substr(0, status.find(' '));
    Pass& pass = passes[doing];
    pass.from = std::min(pass.from, fraction);
    pass.to = std::max(pass.to, fraction);
    pass.starts.emplace(status, fraction);
  }
  ASSERT_EQ(passes.size(), 2u);
  const Pass& check = passes["Checking"];
  const Pass& write = passes["Writing"];
  const float check_share = write.from - check.from;
  const float write_share = 1.0f - write.from;
  EXPECT_LT(check.from, 0.01f);
  EXPECT_GT(write_share, check_share);
  EXPECT_LT(write_share, 2 * check_share);
  EXPECT_GT(write.to, 1.0f - 0.02f) << "the commit's moves take next to none of the bar";

  // Within a pass the bar stands at the share of the contents' bytes passed.
  u64 total = 0;
  for (const auto& content : title.contents) total += content.data.size();
  for (const auto& [doing, pass] : passes) {
    const float span = doing == "Checking" ? check_share : write_share;
    u64 before = 0;
    for (std::size_t i = 0; i < title.contents.size(); ++i) {
      const std::string status = fmt::format("{} content {} of 4", doing, i + 1);
      ASSERT_TRUE(pass.starts.contains(status)) << status;
      EXPECT_NEAR(pass.starts.at(status), pass.from + span * static_cast<float>(before) / static_cast<float>(total),
                  0.02f)
          << status;
      before += title.contents[i].data.size();
    }
  }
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
  // What a launch of the installed title would refuse is refused before anything is replaced.
  WadTitle crowded = game_title(2);
  for (u16 i = 3; i <= 4096; ++i) crowded.contents.push_back({.id = i, .index = i, .data = {u8(i)}});
  WadTitle empty_boot = game_title(2);
  empty_boot.contents[1].data.clear();
  WadTitle tiny_boot = game_title(2);
  tiny_boot.contents[1].data = {0x42};
  const auto limited = wad_file(game_title(2), "limited.wad");
  {
    auto bytes = sablon::ios::testing::file_bytes(limited);
    const auto align = [](u64 at) { return (at + 63) & ~u64{63}; };
    const u64 ticket_at = align(align(align(0x20) + load_be32(&bytes[8])) + load_be32(&bytes[12]));
    store_be32(&bytes[ticket_at + kTicketLimits + 8], 1);  // the second limit: a count of plays
    sablon::ios::testing::write_file(limited, bytes);
  }
  // Each refusal about the file ends with what to do about it; a file the system cannot read, or one whose
  // sentence already says it, has no more.
  constexpr std::string_view kCopy = "Copy or download the WAD again, or choose this game's WAD.";
  constexpr std::string_view kChoose = "Choose this game's WAD.";
  struct Case {
    std::filesystem::path wad;
    std::string reason;
    std::string_view action;
  };
  const Case cases[] = {
      {wad_file(game_title(2), "wrong-key.wad", random_key()),
       "does not open with the common key that opens the installed game: the WAD is damaged, or it belongs to "
       "another key.",
       ""},
      {truncated, "is truncated", "The copy is incomplete: copy or download the WAD again."},
      {wad_file(other, "other.wad"), "holds title 00010001-48414241, not this game's 00010001-5342414e", kChoose},
      {wad_file(other_group, "group.wad"), "has the group id 4142, not this game's 3031", kChoose},
      {flipped, "is damaged: copy it again from where it came.", ""},
      {folder_.path() / "missing.wad", "cannot be read", ""},
      {wad_file(crowded, "crowded.wad"), "has a TMD that lists 4097 contents, more than the 4096 a title may have",
       kCopy},
      {wad_file(empty_boot, "empty-boot.wad"), "has an empty boot content 00000001", kCopy},
      {wad_file(tiny_boot, "tiny-boot.wad"),
       "holds a boot content 00000001 that is no program the console runs: it is truncated: 1 bytes", kCopy},
      {limited, "has a ticket that limits how the title may be played",
       "Choose a WAD of the whole game, without limits."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(import(c.wad, sentence)) << c.wad;
    EXPECT_NE(sentence.find(c.wad.string()), std::string::npos) << sentence;
    EXPECT_NE(sentence.find(c.reason), std::string::npos) << sentence;
    if (c.action.empty()) {
      EXPECT_TRUE(sentence.ends_with(".") && sentence.find(". ") == std::string::npos) << sentence;
    } else {
      EXPECT_TRUE(sentence.ends_with(std::string(". ") + std::string(c.action))) << sentence;
    }
    EXPECT_EQ(tree_of(user()), before) << c.wad;
  }
}

// Contents that miss their digests tell a wrong key from a damaged file as far as their bytes allow: a key
// under which nothing matches is asked for again, unless the installed title proves it good.
TEST_F(Import, ContentsThatMissTheirDigestsTellAWrongKeyFromADamagedFile) {
  const auto flip_in = [&](const std::filesystem::path& wad, u16 index, u64 at) {
    auto bytes = sablon::ios::testing::file_bytes(wad);
    WadRefusal reason;
    const auto read = read_wad(bytes, reason);
    ASSERT_TRUE(read) << reason.text;
    for (const WadContent& content : read->contents)
      if (content.index == index) bytes[content.offset + at] ^= 1;
    sablon::ios::testing::write_file(wad, bytes);
  };
  WadTitle boot_only = game_title(2);
  boot_only.contents.erase(boot_only.contents.begin());
  boot_only.contents.pop_back();
  const std::string ask = "The WAD does not open with this common key. Choose the key that belongs to it.";
  struct Case {
    const char* what;
    bool installed;  // a title installed under the key from a WAD that is still there
    std::filesystem::path wad;
    std::string sentence;  // the whole sentence, the WAD's path written as @
  };
  const auto other_key = wad_file(game_title(2), "other-key.wad", random_key());
  const auto one_damaged = wad_file(game_title(2), "one-damaged.wad");
  flip_in(one_damaged, 0, 500);
  const auto boot_damaged = wad_file(boot_only, "boot-damaged.wad");
  flip_in(boot_damaged, 1, 40000);
  const auto only_boot_other_key = wad_file(boot_only, "boot-other-key.wad", random_key());
  const std::string damaged = "The game WAD @ is damaged: copy it again from where it came.";
  const Case cases[] = {
      {"another key, nothing installed", false, other_key, ask},
      {"another key, a single content", false, only_boot_other_key, ask},
      {"another key, the key proven by the installed title", true, other_key,
       "The game WAD @ does not open with the common key that opens the installed game: the WAD is damaged, or it "
       "belongs to another key."},
      {"one content damaged beside contents that match", false, one_damaged, damaged},
      {"the boot content damaged past its header, nothing else to match", false, boot_damaged, damaged},
      {"the boot content damaged, the key proven", true, boot_damaged, damaged},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(user());
    std::filesystem::create_directories(user());
    std::string sentence;
    if (c.installed) {
      ASSERT_TRUE(import(wad_file(game_title(1), "installed.wad"), sentence)) << sentence;
    }
    auto refusal = ImportRefusal::kWrongKey;
    EXPECT_FALSE(import(c.wad, sentence, &refusal)) << c.what;
    std::string expected = c.sentence;
    if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, c.wad.string());
    EXPECT_EQ(sentence, expected) << c.what;
    // Only the key's own refusal is told as one, so that the key block can say the key does not open it.
    EXPECT_EQ(refusal, c.sentence == ask ? ImportRefusal::kWrongKey : ImportRefusal::kOther) << c.what;
  }
  // An installed title whose WAD is gone proves nothing of the key.
  std::filesystem::remove(folder_.path() / "installed.wad");
  std::string sentence;
  EXPECT_FALSE(import(other_key, sentence));
  EXPECT_EQ(sentence, ask);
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
    EXPECT_EQ(sentence.find("(Success)"), std::string::npos) << sentence;
    EXPECT_EQ(tree_of(user()), before) << "after " << allowed << " changes: " << sentence;
  }
  EXPECT_GT(failed, 15u) << "the staged writes and every move of the commit";
  EXPECT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << sentence;
  EXPECT_EQ(sablon::testing::read_text(profile() / "title/00010001/5342414e/data/save.bin"), "progress");
}

[[maybe_unused]] const bool kImportRegistered = platform::register_child_work("game import", import_in_child);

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

// The contents are written as they are read a second time: a WAD changed in between, in a content or
// anywhere else, is refused, and nothing of it is installed.
TEST_F(Import, AWadChangedWhileItIsImportedIsRefused) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto before = tree_of(user());
  struct Case {
    const char* where;
    u64 at;  // from the start of the file, or of the boot content's stored bytes
    bool in_boot;
    const char* reason;
  };
  const Case cases[] = {
      {"a content", 100, true, "does not match its TMD digest"},
      {"the certificates", 0x40, false, "the game WAD changed while it was imported"},
  };
  for (const Case& c : cases) {
    const auto wad = wad_file(game_title(2, 40), "v2.wad");
    auto bytes = sablon::ios::testing::file_bytes(wad);
    WadRefusal ignored;
    const auto read = read_wad(bytes, ignored);
    ASSERT_TRUE(read);
    const u64 at = c.at + (c.in_boot ? read->boot_content().offset : 0);
    bool changed = false;
    const auto record = import_game_wad(
        {.wad = wad, .user_folder = user(), .title_id = kGameTitle, .uid = kGameUser, .gid = kGameGroup}, common_,
        sentence, [&](float, const std::string& status) {
          if (changed || status != "Writing the title") return;
          bytes[at] ^= 0x5a;
          sablon::ios::testing::write_file(wad, bytes);
          changed = true;
        });
    ASSERT_TRUE(changed) << c.where;
    EXPECT_FALSE(record) << c.where;
    EXPECT_NE(sentence.find(c.reason), std::string::npos) << c.where << ": " << sentence;
    EXPECT_EQ(tree_of(user()), before) << c.where;
  }
}

// Child work: the import of import_in_child's first three texts with the memory of the child allowed to grow
// by no more than texts[3] bytes.
void import_in_little_memory(const std::vector<std::string>& texts) {
  const platform::MemoryGrowthLimit limit{std::stoull(texts.at(3))};
  import_in_child({texts.begin(), texts.begin() + 3});
}

[[maybe_unused]] const bool kLittleMemoryRegistered =
    platform::register_child_work("game import in little memory", import_in_little_memory);

// The import reads the WAD in pieces: a WAD larger than the memory the import may take, whose every content
// is too, installs whole.
TEST_F(Import, AWadLargerThanTheMemoryItMayTakeImportsWhole) {
  constexpr u32 kContent = 20u << 20;
  constexpr u64 kAllowed = 32u << 20;
  WadTitle title = game_title(1);
  for (u16 index : {3, 4, 5})
    title.contents.push_back({.id = index, .index = index, .data = sablon::testing::pattern(kContent, u8(index))});
  const auto wad = wad_file(title);
  ASSERT_GT(std::filesystem::file_size(wad), 3 * kContent);
  sablon::testing::run_killed(
      "game import in little memory",
      {platform::path_to_utf8(wad), platform::path_to_utf8(user()), encode_hex(common_), std::to_string(kAllowed)});
  std::string sentence;
  EXPECT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << sentence;
  for (u16 index : {3, 4, 5})
    EXPECT_EQ(
        sablon::ios::testing::file_bytes(profile() / fmt::format("title/00010001/5342414e/content/{:08x}.app", index)),
        title.contents[index].data)
        << index;
}

// The files of the install in a user folder: what boot.cfg, game-wad.cfg and the profile hold, but not the
// import's lock and staging, the profile marker, nor empty folders, which hold no install of their own.
std::map<std::string, std::string> install_of(const std::filesystem::path& user) {
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : tree_of(user)) {
    const bool machinery = name.find(kImportLockFolder) != std::string::npos ||
                           name.find(std::string(nand::kProfileMarkerName)) != std::string::npos;
    if (bytes != "/" && !machinery) files.emplace(name, bytes);
  }
  return files;
}

class KilledImport : public Import {
 protected:
  void copy_user(const std::filesystem::path& from) {
    std::filesystem::remove_all(user());
    std::filesystem::copy(from, user(), std::filesystem::copy_options::recursive);
  }
  // Settles what the import left, as the next start does, and says which install the user folder holds:
  // 0 the old one, 1 the new one, -1 neither. The lock folder keeps no staging folder.
  int next_start(const std::string& when) {
    std::string sentence;
    EXPECT_TRUE(settle_cut_short_install(user(), kGameTitle, sentence)) << when << ": " << sentence;
    std::error_code error;
    const auto locked = platform::list_folder(profile() / kImportLockFolder, error);
    if (locked) {
      for (const auto& entry : *locked) EXPECT_EQ(entry.name, "owner") << when;
    }
    const auto now = install_of(user());
    if (now == before_) return 0;
    if (now == after_) {
      EXPECT_TRUE(verify_installed_title(user(), profile(), kGameTitle, sentence)) << when << ": " << sentence;
      return 1;
    }
    ADD_FAILURE() << when << " leaves parts of both installs";
    return -1;
  }

  TemporaryFolder prepared_{"prepared"};
  std::map<std::string, std::string> before_, after_;
};

// Every step of an import, over no title and over an installed one, is a point where the program may die.
// At each, the next start finds the old install or the new one, and the next import completes.
TEST_F(KilledImport, AKillAtAnyStepLeavesTheOldInstallOrTheNewOne) {
  const auto wad = wad_file(game_title(2, 40), "v2.wad");
  for (const bool installed : {false, true}) {
    std::filesystem::remove_all(user());
    std::filesystem::create_directories(user());
    std::string sentence;
    if (installed) {
      ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
      sablon::testing::write_text(profile() / "title/00010001/5342414e/data/save.bin", "progress");
    }
    std::filesystem::remove_all(prepared_.path() / "user");
    std::filesystem::copy(user(), prepared_.path() / "user", std::filesystem::copy_options::recursive);
    before_ = install_of(user());
    ASSERT_TRUE(import(wad, sentence)) << sentence;
    after_ = install_of(user());
    ASSERT_NE(before_, after_);

    int seen[2] = {0, 0};
    u32 step = 1;
    for (bool killed = true; killed; ++step) {
      ASSERT_LT(step, 200u);
      copy_user(prepared_.path() / "user");
      killed = sablon::testing::run_killed("game import", {platform::path_to_utf8(wad), platform::path_to_utf8(user()),
                                                           encode_hex(common_), std::to_string(step)});
      const std::string when = fmt::format("{} at step {}", installed ? "an update" : "a first import", step);
      const int state = next_start(when);
      if (state >= 0) ++seen[state];
      ASSERT_TRUE(import(wad, sentence)) << when << ": " << sentence;
      EXPECT_EQ(install_of(user()), after_) << when;
    }
    EXPECT_GT(seen[0], 10) << step << " steps";
    EXPECT_GT(seen[1], 0) << step << " steps";
  }
}

// A start that settles a commit may itself meet a failing disk at any of its steps: it then undoes the
// commit instead, or leaves it for the start after, which still finds one whole install.
TEST_F(KilledImport, ASettlingThatFailsAtAnyStepLeavesOneInstall) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  sablon::testing::write_text(profile() / "title/00010001/5342414e/data/save.bin", "progress");
  const auto wad = wad_file(game_title(2, 40), "v2.wad");
  std::filesystem::copy(user(), prepared_.path() / "user", std::filesystem::copy_options::recursive);
  before_ = install_of(user());
  ASSERT_TRUE(import(wad, sentence)) << sentence;
  after_ = install_of(user());

  u32 commits_cut = 0;
  for (u32 step = 1;; ++step) {
    ASSERT_LT(step, 200u);
    copy_user(prepared_.path() / "user");
    const bool killed = sablon::testing::run_killed(
        "game import",
        {platform::path_to_utf8(wad), platform::path_to_utf8(user()), encode_hex(common_), std::to_string(step)});
    if (!killed) break;
    std::error_code error;
    const auto staged = platform::list_folder(profile() / kImportLockFolder, error);
    ASSERT_TRUE(staged);
    const auto cut = std::find_if(staged->begin(), staged->end(), [&](const platform::FolderEntry& entry) {
      return std::filesystem::exists(profile() / kImportLockFolder / entry.name / kCommitRecordFile);
    });
    if (cut == staged->end()) continue;
    ++commits_cut;
    std::filesystem::copy(user(), prepared_.path() / "cut", std::filesystem::copy_options::recursive);
    for (u32 failing = 1;; ++failing) {
      ASSERT_LT(failing, 100u);
      copy_user(prepared_.path() / "cut");
      bool reached;
      {
        sablon::testing::ScopedChangeFault fault{failing, sablon::testing::ChangeFault::Fail};
        settle_cut_short_install(user(), kGameTitle, sentence);
        reached = fault.reached();
      }
      next_start(fmt::format("a commit cut at step {}, settled with step {} failing", step, failing));
      if (!reached) break;
    }
    std::filesystem::remove_all(prepared_.path() / "cut");
  }
  EXPECT_GT(commits_cut, 5u);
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

// A damaged file of the profile is named with what the person can do, and doing it lets the import through.
TEST_F(Import, ADamagedProfileFileIsRefusedWithWhatToDoAboutIt) {
  std::string sentence;
  ASSERT_TRUE(import(wad_file(game_title(1)), sentence)) << sentence;
  const auto wad = wad_file(game_title(2), "v2.wad");
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"shared1/content.map", std::string(57, '0'), "content.map is damaged (57 bytes, not a whole number of 28-byte"},
      {"shared1/content.map", std::string(28, 'z'), "content.map is damaged (record 1 names no content file)"},
      {"sys/uid.sys", std::string(13, '\0'), "uid.sys is damaged (13 bytes, not a whole number of 12-byte entries)"},
  };
  for (const Case& c : cases) {
    sablon::testing::write_text(profile() / c.file, c.bytes);
    const auto before = tree_of(user());
    EXPECT_FALSE(import(wad, sentence)) << c.reason;
    EXPECT_NE(sentence.find(c.reason), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("delete it, or move it out of the profile, and import the game WAD again"),
              std::string::npos)
        << sentence;
    EXPECT_EQ(tree_of(user()), before);
    std::filesystem::remove(profile() / c.file);
    EXPECT_TRUE(import(wad, sentence)) << c.file << ": " << sentence;
  }

  // The lock's own failure is named, not that of a second try that meets the file the first could not open.
  const auto owner = profile() / kImportLockFolder / "owner";
  std::filesystem::remove(owner);
  std::filesystem::create_directory(owner);
  EXPECT_FALSE(import(wad, sentence));
  EXPECT_NE(sentence.find("the import lock " + owner.string() + " cannot be opened ("), std::string::npos) << sentence;
  EXPECT_EQ(sentence.find("File exists"), std::string::npos) << sentence;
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
