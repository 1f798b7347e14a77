/*
 * Checks the folder-backed NAND file system from two sides: through the mounted C interface, where
 * results are negative numbers, and through HostFileSystem directly, where they are ResultCode
 * values. Each test builds a profile in its own temporary folder, acts on it, and compares the
 * guest's view with the host folder and the table in fst.bin. The mount is declared after the
 * folder, so it is closed first. Where persistence matters, an inner block ends the first mount
 * before a second one reads the table back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ios/fs/host_file_system.hpp"
#include "mounted_profile.hpp"
#include "platform/environment.hpp"

namespace sablon::testing {
namespace {

namespace fs = std::filesystem;
using nand::HostFileSystem;
using nand::Modes;
using nand::ResultCode;

// Full access for owner, group and others. It equals the modes reported for an entry without a
// table record, so tests that must detect a lost record store something else.
constexpr Modes kOpen{3, 3, 3};

struct Usage {
  u32 clusters = 0, inodes = 0;
  bool operator==(const Usage&) const = default;
};

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// The path in the message tells which folder failed.
Usage usage(WiiFs* fs, std::string_view path) {
  const auto buffer = path_buffer(path);
  Usage out;
  EXPECT_EQ(wii_fs_directory_usage(fs, buffer.data(), &out.clusters, &out.inodes), 0) << path;
  return out;
}

TEST(NandTree, SurvivesARemountWithListingsOrderModesAndUsage) {
  TemporaryFolder folder("tree");
  ProfileBuilder(folder.path());
  // Flattens order, owners, modes, attributes and usage into one string, so a single comparison
  // covers the whole state and a mismatch prints both trees.
  const auto describe = [](WiiFs* nand) {
    std::string out;
    for (const char* dir : {"/", "/shared2", "/shared2/b", "/shared2/moved"}) {
      out += std::string(dir) + ":";
      for (const auto& name : list(nand, dir)) {
        // The root already ends in a slash, so its prefix is dropped: "/" and "tmp" give "/tmp",
        // not "//tmp".
        const std::string path = (std::string(dir) == "/" ? "" : dir) + ("/" + name);
        const Attributes a = attributes(nand, path);
        out += " " + name + "(" + std::to_string(a.owner) + "," + std::to_string(a.group) + "," +
               std::to_string(a.owner_mode) + std::to_string(a.group_mode) + std::to_string(a.other_mode) + "," +
               std::to_string(a.attribute) + ")";
      }
      const Usage u = usage(nand, dir);
      out += " [" + std::to_string(u.clusters) + "/" + std::to_string(u.inodes) + "]\n";
    }
    return out;
  };
  std::string before;
  {
    auto nand = mount(folder.path());
    ASSERT_EQ(create_directory(nand.get(), "/shared2"), 0);
    for (const char* dir : {"/shared2/a", "/shared2/b", "/shared2/c", "/shared2/b/x"}) {
      ASSERT_EQ(create_directory(nand.get(), dir), 0) << dir;
    }
    ASSERT_EQ(create_file(nand.get(), "/shared2/b/save.bin", 3, 1, 0), 0);
    ASSERT_EQ(write_file(nand.get(), "/shared2/b/save.bin", pattern(20000)), 20000);
    ASSERT_EQ(create_file(nand.get(), "/shared2/b/zz"), 0);
    ASSERT_EQ(rename_entry(nand.get(), "/shared2/a", "/shared2/moved"), 0);
    ASSERT_EQ(create_file(nand.get(), "/shared2/moved/in"), 0);
    // Gives one entry an owner, group, other mode and attribute that differ from the defaults, so
    // losing its record would change the description.
    const auto owned = attribute_record("/shared2/b/zz", 0x1001, 0x3031, 3, 3, 0, 7);
    ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, owned), 0);
    before = describe(nand.get());
  }
  auto nand = mount(folder.path());
  EXPECT_EQ(describe(nand.get()), before);
  // The renamed folder comes first although "a" was created before "b" and "c": a rename places
  // the entry as the newest one.
  EXPECT_EQ(list(nand.get(), "/shared2"), (std::vector<std::string>{"moved", "c", "b"}));
  EXPECT_EQ(list(nand.get(), "/shared2/b"), (std::vector<std::string>{"zz", "save.bin", "x"}));
  // 20000 bytes need two clusters of 16384, and the empty file needs none. The four inodes are the
  // folder itself, x, save.bin and zz.
  EXPECT_EQ(usage(nand.get(), "/shared2/b"), (Usage{2, 4}));
}

TEST(NandTree, ListsEntriesWithMetadataNewestFirstThenHostNamesDescending) {
  TemporaryFolder folder("tree");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_directory(nand.get(), "/d"), 0);
  for (const char* name : {"/d/x", "/d/y", "/d/z"}) ASSERT_EQ(create_file(nand.get(), name), 0);
  // These files are written on the host and have no record. The 15-character name exceeds the
  // 12-character limit and drops out, while q__3a__r is shown to the guest as q:r.
  profile.text("/d/v", "").text("/d/w", "").text("/d/a_name_too_long", "").text("/d/q__3a__r", "");
  EXPECT_EQ(list(nand.get(), "/d"), (std::vector<std::string>{"z", "y", "x", "w", "v", "q:r"}));
  // The root shows folders only; its host files and overlong names never appear.
  profile.folder("/a_folder_name_that_is_long");
  // "d" has a record and leads; "tmp" follows as a host name. The table file fst.bin lies in the
  // same host folder and must not show up.
  EXPECT_EQ(list(nand.get(), "/"), (std::vector<std::string>{"d", "tmp"}));
  s32 error = 0;
  std::array<u8, 26> listing{};
  const auto buffer = path_buffer("/d");
  u32 count = 0;
  // The folder has six visible names, but a maximum of 2 limits both the listing and the returned
  // count. 26 bytes hold two names of 13.
  EXPECT_EQ(wii_fs_read_directory(nand.get(), buffer.data(), listing.data(), 2, &count), 0);
  EXPECT_EQ(count, 2u);
  // The explicit length of 4 keeps the embedded terminators in the comparison; without it the
  // string would end after "z".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(listing.data()), 4), std::string("z\0y\0", 4));
  // At 13 bytes a name this maximum comes to 4294967287 bytes, just below 2^32. The request must
  // be refused, not attempted.
  EXPECT_EQ(wii_fs_read_directory(nand.get(), buffer.data(), listing.data(), 330382099, &count), -101);
  // A file is not a folder, so listing it gives -101 through the error pointer.
  list(nand.get(), "/d/x", &error);
  EXPECT_EQ(error, -101);
}

TEST(NandTree, FreshProfileUsageAndClusterRounding) {
  TemporaryFolder folder("usage");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  std::array<u8, 28> stats{};
  ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlGetNandStats, {}, stats), 0);
  // The stats are seven big-endian 32-bit words; word(1) is built from bytes 4 to 7.
  const auto word = [&](int i) {
    return u32(stats[4 * i]) << 24 | u32(stats[4 * i + 1]) << 16 | u32(stats[4 * i + 2]) << 8 | stats[4 * i + 3];
  };
  // The root and /tmp.
  EXPECT_EQ((std::array{word(0), word(1), word(2), word(3), word(4), word(5), word(6)}),
            (std::array<u32, 7>{16384, 31680, 0, 0, 768, 6141, 2}));
  // One byte above a cluster costs a whole second one: 16385 bytes take 2 clusters, the empty file
  // 0 and 16384 bytes exactly 1, which makes 3.
  profile.file("/tmp/a", pattern(16385)).file("/tmp/b", {}).file("/tmp/c", pattern(16384));
  EXPECT_EQ(usage(nand.get(), "/tmp"), (Usage{3, 4}));
  // Figures follow the host tree even when something else changes it between two questions.
  EXPECT_EQ(usage(nand.get(), "/"), (Usage{3, 5}));
  // 40000 bytes round up to 3 clusters, and with the 2 of /tmp/a that makes 5. The folder call
  // adds two levels, d and e, so /tmp counts itself, a, b, d and e.
  profile.file("/tmp/b", pattern(40000)).folder("/tmp/d/e");
  std::filesystem::remove(profile.host("/tmp/c"));
  EXPECT_EQ(usage(nand.get(), "/"), (Usage{5, 6}));
  EXPECT_EQ(usage(nand.get(), "/tmp"), (Usage{5, 5}));
}

TEST(NandTree, CreateRefusesBadNamesDepthAndPresentEntries) {
  TemporaryFolder folder("create");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  // Eight levels are allowed, so this fails for its missing parents and not for its depth.
  // Creation does not make the folders in between.
  EXPECT_EQ(create_directory(nand.get(), "/a/b/c/d/e/f/g/h"), -106);
  std::string path;
  for (const char* part : {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}) {
    path += part;
    ASSERT_EQ(create_directory(nand.get(), path), 0) << path;
  }
  // The depth limit applies to folders: a ninth level is refused with -110, yet a file of the same
  // path is accepted.
  EXPECT_EQ(create_directory(nand.get(), path + "/i"), -110);
  EXPECT_EQ(create_file(nand.get(), path + "/i"), 0);
  // Printable ASCII only; space and tilde are printable.
  EXPECT_EQ(create_file(nand.get(), std::string("/tmp/a\x1f")), -101);
  EXPECT_EQ(create_file(nand.get(), std::string("/tmp/a\x7f")), -101);
  EXPECT_EQ(create_file(nand.get(), "/tmp/a b~"), 0);
  EXPECT_EQ(create_file(nand.get(), "/tmp/a b~"), -105);
  // An entry without a record still counts as present, so creating over it gives -105 just like a
  // repeated create.
  profile.text("/tmp/hostonly", "");
  EXPECT_EQ(create_file(nand.get(), "/tmp/hostonly"), -105);
  EXPECT_EQ(create_file(nand.get(), "/nothere/x"), -106);
}

TEST(NandTree, OverlongNamesAreStoredButNeverListed) {
  TemporaryFolder folder("long");
  ProfileBuilder profile(folder.path());
  nand::HostFileSystem system(folder.path().generic_string(), {});
  ASSERT_EQ(system.CreateDirectory(0, 0, "/d", 0, kOpen), ResultCode::Ok);
  // Paths are limited, names are not: the host holds the file, the table keeps 12 bytes of its name.
  ASSERT_EQ(system.CreateFile(0, 0, "/d/thirteen_byte", 0, Modes{1, 1, 1}), ResultCode::Ok);
  EXPECT_TRUE(fs::exists(profile.host("/d/thirteen_byte")));
  EXPECT_TRUE(system.ReadDirectory(0, 0, "/d")->empty());
  const auto table = profile.read("/fst.bin");
  // A record is 32 bytes and starts with the name. The newest file is the last record here, so its
  // 12 name bytes run from 32 to 20 bytes before the end.
  EXPECT_EQ(std::string(table.end() - 32, table.end() - 20), "thirteen_byt");
  // The second instance loads the table from disk. The stored "thirteen_byt" does not equal the
  // 13-character host name, so the file falls back to the default modes.
  nand::HostFileSystem reloaded(folder.path().generic_string(), {});
  EXPECT_EQ(reloaded.GetMetadata(0, 0, "/d/thirteen_byte")->modes, kOpen) << "the cut entry no longer matches";
}

TEST(NandTree, OwnersChangeOnlyWhileAFileIsEmpty) {
  TemporaryFolder folder("owner");
  ProfileBuilder profile(folder.path());
  nand::HostFileSystem system(folder.path().generic_string(), {});
  ASSERT_EQ(system.CreateDirectory(0, 0, "/d", 0, kOpen), ResultCode::Ok);
  ASSERT_EQ(system.CreateFile(0, 0, "/d/f", 0, kOpen), ResultCode::Ok);
  // Identity 0 may give the entry to 0x1000 while the file holds no bytes. The folder below takes
  // the same change.
  EXPECT_EQ(system.SetMetadata(0, "/d/f", 0x1000, 1, 0, kOpen), ResultCode::Ok);
  EXPECT_EQ(system.SetMetadata(0, "/d", 0x1000, 1, 0, kOpen), ResultCode::Ok);
  profile.file("/d/f", pattern(3));
  // Three bytes written on the host are enough to block a new owner, even for identity 0.
  EXPECT_EQ(system.SetMetadata(0, "/d/f", 0x2000, 1, 0, kOpen), ResultCode::HasData);
  // The owner passed in is the present one, so the data does not matter; group, attribute and
  // modes may still change.
  EXPECT_EQ(system.SetMetadata(0x1000, "/d/f", 0x1000, 2, 5, Modes{3, 0, 0}), ResultCode::Ok) << "the owner may";
  EXPECT_EQ(system.SetMetadata(0x1001, "/d/f", 0x1001, 2, 5, Modes{3, 0, 0}), ResultCode::NoAccess);
  EXPECT_EQ(system.GetMetadata(0, 0, "/d/f")->size, 3u);
  // Modes are now 3/0/0, so this caller has no read access. The path is also a file, but the
  // access error must win over the wrong kind.
  EXPECT_EQ(system.ReadDirectory(0x1001, 9, "/d/f").code(), ResultCode::NoAccess) << "read is tested first";
}

TEST(NandTree, ATableDeeperThanEightLevelsSurvivesARemount) {
  TemporaryFolder folder("deep");
  ProfileBuilder(folder.path());
  std::string deepest = "/a/b/c/d/e/f/g/h";
  {
    auto nand = mount(folder.path());
    std::string path;
    for (const char* part : {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}) {
      path += part;
      ASSERT_EQ(create_directory(nand.get(), path), 0);
    }
    // Folders reach depth 9 by moving a folder with a child below the deepest one.
    ASSERT_EQ(create_directory(nand.get(), "/tmp/m"), 0);
    ASSERT_EQ(create_file(nand.get(), "/tmp/m/f", 3, 0, 0), 0);
    // Creation stops at eight folders, but a rename does not count levels: m lands at depth 9 and
    // its file at depth 10. The loader has to follow the table that far.
    ASSERT_EQ(rename_entry(nand.get(), "/tmp/m", deepest + "/m"), 0);
    const auto owned = attribute_record(deepest + "/m/f", 77, 7, 3, 0, 0);
    ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, owned), 0);
  }
  auto nand = mount(folder.path());
  const Attributes f = attributes(nand.get(), deepest + "/m/f");
  // Owner 77 and group mode 0 can come only from the stored record, since an entry without one
  // would show group mode 3.
  EXPECT_EQ(f.owner, 77u);
  EXPECT_EQ(f.group_mode, 0);
}

TEST(NandTree, DamagedTablesAreRefusedWhole) {
  TemporaryFolder folder("damaged");
  ProfileBuilder profile(folder.path());
  {
    auto nand = mount(folder.path());
    ASSERT_EQ(create_file(nand.get(), "/tmp/f", 3, 0, 0), 0);
  }
  const auto table = profile.read("/fst.bin");
  // Three records: the root, /tmp and /tmp/f.
  ASSERT_EQ(table.size(), 3u * 32);
  // Cut inside a record, a child count beyond the records, and bytes after the tree.
  std::vector<u8> cut(table.begin(), table.end() - 1);
  std::vector<u8> overcounted = table;
  // The root's record now claims nine children while only two records follow it.
  overcounted[31] = 9;
  std::vector<u8> trailing = table;
  trailing.resize(table.size() + 40, 0xEE);
  // The flag says whether the table should be accepted. The first pair fixes the element type, so
  // the others can be written as plain braces.
  for (const auto& [bytes, kept] : {std::pair{cut, false}, {overcounted, false}, {trailing, true}}) {
    profile.file("/fst.bin", bytes);
    auto nand = mount(folder.path());
    const Attributes f = attributes(nand.get(), "/tmp/f");
    // Group mode 0 is what the table stored. A refused table leaves the default 3, so this
    // comparison tells acceptance from refusal.
    EXPECT_EQ(f.group_mode == 0, kept) << bytes.size();
    EXPECT_EQ(profile.read("/fst.bin"), bytes) << "a mount does not rewrite the table";
  }
}

TEST(NandRename, ReplacesAndMovesWithoutLosingTheDestinationOnFailure) {
  TemporaryFolder folder("rename");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_directory(nand.get(), "/s"), 0);
  ASSERT_EQ(create_directory(nand.get(), "/s/src"), 0);
  ASSERT_EQ(create_file(nand.get(), "/s/src/f"), 0);
  ASSERT_EQ(write_file(nand.get(), "/s/src/f", pattern(10)), 10);
  ASSERT_EQ(create_directory(nand.get(), "/s/dst"), 0);
  ASSERT_EQ(create_file(nand.get(), "/s/dst/old"), 0);
  // A folder replaces a folder, whose old content goes; nothing is left beside it.
  ASSERT_EQ(rename_entry(nand.get(), "/s/src", "/s/dst"), 0);
  EXPECT_EQ(list(nand.get(), "/s/dst"), std::vector<std::string>{"f"});
  // Counts on the host, where a leftover folder from the replacement would show even if the
  // guest's listing hid it.
  EXPECT_EQ(std::distance(fs::directory_iterator(profile.host("/s")), {}), 1);
  // A file keeps its name; another folder is fine, another name is not.
  ASSERT_EQ(create_directory(nand.get(), "/s/other"), 0);
  EXPECT_EQ(rename_entry(nand.get(), "/s/dst/f", "/s/other/g"), -101);
  ASSERT_EQ(rename_entry(nand.get(), "/s/dst/f", "/s/other/f"), 0);
  EXPECT_EQ(read_file(nand.get(), "/s/other/f"), pattern(10));
  // Kinds must match, and a move onto itself or below itself destroys nothing.
  ASSERT_EQ(create_file(nand.get(), "/s/file"), 0);
  // In order: a folder onto a file, onto itself, into itself, and a file onto a folder. Each must
  // fail before anything is removed, which the read after the loop confirms.
  for (const auto& [from, to] :
       {std::pair{"/s/other", "/s/file"}, {"/s/other", "/s/other"}, {"/s/other", "/s/other/x"}, {"/s/other/f", "/s"}}) {
    EXPECT_EQ(rename_entry(nand.get(), from, to), -101) << from << " -> " << to;
  }
  EXPECT_EQ(read_file(nand.get(), "/s/other/f"), pattern(10));
}

TEST(NandRename, AnOpenDestinationIsBusyAndStaysWhole) {
  TemporaryFolder folder("rename");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_directory(nand.get(), "/a"), 0);
  ASSERT_EQ(create_directory(nand.get(), "/b"), 0);
  ASSERT_EQ(create_directory(nand.get(), "/b/in"), 0);
  ASSERT_EQ(create_file(nand.get(), "/b/in/open"), 0);
  ASSERT_EQ(create_file(nand.get(), "/a/open"), 0);
  ASSERT_EQ(create_file(nand.get(), "/b/open"), 0);
  const s32 fd = wii_fs_open(nand.get(), "/b/in/open", 3);
  ASSERT_GE(fd, 0);
  // The open file lies two levels below the destination. Replacing /b would remove it, so the
  // whole tree is checked for open files and the rename gives -111.
  EXPECT_EQ(rename_entry(nand.get(), "/a", "/b"), -111);
  EXPECT_EQ(list(nand.get(), "/b"), (std::vector<std::string>{"open", "in"}));
  // Opening for reading is enough to make a file busy as a destination.
  const s32 file_fd = wii_fs_open(nand.get(), "/b/open", 1);
  EXPECT_EQ(rename_entry(nand.get(), "/a/open", "/b/open"), -111);
  wii_fs_close(nand.get(), static_cast<u32>(file_fd));
  // Works although /b/in/open is still open, because only the replaced file itself has to be
  // closed.
  EXPECT_EQ(rename_entry(nand.get(), "/a/open", "/b/open"), 0);
  EXPECT_EQ(delete_entry(nand.get(), "/b"), -111);
  EXPECT_EQ(delete_entry(nand.get(), "/b/in/open"), -111);
  wii_fs_close(nand.get(), static_cast<u32>(fd));
  // With the last descriptor closed, the folder goes together with everything inside it.
  EXPECT_EQ(delete_entry(nand.get(), "/b"), 0);
}

TEST(NandRename, AFailedHostMoveKeepsTheDestination) {
  // A destination on another file system (a redirect into the memory file system) makes the host move
  // fail after the folder in the way has been set aside.
  TemporaryFolder folder("rename");
  ProfileBuilder profile(folder.path());
  // Reuses the temporary folder's name to keep the path distinct. It lies outside that folder, so
  // the test removes it itself at the end.
  const fs::path elsewhere = fs::path("/dev/shm") / folder.path().filename();
  fs::create_directories(elsewhere / "b");
  std::ofstream(elsewhere / "b" / "keep") << "kept";
  HostFileSystem system(folder.path().generic_string(), {{"/r", elsewhere.generic_string()}});
  ASSERT_EQ(system.CreateDirectory(0, 0, "/a", 0, kOpen), ResultCode::Ok);
  ASSERT_EQ(system.CreateFile(0, 0, "/a/x", 0, kOpen), ResultCode::Ok);
  // The host cannot rename a folder across file systems. The rename has to put the old destination
  // back and leave the source where it was, which the next three checks cover from both sides.
  EXPECT_EQ(system.Rename(0, 0, "/a", "/r/b"), ResultCode::Missing);
  EXPECT_EQ(read_text(elsewhere / "b" / "keep"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1) << "nothing set aside is left";
  EXPECT_TRUE(fs::exists(profile.host("/a/x")));
  fs::remove_all(elsewhere);
}

TEST(NandHandles, SixteenDescriptorsShareOneStreamPerFile) {
  TemporaryFolder folder("handles");
  ProfileBuilder profile(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_file(nand.get(), "/tmp/f"), 0);
  std::vector<s32> fds;
  for (int i = 0; i < 16; ++i) fds.push_back(wii_fs_open(nand.get(), "/tmp/f", 3));
  // Descriptors are handed out from the lowest free slot, 0 to 15. A seventeenth open gives -109,
  // and a closed slot 3 is the next one reused.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fds[i], i);
  EXPECT_EQ(wii_fs_open(nand.get(), "/tmp/f", 3), -109);
  EXPECT_EQ(wii_fs_close(nand.get(), 3), 0);
  EXPECT_EQ(wii_fs_open(nand.get(), "/tmp/f", 1), 3);
  const std::array<u8, 4> data{1, 2, 3, 4};
  EXPECT_EQ(wii_fs_write(nand.get(), 0, data.data(), 4), 4);
  std::array<u8, 8> got{};
  // Descriptor 1 sees the bytes written through descriptor 0 without a close in between. It has
  // its own position, still at 0, so it reads all four and then reaches the end.
  EXPECT_EQ(wii_fs_read(nand.get(), 1, got.data(), 8), 4);
  EXPECT_EQ((std::array{got[0], got[3]}), (std::array<u8, 2>{1, 4}));
  EXPECT_EQ(wii_fs_read(nand.get(), 1, got.data(), 8), 0);
  EXPECT_EQ(wii_fs_write(nand.get(), 3, data.data(), 4), -102) << "opened for reading";
  for (int fd = 0; fd < 16; ++fd) EXPECT_EQ(wii_fs_close(nand.get(), static_cast<u32>(fd)), 0);
  // A second close of the same slot and a number past the last slot give the same error.
  EXPECT_EQ(wii_fs_close(nand.get(), 0), -101);
  EXPECT_EQ(wii_fs_close(nand.get(), 16), -101);
  EXPECT_EQ(wii_fs_read(nand.get(), 16, got.data(), 1), -101);
}

TEST(NandHandles, SeeksStayInsideTheFile) {
  TemporaryFolder folder("seek");
  ProfileBuilder(folder.path()).file("/tmp/ten", pattern(10));
  auto nand = mount(folder.path());
  const s32 fd = wii_fs_open(nand.get(), "/tmp/ten", 1);
  ASSERT_GE(fd, 0);
  const u32 d = static_cast<u32>(fd);
  // The position just after the last byte is valid, so 10 works in a file of 10 bytes and 11 does
  // not. Origins are 0 for start, 1 for current and 2 for end; 3 is refused.
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 10, 0), 10);
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 11, 0), -101);
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 0, 3), -101);
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 5, 0), 5);
  // The offset is taken as signed, so 0xFFFFFFFF means -1: from 5 it leads to 4, and from the end
  // at 10 to 9.
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 0xFFFFFFFF, 1), 4);
  EXPECT_EQ(wii_fs_seek(nand.get(), d, 0xFFFFFFFF, 2), 9);
  std::array<u8, 100> got{};
  // One byte is left at position 9, so a request for 100 returns 1 and moves the position to 10.
  EXPECT_EQ(wii_fs_read(nand.get(), d, got.data(), 100), 1);
  EXPECT_EQ(got[0], pattern(10)[9]);
  std::array<u8, 8> stats{};
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlGetFileStats, {}, stats, fd), 0);
  // Size and position are big-endian words, so bytes 3 and 7 are their low bytes; both are 10
  // after the read.
  EXPECT_EQ((std::array{stats[3], stats[7]}), (std::array<u8, 2>{10, 10}));
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlGetFileStats, {}, stats, -1), -101);
}

TEST(NandIoctl, MalformedRequestsAndUnhandledNumbers) {
  TemporaryFolder folder("ioctl");
  ProfileBuilder(folder.path());
  auto nand = mount(folder.path());
  ASSERT_EQ(create_file(nand.get(), "/tmp/f"), 0);
  // One byte short of the 128 that two path fields need.
  std::array<u8, 127> short_rename{};
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlRename, short_rename), -101);
  std::array<u8, 74> out{};
  // 12345 is the helper's mark for an unhandled request, as opposed to one refused with an error.
  for (const u32 number : {0u, 1u, 4u, 10u, 12u}) EXPECT_EQ(ioctl(nand.get(), number, {}, out), 12345) << number;
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlCreateFile, {}, out, 0), 12345) << "only delete and stats on a file";
  // Modes run from 0 to 3. The 4 must be refused before anything is stored, so the owner mode read
  // back is still 3.
  const auto bad_mode = attribute_record("/tmp/f", 0, 0, 4, 3, 3);
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlSetAttributes, bad_mode), -101);
  EXPECT_EQ(attributes(nand.get(), "/tmp/f").owner_mode, 3);
  // The attribute output carries no path.
  const auto buffer = path_buffer("/tmp/f");
  // Filled with a non-zero pattern so that zeros in the path field prove the call cleared it.
  out.fill(0xAA);
  ASSERT_EQ(ioctl(nand.get(), kWiiFsIoctlGetAttributes, buffer, out), 0);
  EXPECT_TRUE(std::all_of(out.begin() + 6, out.begin() + 70, [](u8 b) { return b == 0; }));
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlDelete, buffer, {}, 16), -101);
  // Delete on a descriptor acts with the opener's ids, and its path passes the guard.
  const s32 fd = wii_fs_open(nand.get(), "/tmp/f", 1);
  // A reserved device name on Windows hosts, refused on any host.
  const auto reserved = path_buffer("/con");
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlDelete, reserved, {}, fd), -101);
  // Ten bytes without a terminator: the path must not be read past the end of the buffer.
  std::array<u8, 10> unterminated;
  unterminated.fill('a');
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlDelete, unterminated, {}, fd), -101);
  // The path is valid this time, but the descriptor used for the request keeps that very file
  // open.
  EXPECT_EQ(ioctl(nand.get(), kWiiFsIoctlDelete, buffer, {}, fd), -111);
}

}  // namespace
}  // namespace sablon::testing

namespace sablon::testing {
namespace {

TEST(NandFormat, OnlyTheRootIdentityEmptiesTheProfile) {
  TemporaryFolder folder("format");
  ProfileBuilder profile(folder.path());
  profile.text("/shared2/file", "x");
  nand::HostFileSystem system(folder.path().generic_string(), {});
  ASSERT_EQ(system.CreateDirectory(0, 0, "/d", 0, kOpen), ResultCode::Ok);
  auto handle = system.OpenFile(0, 0, "/shared2/file", 3);
  ASSERT_TRUE(handle);
  EXPECT_EQ(system.Format(5), ResultCode::NoAccess);
  EXPECT_TRUE(fs::exists(profile.host("/shared2/file")));
  ASSERT_EQ(system.Format(0), ResultCode::Ok);
  // Format clears content that had no record as well. What remains is a 32-byte fst.bin holding
  // the root's record.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "only the fresh table is left";
  EXPECT_EQ(profile.read("/fst.bin").size(), 32u);
  // An open handle does not stop the format; its descriptor is simply gone afterwards. The handle
  // is then released by hand, as there is nothing left for it to close.
  EXPECT_FALSE(system.GetFileStatus(*handle->fd())) << "every handle was released";
  handle->Release();
}

TEST(NandTrace, TracesOpensListingsAndAttributeChangesWhenAsked) {
  TemporaryFolder folder("trace");
  ProfileBuilder(folder.path());
  auto nand = mount(folder.path(), 0x1000, 1);
  // Set after the mount, so the switch has to take effect on a file system that is already
  // running. The same holds for clearing it below.
  ASSERT_TRUE(sablon::platform::set_environment_variable("SABLON_IOS_TRACE", "1"));
  ::testing::internal::CaptureStderr();
  // The file does not exist, yet the attempt must be traced.
  wii_fs_open(nand.get(), "/tmp/none", 1);
  // The helper's first call asks for the count with no buffer, which is the "maximum=0 listing=0"
  // line expected below.
  list(nand.get(), "/tmp");
  // Creating a file is traced as an attribute change too, with the mount's ids in decimal: 0x1000
  // appears as 4096.
  create_file(nand.get(), "/tmp/f", 3, 1, 0);
  const std::string traced = ::testing::internal::GetCapturedStderr();
  // Cleared before the checks so that tests running later in this process stay untraced, even when
  // one of the checks fails.
  sablon::platform::set_environment_variable("SABLON_IOS_TRACE", std::nullopt);
  EXPECT_NE(traced.find("NAND open mode=1 path=/tmp/none\n"), std::string::npos) << traced;
  EXPECT_NE(traced.find("NAND readdir path=/tmp maximum=0 listing=0\n"), std::string::npos) << traced;
  EXPECT_NE(traced.find("NAND attributes op=9 uid=4096 gid=1 path=/tmp/f modes=3/1/0\n"), std::string::npos) << traced;
  ::testing::internal::CaptureStderr();
  wii_fs_open(nand.get(), "/tmp/none", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace sablon::testing
