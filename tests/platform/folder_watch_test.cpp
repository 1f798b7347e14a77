// The watched folder tree answers what a fresh walk of the host answers, whatever changed the tree in
// between and however it changed.
#include "platform/folder_watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::FolderTree;

// One line per entry, "path kind size", sorted: the tree without the host's enumeration order.
void flatten(const std::vector<FolderTree>& nodes, const std::string& above, std::vector<std::string>& lines) {
  for (const auto& node : nodes) {
    const std::string path = above + "/" + node.entry.name;
    // The kind is printed as its enum number; in the listings expected below 1 is a file, 2 a
    // folder and 3 a link, and folders and links have size 0.
    lines.push_back(path + " " + std::to_string(static_cast<int>(node.entry.kind)) + " " +
                    std::to_string(node.entry.size));
    flatten(node.children, path, lines);
  }
}

std::vector<std::string> lines_of(const std::vector<FolderTree>& nodes) {
  std::vector<std::string> lines;
  flatten(nodes, "", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The watch's answer for `below`. Linux hears of a change as it is made; Windows's notices come a little
// after it, so there the tree is read again until it answers `wanted` (nothing: no tree), for at most ten
// seconds, as a watch that lost a notice would never answer it.
std::optional<std::vector<FolderTree>> read_once_heard(platform::FolderWatch& watch, const std::string& below,
                                                       const std::optional<std::vector<std::string>>& wanted,
                                                       std::error_code& error) {
  auto answer = watch.read(below, error);
#ifdef _WIN32
  const auto heard = [&] {
    // Both must agree on whether there is a tree before either is dereferenced; when both are
    // empty, the test ends at !answer.
    return answer.has_value() == wanted.has_value() && (!answer || lines_of(*answer) == *wanted);
  };
  for (int waited_ms = 0; !heard() && waited_ms < 10'000; ++waited_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer = watch.read(below, error);
  }
#else
  (void)wanted;
#endif
  // After a wait that ran out this is the last answer read, so the caller's own comparison fails
  // and shows the difference.
  return answer;
}

// Appends, so a second call grows the file: 600 bytes and then 20000 make 20600. A missing file is
// created, but its folder must exist. The temporary stream closes at the end of the statement, so
// the bytes are written out before the next read of the tree.
void write_file(const fs::path& path, std::size_t bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(bytes, 'x');
}

struct Change {
  const char* what;
  std::function<void(const fs::path&)> make;
};

TEST(FolderWatch, EveryReadAgreesWithAFreshWalkAfterOutsideChanges) {
  testing::TemporaryFolder folder("folder-watch");
  testing::TemporaryFolder beside("folder-watch-outside");
  const fs::path& root = folder.path();
  const fs::path& outside = beside.path();
  fs::create_directories(root / "title/a/content");
  fs::create_directories(root / "title/b/data");
  fs::create_directories(root / "shared2");
  write_file(root / "title/a/content/title.tmd", 600);
  write_file(root / "title/b/data/save.bin", 10);

  // The order matters, as each change works on the tree the earlier ones left. For example, g.bin
  // is made with 5 bytes under title/c/d, moves with d to shared2, grows there to 12, and goes
  // when shared2 is removed.
  const Change changes[] = {
      {"a file grows", [](const fs::path& r) { write_file(r / "title/a/content/title.tmd", 20000); }},
      {"a file is emptied", [](const fs::path& r) { fs::resize_file(r / "title/b/data/save.bin", 0); }},
      {"a deep folder appears", [](const fs::path& r) { fs::create_directories(r / "title/c/d/e/f"); }},
      {"a file appears deep down", [](const fs::path& r) { write_file(r / "title/c/d/e/f/g.bin", 5); }},
      {"a folder moves to another parent", [](const fs::path& r) { fs::rename(r / "title/c/d", r / "shared2/d"); }},
      {"a file inside the moved folder grows", [](const fs::path& r) { write_file(r / "shared2/d/e/f/g.bin", 7); }},
      {"a folder moves in from outside the tree",
       [&outside](const fs::path& r) {
         // Built outside the root first, so that the whole subtree enters the tree by one rename
         // and nothing is created inside the tree for deep or file.
         fs::create_directories(outside / "in/deep");
         write_file(outside / "in/deep/file", 4);
         fs::rename(outside / "in", r / "title/in");
       }},
      {"a file deep inside the folder that moved in grows",
       [](const fs::path& r) { write_file(r / "title/in/deep/file", 9); }},
      {"a file appears inside the folder that moved in", [](const fs::path& r) { write_file(r / "title/in/new", 1); }},
      {"a folder is swapped for another of its name",
       [](const fs::path& r) {
         // The name title/a stays while everything below it changes: content/title.tmd gives way
         // to x/y with 3 bytes. A watch that kept the old children under a known name would fail
         // here.
         fs::create_directories(r / "spare/x");
         write_file(r / "spare/x/y", 3);
         fs::remove_all(r / "title/a");
         fs::rename(r / "spare", r / "title/a");
       }},
      {"a folder becomes a file",
       [](const fs::path& r) {
         // The folder has to go before a file can be opened at its path. Its save.bin must leave
         // the listing along with it.
         fs::remove_all(r / "title/b");
         write_file(r / "title/b", 42);
       }},
      {"a folder tree is removed", [](const fs::path& r) { fs::remove_all(r / "shared2"); }},
      {"a file is replaced by a rename",
       [](const fs::path& r) {
         // The size at title/b drops from 42 to 9 without a write to that name, only by another
         // file taking its place.
         write_file(r / "title/b.new", 9);
         fs::rename(r / "title/b.new", r / "title/b");
       }},
  };
  platform::FolderWatch watch(root);
  std::error_code error;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    // Reading before the change gives the watch a tree it could wrongly repeat, so the read after
    // it has to take notice of the change.
    ASSERT_TRUE(watch.read("", error)) << error.message();
    change.make(root);
    // Walked after the change and used as the expected answer; nothing alters the tree again until
    // the next round.
    const auto walked = platform::read_folder_tree(root, error);
    ASSERT_TRUE(walked);
    const auto watched = read_once_heard(watch, "", lines_of(*walked), error);
    ASSERT_TRUE(watched) << error.message();
    EXPECT_EQ(lines_of(*watched), lines_of(*walked));
  }
  // Matching listings alone would not show that the watch is still running after all the changes,
  // so that is asked separately.
  EXPECT_TRUE(watch.watching());
}

TEST(FolderWatch, ReadsAFolderBelowTheRootAndFailsLikeTheWalkWhereThereIsNone) {
  testing::TemporaryFolder folder("folder-watch-below");
  const fs::path& root = folder.path();
  fs::create_directories(root / "title/a");
  write_file(root / "title/a/one", 16385);
  write_file(root / "top", 1);
  platform::FolderWatch watch(root);
  std::error_code error;
  const auto below = watch.read("title", error);
  ASSERT_TRUE(below);
  // Paths start at the folder asked for, so title/a is listed as /a, and top, which lies beside
  // title, is absent.
  EXPECT_EQ(lines_of(*below), (std::vector<std::string>{"/a 2 0", "/a/one 1 16385"}));
  EXPECT_FALSE(watch.read("title/none", error));
  // This path exists but is a file, and must fail just as the missing folder does.
  EXPECT_FALSE(watch.read("top", error));
  EXPECT_TRUE(error);
}

TEST(FolderWatch, FollowsTheFolderNowAtTheRootsPath) {
  testing::TemporaryFolder folder("folder-watch-root");
  const fs::path root = folder.path() / "tree";
  fs::create_directories(root / "old");
  platform::FolderWatch watch(root);
  std::error_code error;
  ASSERT_TRUE(watch.read("", error));
  fs::rename(root, folder.path() / "moved");
  // The old folder lives on as moved, so a watch that followed the folder instead of the path
  // would still answer with a tree.
  EXPECT_FALSE(read_once_heard(watch, "", std::nullopt, error)) << "nothing is at the root's path";
  fs::create_directories(root / "new");
  write_file(root / "new/file", 3);
  // A change in the former root, which must not turn up in the listing of the new one.
  write_file(folder.path() / "moved/old/file", 5);
  const std::vector<std::string> first{"/new 2 0", "/new/file 1 3"};
  const auto watched = read_once_heard(watch, "", first, error);
  ASSERT_TRUE(watched) << error.message();
  EXPECT_EQ(lines_of(*watched), first);
  // Appends to the 3 bytes already there, making 4. This checks that later changes in the
  // replacement root are heard too, beyond the first listing of it.
  write_file(root / "new/file", 1);
  const std::vector<std::string> second{"/new 2 0", "/new/file 1 4"};
  const auto again = read_once_heard(watch, "", second, error);
  ASSERT_TRUE(again) << error.message();
  EXPECT_EQ(lines_of(*again), second);
  EXPECT_TRUE(watch.watching());
}

TEST(FolderWatch, SeesAFileGrowThroughANameOutsideTheTree) {
  testing::TemporaryFolder folder("folder-watch-link");
  const fs::path root = folder.path() / "tree";
  fs::create_directories(root / "data");
  write_file(folder.path() / "outside", 4);
  // Both names now stand for one file, so a write through the outer name changes the size of
  // data/inside without touching its name in the tree.
  fs::create_hard_link(folder.path() / "outside", root / "data/inside");
  platform::FolderWatch watch(root);
  std::error_code error;
  ASSERT_TRUE(watch.read("", error));
  write_file(folder.path() / "outside", 16380);
  // Read directly with no waiting on either platform: the first answer must already have the new
  // size, 4 + 16380 = 16384.
  const auto watched = watch.read("", error);
  ASSERT_TRUE(watched);
  EXPECT_EQ(lines_of(*watched), (std::vector<std::string>{"/data 2 0", "/data/inside 1 16384"}));
}

TEST(FolderWatch, ALinkInTheTreeIsListedNotEntered) {
  testing::TemporaryFolder folder("folder-watch-symlink");
  const fs::path& root = folder.path();
  fs::create_directories(root / "real/inner");
  platform::FolderWatch watch(root);
  std::error_code error;
  ASSERT_TRUE(watch.read("", error));
  // Made after the first read, so the watch meets the link as a change. Had it been entered, the
  // listing would also hold a line for /alias/inner.
  SABLON_MAKE_LINK(root / "real", root / "alias");
  const auto watched = watch.read("", error);
  ASSERT_TRUE(watched);
  EXPECT_EQ(lines_of(*watched), (std::vector<std::string>{"/alias 3 0", "/real 2 0", "/real/inner 2 0"}));
}

}  // namespace
}  // namespace sablon
