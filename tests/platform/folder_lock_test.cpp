/*
 * Drives FolderLock::take through what it gives back: the lock, the held flag and the error code.
 * The tests contend for one folder within a process, kill a child process while it holds the lock,
 * and offer a missing folder and one with a link where the lock file belongs. The held flag is
 * expected to be true only when another holder is the reason for a refusal.
 */
#include "platform/folder_lock.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#include "platform/process.hpp"
#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::platform {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

TEST(FolderLock, OneHolderAtATimeAndTheLockFileStaysBehindEmpty) {
  TemporaryFolder folder("folder-lock");
  // Starts as the opposite of what the first take must report, so a take that left the flag alone
  // would fail the check.
  bool held = true;
  std::error_code error;
  {
    auto first = FolderLock::take(folder.path(), held, error);
    ASSERT_TRUE(first) << error.message();
    EXPECT_FALSE(held);
    // A second holder, in this process too, is told the folder is held, and the first keeps it.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(FolderLock::take(folder.path(), held, error));
      EXPECT_TRUE(held) << error.message();
    }
  }
  // The first lock was destroyed with the block above, and this take succeeds only if that
  // released the folder.
  auto again = FolderLock::take(folder.path(), held, error);
  ASSERT_TRUE(again) << error.message();
  EXPECT_EQ(fs::file_size(folder.path() / kFolderLockName), 0u);
}

TEST(FolderLock, AHolderKilledOutrightLeavesTheFolderFree) {
  TemporaryFolder folder("folder-lock-killed");
  const int status = run_in_child([&] {
    bool held = false;
    std::error_code error;
    auto lock = FolderLock::take(folder.path(), held, error);
    // 1 and 2 differ from the status of a kill, so a failed take or a survived kill shows in the
    // check below.
    if (!lock) return 1;
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    return 2;
  });
#ifndef _WIN32
  EXPECT_EQ(status, 128 + SIGKILL);
#else
  EXPECT_EQ(status, 9);
#endif
  bool held = true;
  std::error_code error;
  EXPECT_TRUE(FolderLock::take(folder.path(), held, error)) << error.message();
  EXPECT_FALSE(held);
}

TEST(FolderLock, ALinkInPlaceOfTheLockFileIsRefusedAndAMissingFolderIsNoHold) {
  TemporaryFolder folder("folder-lock-link");
  bool held = true;
  std::error_code error;
  EXPECT_FALSE(FolderLock::take(folder.path() / "missing", held, error));
  EXPECT_FALSE(held);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));

  sablon::testing::write_text(folder.path() / "elsewhere", "kept");
  SABLON_MAKE_LINK(folder.path() / "elsewhere", folder.path() / kFolderLockName);
  EXPECT_FALSE(FolderLock::take(folder.path(), held, error));
  EXPECT_FALSE(held);
  // With the flag false, the error is all that tells a caller why there is no lock.
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace sablon::platform
