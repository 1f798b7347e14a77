// Saves cut short by a killed process or a failing write leave a profile that mounts with its old or its
// new table, and whose side files can still be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "ios/fs/wii_side_files.hpp"
#include "mounted_profile.hpp"
#include "support/fault_injection.hpp"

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

TEST(InterruptedSave, AKilledProcessLeavesALoadableTableAndWritableSideFiles) {
  TemporaryFolder folder("killed");
  ASSERT_NO_FATAL_FAILURE(prepare(folder.path()));
  int killed = 0;
  for (u64 attempt = 0; attempt < 24; ++attempt) {
    killed += run_killed_after(2000 + 1500 * attempt, [&] { churn(folder.path()); });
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

}  // namespace
}  // namespace sablon::testing
