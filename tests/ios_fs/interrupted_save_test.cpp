// Saves cut short by a killed process or a failing write leave a profile that mounts with its old or its
// new table, and whose side files can still be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "ios/fs/host_file_system.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "mounted_profile.hpp"
#include "platform/path_text.hpp"
#include "support/fault_injection.hpp"
#include "support/nand_state.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;

// A profile whose table marks /keep with owner 77; a table that failed to load would forget that.
void prepare(const fs::path& root) {
  ProfileBuilder builder(root);
  auto nand = mount(root);
  ASSERT_EQ(create_directory(nand.get(), "/keep"), 0);
  const auto owned = attribute_record("/keep", 77, 7, 3, 3, 3);
  ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, owned), 0);
}

// Keeps saving: files come and go below /keep and the side files are rewritten.
[[noreturn]] void churn(const fs::path& root) {
  auto nand = mount(root);
  for (u32 i = 0;; ++i) {
    const std::string path = "/keep/f" + std::to_string(i % 40);
    if (create_file(nand.get(), path) != 0) delete_entry(nand.get(), path);
    const auto store = pattern(9 + 39 * (i % 5), static_cast<u8>(i));
    wii_fs_bt_write(nand.get(), store.data(), static_cast<u32>(store.size()));
  }
}
[[maybe_unused]] const bool kChurnRegistered = register_child_work(
    "churn", [](const std::vector<std::string>& texts) { churn(platform::path_from_utf8(texts.at(0))); });

TEST(InterruptedSave, AKilledProcessLeavesALoadableTableAndWritableSideFiles) {
  TemporaryFolder folder("killed");
  ASSERT_NO_FATAL_FAILURE(prepare(folder.path()));
  int killed = 0;
  for (u64 attempt = 0; attempt < 24; ++attempt) {
    killed += run_killed_after(2000 + 1500 * attempt, "churn", {platform::path_to_utf8(folder.path())});
    auto nand = mount(folder.path());
    ASSERT_NE(nand, nullptr) << attempt;
    EXPECT_EQ(attributes(nand.get(), "/keep").owner, 77u) << attempt;
    const auto table = ProfileBuilder(folder.path()).read("/fst.bin");
    EXPECT_EQ(table.size() % 32, 0u) << attempt;
    // Every entry of the table is listed, and every listed file has its table entry.
    for (const auto& name : list(nand.get(), "/keep")) EXPECT_EQ(attributes(nand.get(), "/keep/" + name).result, 0);
    std::array<u8, 512> store{};
    u32 size = 0;
    ASSERT_TRUE(wii_fs_bt_read(nand.get(), store.data(), store.size(), &size)) << attempt;
    EXPECT_TRUE(size == 0 || (size >= 9 && (size - 9) % 39 == 0)) << size << ": a whole store, old or new";
    const auto fresh = pattern(48);
    EXPECT_TRUE(wii_fs_bt_write(nand.get(), fresh.data(), 48)) << attempt;
  }
  EXPECT_GT(killed, 12) << "most runs must be cut short to mean anything";
}

TEST(InterruptedSave, AFailingTableWriteKeepsTheOldTable) {
  TemporaryFolder folder("full");
  ASSERT_NO_FATAL_FAILURE(prepare(folder.path()));
  const auto before = ProfileBuilder(folder.path()).read("/fst.bin");
  auto nand = mount(folder.path());
  {
    FileSizeLimit limit(before.size());  // the next table is one record longer
    EXPECT_EQ(create_file(nand.get(), "/keep/new"), -117);
  }
  EXPECT_EQ(ProfileBuilder(folder.path()).read("/fst.bin"), before);
  EXPECT_FALSE(fs::exists(folder.path() / "fst.bin.tmp"));
  auto again = mount(folder.path());
  EXPECT_EQ(attributes(again.get(), "/keep").owner, 77u);
  EXPECT_EQ(create_file(again.get(), "/keep/other", 3, 1, 0), 0);
  auto third = mount(folder.path());
  EXPECT_EQ(attributes(third.get(), "/keep/other").group_mode, 1);
}

TEST(InterruptedSave, AttributesThatCouldNotBeSavedAreNotSavedLater) {
  TemporaryFolder folder("attributes");
  ASSERT_NO_FATAL_FAILURE(prepare(folder.path()));
  const auto table = ProfileBuilder(folder.path()).read("/fst.bin");
  auto nand = mount(folder.path());
  {
    FileSizeLimit limit(table.size() - 1);
    EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, attribute_record("/keep", 78, 7, 1, 1, 1)), -117);
  }
  EXPECT_EQ(attributes(nand.get(), "/keep").owner, 77u);
  ASSERT_EQ(create_file(nand.get(), "/keep/later"), 0);
  auto again = mount(folder.path());
  EXPECT_EQ(attributes(again.get(), "/keep").owner, 77u) << "the next save does not carry the refused change";
}

TEST(InterruptedSave, AFailingFileWriteAnswersNoAccessAndKeepsThePosition) {
  TemporaryFolder folder("full");
  ProfileBuilder(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_file(nand.get(), "/tmp/f"), 0);
  const s32 fd = wii_fs_open(nand.get(), "/tmp/f", 3);
  const auto data = pattern(4096);
  {
    FileSizeLimit limit(1000);
    EXPECT_EQ(wii_fs_write(nand.get(), static_cast<u32>(fd), data.data(), 4096), -102);
  }
  std::array<u8, 8> stats{};
  ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlGetFileStats, {}, stats, fd), 0);
  EXPECT_EQ(stats[7], 0) << "position unchanged";
  EXPECT_EQ(wii_fs_write(nand.get(), static_cast<u32>(fd), data.data(), 4096), 4096);
}

// The profile as the next mount leaves it.
NandState state_after_mount(const fs::path& root) {
  EXPECT_NE(mount(root), nullptr);
  return read_nand_state(root);
}

TEST(InterruptedSave, FoldersThatEarlierVersionsSetAsideAreRestoredOrRemovedAtMount) {
  TemporaryFolder folder("old-set-aside");
  ASSERT_NO_FATAL_FAILURE(prepare(folder.path()));
  {
    auto nand = mount(folder.path());
    for (const char* made : {"/keep/a", "/keep/b"}) ASSERT_EQ(create_directory(nand.get(), made), 0);
    ASSERT_EQ(create_file(nand.get(), "/keep/b/x"), 0);
  }
  const fs::path keep = folder.path() / "keep";
  // Cut short before the replacing folder arrived: the replaced one is all there is of /keep/b.
  fs::rename(keep / "b", keep / "b.sablon-replaced-0123456789ab");
  // Cut short after it arrived: the replaced one is garbage.
  fs::create_directories(keep / "a.sablon-replaced-abcdefabcdef" / "old");
  const auto state = state_after_mount(folder.path());
  EXPECT_TRUE(state.leftovers.empty()) << state.leftovers.front();
  EXPECT_EQ(state.mismatches(), 0u);
  EXPECT_TRUE(fs::is_regular_file(keep / "b" / "x"));
  EXPECT_TRUE(fs::is_directory(keep / "a"));
}

TEST(InterruptedSave, NoGuestNameReachesTheSetAsideFolder) {
  TemporaryFolder folder("set-aside-name");
  ProfileBuilder builder(folder.path());
  auto nand = mount(folder.path());
  // The set-aside folder's name, cut to the 12 bytes a guest name may have, escapes to another host name.
  ASSERT_EQ(create_directory(nand.get(), "/__2f__set-a"), 0);
  ASSERT_EQ(create_file(nand.get(), "/__2f__set-a/deleted"), 0);
  ASSERT_EQ(create_directory(nand.get(), "/gone"), 0);
  ASSERT_EQ(delete_entry(nand.get(), "/gone"), 0);
  EXPECT_EQ(attributes(nand.get(), "/__2f__set-a/deleted").result, 0);
  EXPECT_EQ(list(nand.get(), "/"), (std::vector<std::string>{"__2f__set-a", "tmp"}));
  EXPECT_TRUE(fs::is_empty(folder.path() / nand::kSetAsideFolder)) << "emptied once the delete was recorded";
}

// The tree every change below starts from, made through the file system so that its table is complete.
void prepare_tree(const fs::path& root) {
  ProfileBuilder builder(root);
  auto nand = mount(root);
  for (const char* folder : {"/d", "/e", "/s", "/s/sub", "/t"})
    ASSERT_EQ(create_directory(nand.get(), folder, 3, 1, 0), 0);
  for (const char* file : {"/d/f", "/d/g", "/e/f", "/s/x", "/s/sub/z", "/t/y"}) {
    ASSERT_EQ(create_file(nand.get(), file, 3, 3, 1), 0);
    const std::string content = std::string("content of ") + file;
    ASSERT_EQ(write_file(nand.get(), file, std::span(reinterpret_cast<const u8*>(content.data()), content.size())),
              static_cast<s32>(content.size()));
  }
  ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, attribute_record("/d/f", 0, 0, 3, 0, 0, 9)), 0);
}

struct Change {
  const char* name;
  s32 (*make)(WiiFs*);
};

const Change kChanges[] = {
    {"create a file", [](WiiFs* nand) { return create_file(nand, "/d/n", 3, 1, 0); }},
    {"create a folder", [](WiiFs* nand) { return create_directory(nand, "/d/m", 1, 1, 1); }},
    {"delete a file", [](WiiFs* nand) { return delete_entry(nand, "/d/g"); }},
    {"delete a folder with its tree", [](WiiFs* nand) { return delete_entry(nand, "/s"); }},
    {"move a file to another folder", [](WiiFs* nand) { return rename_entry(nand, "/d/f", "/t/f"); }},
    {"move a file over another", [](WiiFs* nand) { return rename_entry(nand, "/d/f", "/e/f"); }},
    {"rename a folder", [](WiiFs* nand) { return rename_entry(nand, "/s", "/v"); }},
    {"rename a folder over another", [](WiiFs* nand) { return rename_entry(nand, "/s", "/t"); }},
    {"set attributes",
     [](WiiFs* nand) { return ioctl(nand, kWiiFsIoctlSetAttributes, attribute_record("/d/f", 0, 0, 1, 1, 1, 4)); }},
    {"give a folder to another owner",
     [](WiiFs* nand) { return ioctl(nand, kWiiFsIoctlSetAttributes, attribute_record("/s", 1000, 7, 3, 1, 0)); }},
};

// In a child: the change named texts[2] made on the profile at texts[0], killed at its texts[1]-th step.
void change_killed_at_step(const std::vector<std::string>& texts) {
  auto nand = mount(platform::path_from_utf8(texts.at(0)));
  ScopedChangeFault fault(static_cast<u32>(std::stoul(texts.at(1))), ChangeFault::Kill);
  for (const Change& change : kChanges)
    if (texts.at(2) == change.name) change.make(nand.get());
}
[[maybe_unused]] const bool kChangeRegistered = register_child_work("change killed at a step", change_killed_at_step);

void copy_profile(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// Every step of every namespace change is a point where the program may die or the disk may refuse. At
// each, the next mount sees host tree and table both as they were before the change or both as after it,
// with nothing left over.
class ChangeAtEveryStep : public ::testing::TestWithParam<Change> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare_tree(prepared_.path()));
    before_ = state_after_mount(prepared_.path());
    copy_profile(prepared_.path(), work_);
    {
      auto nand = mount(work_);
      ASSERT_EQ(GetParam().make(nand.get()), 0);
    }
    after_ = state_after_mount(work_);
    ASSERT_NE(before_.entries, after_.entries);
    ASSERT_EQ(after_.mismatches(), 0u);
  }

  // Which of the two states the profile holds: 0 before, 1 after, -1 neither.
  int judge(const NandState& state, u32 step) {
    EXPECT_TRUE(state.table_read) << "step " << step;
    EXPECT_EQ(state.mismatches(), 0u) << "step " << step;
    EXPECT_TRUE(state.leftovers.empty()) << "step " << step << ": " << state.leftovers.front();
    if (state.entries == before_.entries) return 0;
    if (state.entries == after_.entries) return 1;
    ADD_FAILURE() << "step " << step << " leaves neither the old nor the new tree";
    return -1;
  }

  TemporaryFolder prepared_{"prepared"};
  TemporaryFolder scratch_{"work"};
  fs::path work_ = scratch_.path() / "nand";
  NandState before_, after_;
};

TEST_P(ChangeAtEveryStep, AKillLeavesTheOldOrTheNewTree) {
  bool seen[2] = {false, false};
  u32 step = 1;
  for (;; ++step) {
    ASSERT_LT(step, 200u);
    copy_profile(prepared_.path(), work_);
    const bool killed =
        run_killed("change killed at a step", {platform::path_to_utf8(work_), std::to_string(step), GetParam().name});
    const int seen_state = judge(state_after_mount(work_), step);
    if (seen_state >= 0) seen[seen_state] = true;
    if (!killed) break;
  }
  EXPECT_TRUE(seen[0] && seen[1]) << step << " steps";
}

TEST_P(ChangeAtEveryStep, AFailingStepLeavesTheOldTreeOrCompletesTheChange) {
  for (u32 step = 1;; ++step) {
    ASSERT_LT(step, 200u);
    copy_profile(prepared_.path(), work_);
    s32 result;
    bool reached;
    {
      auto nand = mount(work_);
      ScopedChangeFault fault(step, ChangeFault::Fail);
      result = GetParam().make(nand.get());
      reached = fault.reached();
      if (result != 0) {
        EXPECT_EQ(read_nand_state(work_).entries, before_.entries) << "step " << step << ": a failure changes nothing";
      }
    }
    EXPECT_EQ(judge(state_after_mount(work_), step), result == 0 ? 1 : 0) << "step " << step << " answered " << result;
    if (!reached) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeAtEveryStep, ::testing::ValuesIn(kChanges), [](const auto& param_info) {
  std::string name = param_info.param.name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
}  // namespace sablon::testing
