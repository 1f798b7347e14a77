/*
 * Exercises the host side of the NAND on real temporary folders: the directory scan, the small
 * file helpers, and the create shortcuts run through HostFileSystem. Outcomes are checked both
 * through the functions' own results and by looking at the host files directly. Links and names
 * that cannot be converted or read are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ios/fs/host_file_system.hpp"
#include "ios/fs/host_files.hpp"
#include "support/links.hpp"
#include "support/nand_profile.hpp"

namespace sablon::nand {
namespace {

namespace fs = std::filesystem;
using testing::ProfileBuilder;
using testing::TemporaryFolder;

constexpr Modes kOpen{3, 3, 3};

TEST(HostScan, CountsEntriesBelowEachFolder) {
  TemporaryFolder folder("scan");
  ProfileBuilder(folder.path() / "top").file("/one", testing::pattern(5)).file("/sub/a", {}).file("/sub/b", {});
  const std::string top = (folder.path() / "top").generic_string();
  // The profile builder leaves this marker file at the top, and the scan would count it as a fifth
  // entry.
  fs::remove(folder.path() / "top" / ".sablon-nand-profile");
  const host::FSTEntry deep = host::ScanDirectoryTree(top, true);
  // For a folder, size is the number of entries below it at any depth: one, sub, a and b.
  EXPECT_EQ(deep.size, 4u);
  const auto sub =
      std::find_if(deep.children.begin(), deep.children.end(), [](const auto& c) { return c.name == "sub"; });
  ASSERT_NE(sub, deep.children.end());
  EXPECT_EQ(sub->size, 2u);
  const host::FSTEntry flat = host::ScanDirectoryTree(top, false);
  EXPECT_EQ(flat.size, 2u);
  // A flat scan does not enter sub, so its size stays 0, while a file's size is its length in
  // bytes.
  for (const auto& child : flat.children) EXPECT_EQ(child.size, child.name == "one" ? 5u : 0u);
  // A missing folder gives an empty entry and no exception.
  const host::FSTEntry missing = host::ScanDirectoryTree(top + "/nothing", true);
  EXPECT_FALSE(missing.is_directory);
  EXPECT_EQ(missing.size, 0u);
  SABLON_MAKE_LINK("/", folder.path() / "top" / "sub" / "link");
  // A link anywhere in the tree fails the whole scan; it is neither followed nor skipped.
  EXPECT_THROW(host::ScanDirectoryTree(top, true), std::runtime_error);
  // The byte 0xFF never occurs in valid UTF-8.
  EXPECT_THROW(host::Utf8Path("bad\xff"), std::system_error);
}

TEST(HostFileFunctions, ReportOutcomesAsTheirNamesSay) {
  TemporaryFolder folder("host-functions");
  const std::string dir = (folder.path() / "d").generic_string();
  EXPECT_TRUE(host::CreateDir(dir));
  EXPECT_FALSE(host::CreateDir(dir));
  EXPECT_TRUE(host::CreateFullPath(dir + "/x/y"));
  EXPECT_TRUE(host::CreateFullPath(dir + "/x/y"));
  EXPECT_FALSE(host::Delete(dir + "/missing"));
  // Deleting a missing tree counts as success, unlike Delete on a missing file just above.
  EXPECT_TRUE(host::DeleteDirRecursively(dir + "/missing"));
  std::ofstream(dir + "/f") << "content";
  // Truncates the existing file and its content to nothing, and still reports success.
  EXPECT_TRUE(host::CreateEmptyFile(dir + "/f"));
  EXPECT_EQ(host::GetSize(dir + "/f"), 0u);
  std::ofstream(dir + "/g") << "new";
  EXPECT_FALSE(host::CopyRegularFile(dir + "/g", dir + "/f")) << "an existing target is left alone";
  // Rename replaces an existing target where the copy refuses to: the size goes from 0 to the 3
  // bytes of "new".
  EXPECT_TRUE(host::Rename(dir + "/g", dir + "/f"));
  EXPECT_EQ(host::GetSize(dir + "/f"), 3u);
  EXPECT_EQ(host::GetTempFilenameForAtomicWrite("x/fst.bin"), "x/fst.bin.tmp");
  EXPECT_TRUE(host::Exists(dir + "/f"));
  EXPECT_FALSE(host::Exists(dir + "/missing"));
  // 300 characters exceed the usual limit of 255 for one name, so the status query itself fails,
  // which counts as not existing.
  EXPECT_FALSE(host::Exists(dir + "/" + std::string(300, 'n'))) << "a status the host cannot read";
}

TEST(NandCreateShortcuts, FullPathAndCreateAndOpen) {
  TemporaryFolder folder("create-shortcuts");
  ProfileBuilder profile(folder.path());
  HostFileSystem system(folder.path().generic_string(), {});
  ASSERT_EQ(system.CreateFullPath(0, 0, "/a/b/c", 0, kOpen), ResultCode::Ok);
  EXPECT_TRUE(fs::is_directory(profile.host("/a/b")));
  EXPECT_FALSE(fs::exists(profile.host("/a/b/c")));
  ASSERT_EQ(system.CreateFile(0, 0, "/f", 0, kOpen), ResultCode::Ok);
  EXPECT_EQ(system.CreateFullPath(0, 0, "/f/x/y", 0, kOpen), ResultCode::BadArgument);
  EXPECT_FALSE(fs::exists(profile.host("/f/x")));
  // An existing file is opened as it is: its metadata stays.
  ASSERT_EQ(system.CreateFile(0, 0, "/a/b/kept", 9, Modes{3, 1, 0}), ResultCode::Ok);
  auto opened = system.CreateAndOpenFile(0, 0, "/a/b/kept", kOpen);
  ASSERT_TRUE(opened);
  // Had the file been created anew, the attribute would no longer be 9.
  EXPECT_EQ(system.GetMetadata(0, 0, "/a/b/kept")->attribute, 9);
  auto made = system.CreateAndOpenFile(0, 0, "/a/b/new", kOpen);
  ASSERT_TRUE(made);
  // Moving a handle onto itself closes nothing; the moved-from handle closes nothing either.
  FileHandle moved = std::move(*made);
  FileHandle& alias = moved;
  // The alias refers to moved itself, so this is a self-assignment. Closing the old descriptor
  // first would lose the file, which the status query below would show.
  moved = std::move(alias);
  EXPECT_TRUE(system.GetFileStatus(*moved.fd()));
  EXPECT_FALSE(made->fd());
}

}  // namespace
}  // namespace sablon::nand
