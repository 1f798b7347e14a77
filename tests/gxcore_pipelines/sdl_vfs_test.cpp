/*
 * Calls the method table of a read-only SQLite VFS directly, without opening a database through
 * it. The fixture registers the VFS, finds it by name and writes a ten-byte file; xOpen then fills
 * the raw buffer behind file(), and the methods it leaves in pMethods do the reading, sizing and
 * closing.
 */
#include "renderer/gxcore/pipelines/sdl_vfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SdlVfs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(orlith::gfx::register_sdl_vfs(), SQLITE_OK);
    vfs_ = sqlite3_vfs_find(orlith::gfx::kSdlVfsName);
    ASSERT_NE(vfs_, nullptr);
    path_ = (fs::temp_directory_path() /
             ("sdl-vfs-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                .string();
    std::ofstream{path_, std::ios::binary} << "0123456789";
    // The count is in max_align_t elements, so the buffer holds more than the szOsFile bytes the
    // VFS asks for, and it is aligned for whatever structure xOpen lays over it.
    file_.resize(static_cast<std::size_t>(vfs_->szOsFile));
  }
  void TearDown() override { fs::remove(path_); }
  sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(file_.data()); }

  sqlite3_vfs* vfs_ = nullptr;
  std::string path_;
  std::vector<std::max_align_t> file_;
};

TEST_F(SdlVfs, OpensForReadingOnlyAndZeroesWhatARunPastTheEndMisses) {
  int out = -1;
  // The file exists here, so it is the read-write flag alone that gets the open refused.
  EXPECT_EQ(vfs_->xOpen(vfs_, path_.c_str(), file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &out),
            SQLITE_CANTOPEN);
  EXPECT_EQ(vfs_->xOpen(vfs_, (path_ + ".missing").c_str(), file(), SQLITE_OPEN_READONLY, &out), SQLITE_CANTOPEN);
  ASSERT_EQ(vfs_->xOpen(vfs_, path_.c_str(), file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out), SQLITE_OK);
  EXPECT_EQ(out, SQLITE_OPEN_READONLY);
  const sqlite3_io_methods* io = file()->pMethods;
  sqlite3_int64 size = 0;
  EXPECT_EQ(io->xFileSize(file(), &size), SQLITE_OK);
  EXPECT_EQ(size, 10);
  std::array<char, 6> bytes{};
  EXPECT_EQ(io->xRead(file(), bytes.data(), 4, 2), SQLITE_OK);
  EXPECT_EQ(std::string(bytes.data(), 4), "2345");
  // Filled with a visible character first, so that bytes the short read leaves untouched would
  // show up in the comparison.
  bytes.fill('x');
  // Six bytes from offset 7 of a ten-byte file: three exist, "789", and the other three must come
  // back as zeros along with the short-read code.
  EXPECT_EQ(io->xRead(file(), bytes.data(), 6, 7), SQLITE_IOERR_SHORT_READ);
  EXPECT_EQ(std::string(bytes.data(), 6), std::string("789") + std::string(3, '\0'));
  EXPECT_EQ(io->xWrite(file(), bytes.data(), 1, 0), SQLITE_READONLY);
  EXPECT_EQ(io->xClose(file()), SQLITE_OK);
}

TEST_F(SdlVfs, AnswersThatNoFileMayBeWrittenOrDeleted) {
  int answer = -1;
  EXPECT_EQ(vfs_->xAccess(vfs_, path_.c_str(), SQLITE_ACCESS_EXISTS, &answer), SQLITE_OK);
  EXPECT_EQ(answer, 1);
  // The file is there and the test itself wrote it, yet the answer is 0: write access is denied by
  // the VFS, whatever the file permissions say.
  EXPECT_EQ(vfs_->xAccess(vfs_, path_.c_str(), SQLITE_ACCESS_READWRITE, &answer), SQLITE_OK);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(vfs_->xAccess(vfs_, (path_ + ".missing").c_str(), SQLITE_ACCESS_EXISTS, &answer), SQLITE_OK);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(vfs_->xDelete(vfs_, path_.c_str(), 0), SQLITE_READONLY);
  EXPECT_TRUE(fs::exists(path_));
}

}  // namespace
