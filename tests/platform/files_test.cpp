#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <aclapi.h>
#else
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file_store.hpp"
#include "platform/c_file.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/mirrored_memory.hpp"
#include "platform/pages.hpp"
#include "platform/path_text.hpp"
#include "platform/random.hpp"
#include "support/memory_access.hpp"
#ifdef _WIN32
#include "platform/win32/errors.hpp"
#include "platform/win32/mirror_gap.hpp"
#include "platform/win32/reparse_data.hpp"
#include "support/owner_only.hpp"
#endif
#include "support/fault_injection.hpp"
#include "support/links.hpp"

namespace sablon::platform {
namespace {

using sablon::testing::Allowed;
using sablon::testing::allowed;

std::string hex_digits(u8 byte) { return {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]}; }

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random part keeps test programs that run at once out of each other's folders.
    u8 noise[4];
    fill_random(noise);
    std::string tag;
    for (const u8 byte : noise) tag += hex_digits(byte);
    folder_ = std::filesystem::temp_directory_path() /
              ("sablon-platform-" + tag + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string text_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path folder_;
};

TEST_F(TempFolder, ExclusiveCreateRefusesAnExistingFileAndNoFollowRefusesLinks) {
  std::error_code error;
  auto created = File::open(folder_ / "a", {.mode = OpenMode::CreateExclusive}, error);
  ASSERT_TRUE(created) << error.message();
  EXPECT_FALSE(File::open(folder_ / "a", {.mode = OpenMode::CreateExclusive}, error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_FALSE(File::open(folder_, {.mode = OpenMode::Read}, error)) << "a folder is not a file";

  SABLON_MAKE_LINK(folder_ / "a", folder_ / "link");
  EXPECT_TRUE(is_link(folder_ / "link"));
  EXPECT_FALSE(File::open(folder_ / "link", {.mode = OpenMode::Read}, error));
  // The refusal says that the link was refused on purpose, not that a chain of links ran too long.
  EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(error.message(), "Is a link, and links are not followed here");
  EXPECT_FALSE(read_file(folder_ / "link", error));
  EXPECT_EQ(error, link_not_followed());
  EXPECT_TRUE(File::open(folder_ / "link", {.mode = OpenMode::Read, .follow_links = true}, error));
  created->write_at(0, std::span<const u8>(reinterpret_cast<const u8*>("abc"), 3), error);
  const auto through = read_file(folder_ / "link", error, 16, Links::Follow);
  ASSERT_TRUE(through) << error.message();
  EXPECT_EQ(std::string(through->begin(), through->end()), "abc");
}

// A pipe or a device in a file's place is refused at once by every opener and in every mode, with one
// sentence; nothing waits for a writer, which would hold this test until its time ran out. A folder is
// refused as a folder.
TEST_F(TempFolder, APipeOrADeviceInAFilesPlaceIsRefusedAtOnce) {
#ifdef _WIN32
  const std::vector<std::filesystem::path> others{folder_ / "NUL"};
#else
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  const std::vector<std::filesystem::path> others{folder_ / "fifo", "/dev/null"};
#endif
#ifndef _WIN32
  // A socket cannot be opened at all, and is refused as what it is too.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder_ / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::vector<std::filesystem::path> all{others[0], others[1], socket_path};
#else
  const auto& all = others;
#endif
  std::error_code error;
  for (const auto& path : all) {
    for (const OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::CreateOrTruncate}) {
      EXPECT_FALSE(File::open(path, {.mode = mode, .follow_links = true}, error)) << path;
      EXPECT_EQ(error, not_a_regular_file()) << path << ": " << error.message();
    }
    EXPECT_FALSE(read_file(path, error, 4096, Links::Follow)) << path;
    EXPECT_EQ(error.message(), "Is a pipe, a device or a socket, not a regular file") << path;
    // Nor is it replaced by a file.
    const u8 byte = 1;
    EXPECT_FALSE(durable_replace_through_links(path, std::span(&byte, 1), error)) << path;
    EXPECT_EQ(error, not_a_regular_file()) << path << ": " << error.message();
    // Writing to a pipe that nobody reads fails at the open, and is refused as the same.
    for (const char* mode : {"rb", "r", "r+b", "wb", "ab"}) {
      errno = 0;
      EXPECT_EQ(open_regular_c_file(path, mode), nullptr) << path << " " << mode;
      EXPECT_EQ(errno, EINVAL) << path << " " << mode;
    }
  }
#ifndef _WIN32
  ::close(listener);
#endif
  EXPECT_FALSE(File::open(folder_, {.mode = OpenMode::Read}, error));
  EXPECT_EQ(error, std::errc::is_a_directory);
  errno = 0;
  EXPECT_EQ(open_regular_c_file(folder_, "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);

  // A regular file opens in every mode, and the stream reads and writes it.
  for (const char* mode : {"wb", "ab", "r+b", "rb"}) {
    std::FILE* file = open_regular_c_file(folder_ / "plain", mode);
    ASSERT_NE(file, nullptr) << mode;
    if (mode[0] != 'r') {
      EXPECT_GE(std::fputs("line\n", file), 0) << mode;
    }
    std::fclose(file);
  }
  EXPECT_EQ(text_of(folder_ / "plain"), "line\nline\n");
}

// A C stream opened with "x" makes a new file and refuses an existing one, which keeps its bytes; the
// Windows C runtime's own fopen would truncate it.
TEST_F(TempFolder, ACStreamWithXMakesOnlyANewFile) {
  const auto path = folder_ / "trace.csv";
  for (const char* mode : {"wx", "wbx", "w+x"}) {
    std::filesystem::remove(path);
    std::FILE* file = open_c_file(path, mode);
    ASSERT_NE(file, nullptr) << mode;
    EXPECT_GE(std::fputs("first\n", file), 0) << mode;
    std::fclose(file);
    errno = 0;
    EXPECT_EQ(open_c_file(path, mode), nullptr) << mode;
    EXPECT_EQ(errno, EEXIST) << mode;
    EXPECT_EQ(text_of(path).substr(0, 5), "first") << mode;
  }
}

// The quick listing names the same entries with the same kinds as the full one, without sizes, and reads
// a folder reached through a link, which the full listing refuses.
TEST_F(TempFolder, TheQuickListingHasTheKindsAndFollowsTheFolderLink) {
  std::filesystem::create_directory(folder_ / "real");
  std::ofstream(folder_ / "real" / "file") << "four";
  std::filesystem::create_directory(folder_ / "real" / "sub");
  SABLON_MAKE_LINK(folder_ / "real" / "file", folder_ / "real" / "link");
  SABLON_MAKE_LINK(folder_ / "real", folder_ / "linked");
  const auto kinds_of = [](std::vector<FolderEntry> entries) {
    std::map<std::string, std::pair<EntryKind, u64>> out;
    for (const FolderEntry& e : entries) out[e.name] = {e.kind, e.size};
    return out;
  };
  std::error_code error;
  const auto full = list_folder(folder_ / "real", error);
  ASSERT_TRUE(full) << error.message();
  const auto quick = list_folder_kinds(folder_ / "linked", error);
  ASSERT_TRUE(quick) << error.message();
  using Kinds = std::map<std::string, std::pair<EntryKind, u64>>;
  EXPECT_EQ(
      kinds_of(*full),
      (Kinds{{"file", {EntryKind::File, 4}}, {"sub", {EntryKind::Directory, 0}}, {"link", {EntryKind::Link, 0}}}));
  EXPECT_EQ(
      kinds_of(*quick),
      (Kinds{{"file", {EntryKind::File, 0}}, {"sub", {EntryKind::Directory, 0}}, {"link", {EntryKind::Link, 0}}}));
  EXPECT_FALSE(list_folder(folder_ / "linked", error));
  EXPECT_FALSE(list_folder_kinds(folder_ / "missing", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(TempFolder, ReadsAndWritesAtOffsets) {
  std::error_code error;
  auto file = File::open(folder_ / "f", {.mode = OpenMode::CreateOrTruncate}, error);
  ASSERT_TRUE(file);
  const std::string text = "hello world";
  EXPECT_EQ(file->write_at(4, std::span(reinterpret_cast<const u8*>(text.data()), text.size()), error), text.size());
  EXPECT_EQ(file->size(error), 15u);
  std::array<u8, 32> back{};
  EXPECT_EQ(file->read_at(10, back, error), 5u) << "short only at the end";
  EXPECT_EQ(std::string(back.begin(), back.begin() + 5), "world");
  EXPECT_TRUE(file->close(error));
}

TEST_F(TempFolder, AtomicStoreReplacesWholeAndRefusesBadArguments) {
  const auto target = folder_ / "diagnostics.cfg";
  EXPECT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), "1\n", 2));
  EXPECT_EQ(text_of(target), "1\n");
  EXPECT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), nullptr, 0));
  EXPECT_EQ(text_of(target), "");
  EXPECT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), "0\n", 2));
  EXPECT_EQ(text_of(target), "0\n");

  const std::string target_text = path_to_utf8(target);
  const std::string missing = path_to_utf8(folder_ / "no-such-folder" / "f");
  const std::string no_file_name = path_to_utf8(folder_) + "/";
  const struct {
    const char* path;
    const void* data;
    u64 length;
  } refused[] = {
      {"", "x", 1},
      {nullptr, "x", 1},
      {target_text.c_str(), nullptr, 1},
      {missing.c_str(), "x", 1},
      {no_file_name.c_str(), "x", 1},
      {"/", "x", 1},
  };
  for (const auto& args : refused) {
    EXPECT_FALSE(trelk_atomic_file_store(args.path, args.data, args.length)) << (args.path ? args.path : "(null)");
  }
#ifdef _WIN32
  // Where names are UTF-16, text that is not UTF-8 (a stray byte, an encoded surrogate) names no file.
  for (const std::string& bad : {target_text + "\xFF", target_text + "\xED\xA0\x80"}) {
    EXPECT_FALSE(trelk_atomic_file_store(bad.c_str(), "x", 1));
  }
#endif
  EXPECT_EQ(text_of(target), "0\n");
  // Nothing but the target is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(TempFolder, AtomicStoreThatFailsAtAnyStepLeavesTheTargetAndNoTemporary) {
  const auto target = folder_ / "diagnostics.cfg";
  ASSERT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), "0\n", 2));
  const std::string replacement(64 * 1024, '1');
  for (const ReplaceStep step : {ReplaceStep::Write, ReplaceStep::Commit, ReplaceStep::Close, ReplaceStep::Rename}) {
    {
      ScopedReplaceFault fault{step};
      EXPECT_FALSE(trelk_atomic_file_store(path_to_utf8(target).c_str(), replacement.data(), replacement.size()))
          << static_cast<int>(step);
    }
    EXPECT_EQ(text_of(target), "0\n") << static_cast<int>(step);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << static_cast<int>(step);
  }
  EXPECT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), replacement.data(), replacement.size()))
      << "the fault ends with its scope";
  EXPECT_EQ(text_of(target), replacement);
}

TEST_F(TempFolder, AChangeFaultFailsOnlyTheChosenChange) {
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "f", std::vector<u8>{1, 2}, error));
  {
    sablon::testing::ScopedChangeFault fault{3, sablon::testing::ChangeFault::Fail};
    EXPECT_TRUE(make_folder(folder_ / "a", error));
    EXPECT_TRUE(rename_replace(folder_ / "f", folder_ / "a" / "f", error));
    EXPECT_FALSE(hard_link(folder_ / "a" / "f", folder_ / "g", error)) << "the third change";
    EXPECT_EQ(error, std::errc::io_error);
    EXPECT_TRUE(fault.reached());
    EXPECT_TRUE(rename_replace(folder_ / "a" / "f", folder_ / "h", error)) << "changes go on after it";
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "g"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "h"));
}

TEST_F(TempFolder, RenameWithoutReplaceRefusesAnyEntryAtTheTarget) {
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "from", std::vector<u8>{7}, error));
  ASSERT_TRUE(durable_replace(folder_ / "file", std::vector<u8>{8}, error));
  ASSERT_TRUE(make_folder(folder_ / "empty", error));
  ASSERT_TRUE(make_folder(folder_ / "moving", error));
  const std::pair<const char*, const char*> refused[] = {
      {"from", "file"}, {"from", "empty"}, {"moving", "empty"}, {"moving", "file"}, {"from", "from"}};
  for (const auto& [from, to] : refused) {
    EXPECT_FALSE(rename_no_replace(folder_ / from, folder_ / to, error)) << from << " -> " << to;
    EXPECT_EQ(error, std::errc::file_exists) << from << " -> " << to;
  }
  EXPECT_EQ(text_of(folder_ / "from"), "\x07");
  EXPECT_EQ(text_of(folder_ / "file"), "\x08");
  EXPECT_EQ(entry_kind(folder_ / "empty", false), EntryKind::Directory);

  EXPECT_TRUE(rename_no_replace(folder_ / "from", folder_ / "moved", error)) << error.message();
  EXPECT_TRUE(rename_no_replace(folder_ / "moving", folder_ / "empty" / "inner", error)) << error.message();
  EXPECT_EQ(text_of(folder_ / "moved"), "\x07");
  EXPECT_EQ(entry_kind(folder_ / "from", false), EntryKind::Missing);
  EXPECT_EQ(entry_kind(folder_ / "empty" / "inner", false), EntryKind::Directory);
  EXPECT_FALSE(rename_no_replace(folder_ / "none", folder_ / "other", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);

  // A new letter case alone renames as well: the folder lists the name as given.
  EXPECT_TRUE(rename_no_replace(folder_ / "moved", folder_ / "Moved", error)) << error.message();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Moved", "empty", "file"}));
  EXPECT_EQ(text_of(folder_ / "Moved"), "\x07");
}

// Where the file system ignores letter case the new spelling names the same entry, and the move must
// still leave the entry under it, alone and whole.
TEST_F(TempFolder, ARenameInLetterCaseOnlyTakesTheNewSpelling) {
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "Profile.ini", std::vector<u8>{7, 8}, error)) << error.message();
  ASSERT_TRUE(rename_no_replace(folder_ / "Profile.ini", folder_ / "PROFILE.ini", error)) << error.message();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"PROFILE.ini"});
  EXPECT_EQ(text_of(folder_ / "PROFILE.ini"), "\x07\x08");
}

TEST_F(TempFolder, AFolderSyncFaultFailsOnlyThisThreadsCommitsWhileItLives) {
  std::error_code error;
  {
    sablon::testing::ScopedFolderSyncFault failing;
    EXPECT_FALSE(sync_folder(folder_, error));
    EXPECT_EQ(error, std::errc::io_error);
    std::error_code other;
    std::thread([&] { sync_folder(folder_, other); }).join();
    EXPECT_FALSE(other) << other.message();
  }
  EXPECT_TRUE(sync_folder(folder_, error)) << error.message();
  EXPECT_FALSE(sync_folder(folder_ / "none", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// A folder opened inside an open folder, and the open folder's listing, are of the folder that was opened,
// not of whatever its path names by now.
TEST_F(TempFolder, AnOpenFolderIsFollowedByItsHandleNotItsName) {
  // Closes the folders it holds however the test ends, so that the test's own folder can go.
  struct Open {
    std::intptr_t handle;
    ~Open() { close_folder(handle); }
  };
  std::filesystem::create_directories(folder_ / "games" / "kept");
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "games" / "kept" / "save", std::vector<u8>{1}, error)) << error.message();
  const Open games{open_folder_at(kNoFolder, folder_ / "games", error)};
  ASSERT_NE(games.handle, kNoFolder) << error.message();
  std::filesystem::rename(folder_ / "games", folder_ / "moved");
  std::filesystem::create_directories(folder_ / "games" / "other");

  const Open kept{open_folder_at(games.handle, "kept", error)};
  ASSERT_NE(kept.handle, kNoFolder) << error.message();
  const auto inside = list_open_folder(kept.handle, error);
  ASSERT_TRUE(inside) << error.message();
  ASSERT_EQ(inside->size(), 1u);
  EXPECT_EQ((*inside)[0].name, "save");
  EXPECT_EQ((*inside)[0].links, 1u);
  EXPECT_EQ(Open{open_folder_at(games.handle, "other", error)}.handle, kNoFolder)
      << "the new folder at the old name is not entered";
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(Open{open_folder_at(games.handle, path_from_utf8("kept/save"), error)}.handle, kNoFolder)
      << "a file is no folder";
  EXPECT_EQ(error, std::errc::not_a_directory);
}

// The folder's commit is the last step of a durable replace: when it fails the replace has not succeeded,
// though the new content is already in place.
TEST_F(TempFolder, ADurableReplaceWhoseFolderCommitFailsReportsIt) {
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "f", std::vector<u8>{1}, error)) << error.message();
  {
    sablon::testing::ScopedFolderSyncFault failing;
    EXPECT_FALSE(durable_replace(folder_ / "f", std::vector<u8>{2}, error));
    EXPECT_EQ(error, std::errc::io_error);
  }
  EXPECT_EQ(text_of(folder_ / "f"), "\x02");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary is left";
}

#ifdef _WIN32
// The reparse data of a link as the file system hands it out: the names after the head (and a symbolic
// link's flags), the substitute name first.
std::vector<u8> reparse_data(DWORD tag, std::wstring_view substitute, std::wstring_view print, DWORD flags = 0) {
  std::vector<u8> data;
  const auto put = [&](const void* bytes, std::size_t size) {
    const auto* at = static_cast<const u8*>(bytes);
    data.insert(data.end(), at, at + size);
  };
  const auto put16 = [&](std::size_t value) {
    const auto half = static_cast<u16>(value);
    put(&half, 2);
  };
  const bool symbolic = tag == IO_REPARSE_TAG_SYMLINK;
  put(&tag, 4);
  put16(8 + (symbolic ? 4 : 0) + 2 * (substitute.size() + print.size()));
  put16(0);
  put16(0);
  put16(2 * substitute.size());
  put16(2 * substitute.size());
  put16(2 * print.size());
  if (symbolic) put(&flags, 4);
  put(substitute.data(), 2 * substitute.size());
  put(print.data(), 2 * print.size());
  return data;
}

// Links are read from their own reparse data (the standard library cannot read them on this host), and
// only the reparse points that name another place count as links.
TEST(ReparsePoints, LinksNameTheirTargetsAndOnlyNameSurrogatesAreLinks) {
  struct Case {
    std::vector<u8> data;
    std::optional<std::wstring> target;
  };
  const std::vector<u8> junction = reparse_data(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\Profiles", L"D:\\Profiles");
  const Case cases[] = {
      {reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\Games\\wii.ini", L"C:\\Games\\wii.ini"), L"C:\\Games\\wii.ini"},
      {reparse_data(IO_REPARSE_TAG_SYMLINK, L"..\\shared\\settings.ini", L"..\\shared\\settings.ini", 1),
       L"..\\shared\\settings.ini"},
      {reparse_data(IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\nas\\wii\\key.bin", L""), L"\\\\nas\\wii\\key.bin"},
      {junction, L"D:\\Profiles"},
      {std::vector<u8>(junction.begin(), junction.end() - 2), std::nullopt},
      {std::vector<u8>(junction.begin(), junction.begin() + 12), std::nullopt},
      {reparse_data(IO_REPARSE_TAG_SYMLINK, L"", L"x"), std::nullopt},
      {reparse_data(IO_REPARSE_TAG_DEDUP, L"C:\\x", L""), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto target = win32::link_target(c.data);
    EXPECT_EQ(target, c.target) << (c.target ? win32::to_utf8(*c.target) : "none");
  }
  for (const DWORD tag : {IO_REPARSE_TAG_SYMLINK, IO_REPARSE_TAG_MOUNT_POINT, DWORD{0xA000001D}})
    EXPECT_TRUE(win32::names_another_place(tag)) << std::hex << tag;
  // Cloud files kept on demand, deduplicated files, an application's alias, a Unix socket.
  for (const DWORD tag :
       {DWORD{0x9000001A}, DWORD{0x9000601A}, IO_REPARSE_TAG_DEDUP, DWORD{0x8000001B}, DWORD{0x80000023}})
    EXPECT_FALSE(win32::names_another_place(tag)) << std::hex << tag;
}

// Another program's handle on the file being replaced, shared for reading only, as a scanner or an editor
// holds it: Windows refuses a rename over the file while it is open.
class Holder {
 public:
  explicit Holder(const std::filesystem::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Holder() { let_go(); }
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  void let_go() {
    if (holds()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_;
};

// The replace tries again while the file is held, and goes through once the holder lets go; one that is
// never let go fails as busy, and what may not be replaced for another reason fails at once.
TEST_F(TempFolder, AReplaceWaitsForAHolderOfTheFileToLetGo) {
  const auto target = folder_ / "settings.ini";
  std::error_code error;
  ASSERT_TRUE(durable_replace(target, std::vector<u8>{1}, error)) << error.message();
  std::vector<int> pauses;
  {
    Holder holder(target);
    ASSERT_TRUE(holder.holds());
    ScopedRenamePause pause([&](int attempt) {
      pauses.push_back(attempt);
      if (attempt == 2) holder.let_go();
    });
    EXPECT_TRUE(durable_replace(target, std::vector<u8>{2}, error)) << error.message();
  }
  EXPECT_EQ(pauses, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(text_of(target), "\x02");

  pauses.clear();
  {
    Holder holder(target);
    ScopedRenamePause pause([&](int attempt) { pauses.push_back(attempt); });
    EXPECT_FALSE(durable_replace(target, std::vector<u8>{3}, error));
    EXPECT_EQ(error, std::errc::device_or_resource_busy) << error.message();
  }
  EXPECT_EQ(pauses.size(), 7u) << "a bounded number of tries";
  EXPECT_EQ(text_of(target), "\x02");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary is left";

  pauses.clear();
  std::filesystem::create_directories(folder_ / "taken" / "inside");
  {
    ScopedRenamePause pause([&](int attempt) { pauses.push_back(attempt); });
    EXPECT_FALSE(durable_replace(folder_ / "taken", std::vector<u8>{4}, error));
  }
  EXPECT_TRUE(pauses.empty()) << "a folder in the way is not waited for";
}

#endif

TEST_F(TempFolder, OwnerOnlyFilesAndFolders) {
  std::error_code error;
  ASSERT_TRUE(durable_replace(folder_ / "secret", std::vector<u8>{7}, error, true));
  ASSERT_TRUE(make_folder(folder_ / "private", error, true)) << error.message();
  std::filesystem::create_directory(folder_ / "open");
#ifdef _WIN32
  EXPECT_TRUE(sablon::testing::owner_only(folder_ / "secret"));
  EXPECT_TRUE(sablon::testing::owner_only(folder_ / "private"));
  // Wine keeps no access list once a file exists (it answers from the file's permission bits, which a
  // list set later leaves as they are), so only the call's success is seen here.
  ASSERT_TRUE(restrict_to_owner(folder_ / "open", error)) << error.message();
#else
  EXPECT_EQ(std::filesystem::status(folder_ / "secret").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(folder_ / "private").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::permissions(folder_ / "open", std::filesystem::perms::all);
  ASSERT_TRUE(restrict_to_owner(folder_ / "open", error)) << error.message();
  EXPECT_EQ(std::filesystem::status(folder_ / "open").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
#endif
  SABLON_MAKE_LINK(folder_ / "open", folder_ / "link");
  EXPECT_FALSE(restrict_to_owner(folder_ / "link", error)) << "a link is refused";
}

TEST_F(TempFolder, AtomicStoreRefusedByTheDiskLeavesTheTargetAndNoTemporary) {
  const auto target = folder_ / "settings";
  ASSERT_TRUE(trelk_atomic_file_store(path_to_utf8(target).c_str(), "old", 3));
  {
    // The temporary may not grow past 4 KiB, as on a full disk.
    sablon::testing::FileSizeLimit limit{4096};
    const std::string big(64 * 1024, 'n');
    EXPECT_FALSE(trelk_atomic_file_store(path_to_utf8(target).c_str(), big.data(), big.size()));
  }
  EXPECT_EQ(text_of(target), "old");

  // A folder at the target's path cannot be replaced by a file.
  const auto folder_target = folder_ / "taken";
  std::filesystem::create_directories(folder_target / "inside");
  EXPECT_FALSE(trelk_atomic_file_store(path_to_utf8(folder_target).c_str(), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(folder_target / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2) << "settings and taken only";
}

TEST(PageRegion, ProtectsAndDiscardsPages) {
  std::error_code error;
  auto region = PageRegion::allocate(3 * page_size(), Protection::ReadWrite, error);
  ASSERT_TRUE(region) << error.message();
  region.data()[page_size()] = 42;
  EXPECT_TRUE(region.protect(page_size(), 1, Protection::Read, error));
  EXPECT_EQ(region.data()[page_size()], 42);
  EXPECT_TRUE(region.protect(0, region.size(), Protection::ReadWrite, error));
  EXPECT_TRUE(region.discard(page_size(), page_size(), error));
  EXPECT_EQ(region.data()[page_size()], 0) << "discarded pages read as zero";
  EXPECT_FALSE(region.protect(region.size(), 1, Protection::Read, error));
}

TEST(MirroredMemory, ViewsShowTheSameBytesAndRefuseBadPlaces) {
  constexpr std::size_t g = kMirrorGranularity;
  std::error_code error;
  auto memory = MirroredMemory::create(8 * g, 2 * g, error);
  ASSERT_TRUE(memory) << error.message();
  ASSERT_TRUE(memory.map(0, 0, 2 * g, error)) << error.message();
  ASSERT_TRUE(memory.map(5 * g, g, g, error)) << error.message();
  memory.data()[g + 7] = 42;
  EXPECT_EQ(memory.data()[5 * g + 7], 42);
  memory.data()[5 * g + 8] = 43;
  EXPECT_EQ(memory.data()[g + 8], 43);
  struct Case {
    std::size_t at, offset, size;
  };
  for (const Case c : {Case{g / 2, 0, g}, {0, g / 2, g}, {7 * g, 0, 2 * g}, {0, g, 2 * g}, {0, 0, 0}, {9 * g, 0, g}}) {
    EXPECT_FALSE(memory.map(c.at, c.offset, c.size, error)) << c.at << " " << c.offset << " " << c.size;
    EXPECT_EQ(error, std::errc::invalid_argument);
  }
  EXPECT_FALSE(MirroredMemory::create(8 * g, g / 2, error)) << "a size off the granularity";
}

// True when the page at `address` cannot be had by anything else in the process.
bool taken(u8* address) {
#ifdef _WIN32
  void* p = VirtualAlloc(address, page_size(), MEM_RESERVE, PAGE_NOACCESS);
  if (p) VirtualFree(p, 0, MEM_RELEASE);
#else
  void* p = ::mmap(address, page_size(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p != MAP_FAILED) ::munmap(p, page_size());
#endif
  return p != static_cast<void*>(address);
}

// The whole range stays the memory's own, between and around its views and after a view goes in later,
// so that no other allocation of the process can come to lie inside it.
TEST(MirroredMemory, NothingElseTakesThePlacesBetweenTheViews) {
  constexpr std::size_t g = kMirrorGranularity;
  std::error_code error;
  auto memory = MirroredMemory::create(8 * g, 2 * g, error);
  ASSERT_TRUE(memory) << error.message();
  ASSERT_TRUE(memory.map(g, 0, g, error)) << error.message();
  ASSERT_TRUE(memory.map(5 * g, g, g, error)) << error.message();
  for (const std::size_t at : {0 * g, 2 * g, 3 * g, 4 * g, 6 * g, 7 * g})
    EXPECT_TRUE(taken(memory.data() + at)) << at / g;
  ASSERT_TRUE(memory.map(3 * g, g, g, error)) << error.message();
  memory.data()[3 * g + 9] = 44;
  EXPECT_EQ(memory.data()[5 * g + 9], 44);
  for (const std::size_t at : {2 * g, 4 * g}) EXPECT_TRUE(taken(memory.data() + at)) << at / g;
}

// A second range over the same memory shows the same bytes, each range with access of its own, and holds
// the memory for views mapped after the first range is gone.
void check_shared_range() {
  constexpr std::size_t g = kMirrorGranularity, page = kAccessGranularity;
  using Access = MirroredMemory::Access;
  std::error_code error;
  auto memory = MirroredMemory::create(4 * g, 2 * g, error);
  ASSERT_TRUE(memory) << error.message();
  ASSERT_TRUE(memory.map(0, 0, g, error)) << error.message();
  ASSERT_TRUE(memory.map(g, g, g, error)) << error.message();
  auto shared = memory.share(4 * g, error);
  ASSERT_TRUE(shared) << error.message();
  ASSERT_TRUE(shared.map(2 * g, g, g, error)) << error.message();  // the memory's [g, 2g)
  memory.data()[g + 5] = 42;
  EXPECT_EQ(shared.data()[2 * g + 5], 42);
  shared.data()[2 * g + page + 6] = 43;
  EXPECT_EQ(memory.data()[g + page + 6], 43);
  memory.data()[9] = 45;

  ASSERT_TRUE(memory.protect(g - page, 2 * page, Access::read, error)) << "across two views: " << error.message();
  ASSERT_TRUE(shared.protect(2 * g + page, page, Access::none, error)) << error.message();
  ASSERT_TRUE(shared.protect(2 * g + 2 * page, page, Access::read, error)) << error.message();
  constexpr Allowed kReadWrite{true, true}, kRead{true, false}, kNone{false, false};
  struct Case {
    const char* what;
    u8* place;
    Allowed expected;
  };
  for (const Case& c : {Case{"first view's last page", memory.data() + g - page, kRead},
                        {"second view's first page", memory.data() + g, kRead},
                        {"the same page in the shared range", shared.data() + 2 * g, kReadWrite},
                        {"a page without access in the shared range", shared.data() + 2 * g + page, kNone},
                        {"the same page in the first range", memory.data() + g + page, kReadWrite},
                        {"a read-only page in the shared range", shared.data() + 2 * g + 2 * page, kRead},
                        {"the same page in the first range", memory.data() + g + 2 * page, kReadWrite}}) {
    EXPECT_EQ(allowed(c.place), c.expected) << c.what;
  }
  memory.data()[g + 2 * page + 7] = 44;
  EXPECT_EQ(shared.data()[2 * g + 2 * page + 7], 44) << "a read-only page shows what the other range writes";
  ASSERT_TRUE(shared.protect(2 * g + page, 2 * page, Access::read_write, error)) << error.message();
  EXPECT_EQ(allowed(shared.data() + 2 * g + page), kReadWrite);
  EXPECT_EQ(allowed(shared.data() + 2 * g + 2 * page), kReadWrite);

  struct Refused {
    std::size_t at, size;
  };
  for (const Refused r : {Refused{page / 2, page}, {0, page / 2}, {4 * g, page}, {3 * g, 2 * g}}) {
    EXPECT_FALSE(shared.protect(r.at, r.size, Access::read, error)) << r.at << " " << r.size;
    EXPECT_EQ(error, std::errc::invalid_argument);
  }
  EXPECT_FALSE(MirroredMemory{}.share(g, error)) << "no memory to share";
  EXPECT_FALSE(shared.share(0, error)) << "an empty span";

  memory = {};
  EXPECT_EQ(shared.data()[2 * g + 5], 42);
  ASSERT_TRUE(shared.map(0, 0, g, error)) << "a view after the first range is gone: " << error.message();
  EXPECT_EQ(shared.data()[9], 45);
}

TEST(MirroredMemory, ASharedRangeShowsTheSameBytesWithAccessOfItsOwn) {
  check_shared_range();
#ifdef _WIN32
  // Reserved plainly too, as where the system has no placeholders.
  const ScopedMirrorGap plain([](u8*, std::size_t) {});
  check_shared_range();
#endif
}

#ifdef _WIN32
// Where the system has no placeholders a piece of the range is free for an instant while a view goes in.
// Anything else that takes a place then (here the test itself, in that instant) moves the range whole: the
// views still agree and keep their bytes, the new range is wholly the memory's own, and what the other
// took stays its own, also once the memory is gone.
TEST(MirroredMemory, APlaceTakenWhileAViewGoesInMovesTheRangeWhole) {
  constexpr std::size_t g = kMirrorGranularity;
  std::vector<void*> others;
  std::optional<std::size_t> take;  // where, from the start of the freed piece, to take a place next time
  ScopedMirrorGap gap([&](u8* piece, std::size_t) {
    if (!take) return;
    if (void* p = VirtualAlloc(piece + *take, g, MEM_RESERVE, PAGE_NOACCESS)) others.push_back(p);
    take.reset();
  });
  std::error_code error;
  auto memory = MirroredMemory::create(8 * g, 2 * g, error);
  ASSERT_TRUE(memory) << error.message();

  u8* before = memory.data();
  take = g;  // the view's own place
  ASSERT_TRUE(memory.map(g, 0, g, error)) << error.message();
  ASSERT_EQ(others.size(), 1u);
  EXPECT_NE(memory.data(), before);
  memory.data()[g + 3] = 9;

  before = memory.data();
  take = 2 * g;  // a place beside the view's, in the piece from 2 to 8
  ASSERT_TRUE(memory.map(5 * g, 0, g, error)) << error.message();
  ASSERT_EQ(others.size(), 2u);
  EXPECT_NE(memory.data(), before);
  EXPECT_EQ(memory.data()[g + 3], 9);
  EXPECT_EQ(memory.data()[5 * g + 3], 9);
  memory.data()[5 * g + 7] = 42;
  EXPECT_EQ(memory.data()[g + 7], 42);
  for (const std::size_t at : {0 * g, 2 * g, 3 * g, 4 * g, 6 * g, 7 * g})
    EXPECT_TRUE(taken(memory.data() + at)) << at / g;

  memory = {};
  for (void* other : others) {
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_TRUE(VirtualQuery(other, &info, sizeof info));
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_RESERVE)) << "the other's place is still its own";
    EXPECT_EQ(info.AllocationBase, other);
    VirtualFree(other, 0, MEM_RELEASE);
  }
}
#endif

}  // namespace
}  // namespace sablon::platform
