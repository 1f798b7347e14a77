/*
 * Tests the two shortcuts that FileSystem builds on its own virtual calls: open a file or create
 * it, and make the parents of a path. RecordingFileSystem overrides those calls, answers from two
 * sets of paths and writes each call down as text. The tests compare that list exactly, so an
 * extra, missing or reordered call fails just as a wrong result does. The sets carry over between
 * steps of a test, while the list is usually cleared.
 */
#include <gtest/gtest.h>

#include <set>

#include "ios/fs/file_system.hpp"

namespace sablon::nand {
namespace {

// A file system that only answers what the shortcuts ask of it and writes down every call.
class RecordingFileSystem final : public FileSystem {
 public:
  std::set<std::string> files;
  std::set<std::string> folders;
  // Returned for a path not in the set. Tests change it, and failed_metadata below, to tell a
  // missing path from other faults.
  ResultCode failed_open = ResultCode::Missing;
  ResultCode failed_metadata = ResultCode::Missing;
  ResultCode create_result = ResultCode::Ok;
  std::vector<std::string> calls;

  Result<FileHandle> OpenFile(u32, u16, const std::string& path, Mode mode) override {
    calls.push_back("open " + path + " " + std::to_string(mode));
    if (!files.contains(path)) return failed_open;
    // The handle keeps a pointer back to this object and closes descriptor 3 through it, which is
    // how a close reaches the list.
    return FileHandle(this, 3);
  }
  ResultCode Close(u32 fd) override {
    calls.push_back("close " + std::to_string(fd));
    return ResultCode::Ok;
  }
  ResultCode CreateFile(u32, u16, const std::string& path, u8 attribute, Modes modes) override {
    calls.push_back("create " + path + " " + std::to_string(attribute) + " " + std::to_string(modes.other));
    // Remembers the path so that the open which follows a successful create finds it.
    if (create_result == ResultCode::Ok) files.insert(path);
    return create_result;
  }
  ResultCode CreateDirectory(u32, u16, const std::string& path, u8, Modes) override {
    calls.push_back("mkdir " + path);
    // Keeps the folder known, so a later metadata call answers with a directory and no second
    // mkdir is needed.
    folders.insert(path);
    return path == "/deny" ? ResultCode::NoAccess : ResultCode::Ok;
  }
  Result<Metadata> GetMetadata(u32, u16, const std::string& path) override {
    calls.push_back("metadata " + path);
    if (files.contains(path)) return Metadata{.is_file = true};
    if (folders.contains(path)) return Metadata{};
    return failed_metadata;
  }

  ResultCode Format(u32) override { return unused(); }
  Result<u32> ReadBytesFromFile(u32, u8*, u32) override { return unused(); }
  Result<u32> WriteBytesToFile(u32, const u8*, u32) override { return unused(); }
  Result<u32> SeekFile(u32, u32, SeekMode) override { return unused(); }
  Result<FileStatus> GetFileStatus(u32) override { return unused(); }
  ResultCode Delete(u32, u16, const std::string&) override { return unused(); }
  ResultCode Rename(u32, u16, const std::string&, const std::string&) override { return unused(); }
  Result<std::vector<std::string>> ReadDirectory(u32, u16, const std::string&) override { return unused(); }
  ResultCode SetMetadata(u32, const std::string&, u32, u16, u8, Modes) override { return unused(); }
  Result<NandStats> GetNandStats() override { return unused(); }
  Result<DirectoryStats> GetDirectoryStats(const std::string&) override { return unused(); }
  Result<ExtendedDirectoryStats> GetExtendedDirectoryStats(const std::string&) override { return unused(); }
  void SetNandRedirects(std::vector<NandRedirect>) override { unused(); }

 private:
  // Stands in for the calls the shortcuts have no need of. The entry it logs breaks the exact
  // comparison, so such a call shows up even if its error is ignored.
  ResultCode unused() {
    calls.push_back("unexpected");
    return ResultCode::BadArgument;
  }
};

using Calls = std::vector<std::string>;

TEST(FileSystemShortcuts, CreateAndOpenCreatesOnlyWhenTheOpenFails) {
  // The last of the three modes is the one for others, which is the 1 at the end of the logged
  // create line.
  constexpr Modes kShared{3, 3, 1};
  RecordingFileSystem nand;
  nand.files = {"/there"};
  {
    auto opened = nand.CreateAndOpenFile(0, 0, "/there", kShared);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->fd(), 3u);
    // The 3 is the open mode, read and write; an existing file needs one open and no create.
    EXPECT_EQ(nand.calls, (Calls{"open /there 3"}));
  }
  EXPECT_EQ(nand.calls.back(), "close 3") << "the handle owns its descriptor";

  nand.calls.clear();
  nand.failed_open = ResultCode::NoAccess;
  auto made = nand.CreateAndOpenFile(0, 0, "/new", kShared);
  ASSERT_TRUE(made);
  // Release gives up the descriptor without closing it, so no close line follows in the list.
  EXPECT_EQ(made->Release(), 3u);
  EXPECT_EQ(nand.calls, (Calls{"open /new 3", "create /new 0 1", "open /new 3"})) << "any failed open creates";

  nand.calls.clear();
  nand.create_result = ResultCode::AlreadyPresent;
  const auto refused = nand.CreateAndOpenFile(0, 0, "/other", kShared);
  // The create error is passed on and no second open is tried.
  EXPECT_EQ(refused.code(), ResultCode::AlreadyPresent);
  EXPECT_EQ(nand.calls, (Calls{"open /other 3", "create /other 0 1"}));
}

TEST(FileSystemShortcuts, CreateFullPathMakesEveryParentAndStopsAtTheFirstFault) {
  RecordingFileSystem nand;
  // The last component is taken as a file name and is not made: for /a/b/c only /a and /a/b are.
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/a/b/c", 0, {3, 3, 3}), ResultCode::Ok);
  EXPECT_EQ(nand.calls, (Calls{"metadata /a", "mkdir /a", "metadata /a/b", "mkdir /a/b"}));

  nand.calls.clear();
  // /a and /a/b are known from the call above, so they are looked up but not made again.
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/a/b/d/", 0, {3, 3, 3}), ResultCode::Ok);
  EXPECT_EQ(nand.calls, (Calls{"metadata /a", "metadata /a/b", "metadata /a/b/d", "mkdir /a/b/d"}))
      << "a trailing '/' makes the last component too";

  nand.calls.clear();
  nand.files = {"/f"};
  // A file in the middle of the path ends the walk at once, before /f/x is even looked up.
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/f/x/y", 0, {}), ResultCode::BadArgument);
  EXPECT_EQ(nand.calls, (Calls{"metadata /f"}));

  nand.calls.clear();
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/deny/x", 0, {}), ResultCode::NoAccess);
  EXPECT_EQ(nand.calls, (Calls{"metadata /deny", "mkdir /deny"}));

  nand.calls.clear();
  // Only Missing leads to a mkdir. Any other metadata error is returned as it is.
  nand.failed_metadata = ResultCode::NoAccess;
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/q/r", 0, {}), ResultCode::NoAccess);
  EXPECT_EQ(nand.calls, (Calls{"metadata /q"}));
  EXPECT_EQ(nand.CreateFullPath(0, 0, "/", 0, {}), ResultCode::Ok) << "the root is never asked about";
  // Still the one call from /q above, as the list was not cleared in between.
  EXPECT_EQ(nand.calls.size(), 1u);
}

}  // namespace
}  // namespace sablon::nand
