// The NAND file system's interface: its value types, the owning handle of an open file, and the
// operations every implementation offers, with the two that are built on the others.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "ios/fs/result_code.hpp"

namespace sablon::nand {

using Mode = u8;
inline constexpr Mode kModeNone = 0;
inline constexpr Mode kModeRead = 1;
inline constexpr Mode kModeWrite = 2;
inline constexpr Mode kModeReadWrite = 3;

struct Modes {
  Mode owner = kModeNone;
  Mode group = kModeNone;
  Mode other = kModeNone;
  bool operator==(const Modes&) const = default;
};

enum class SeekMode : u32 { Set = 0, Current = 1, End = 2 };

struct Metadata {
  u32 uid = 0;
  u16 gid = 0;
  u8 attribute = 0;
  Modes modes;
  bool is_file = false;
  u32 size = 0;
  u16 entry_index = 0;
};

struct NandRedirect {
  std::string source_path;
  std::string target_path;
};

struct FileStatus {
  u32 offset = 0;
  u32 size = 0;
};

struct NandStats {
  u32 cluster_size, free_clusters, used_clusters, bad_clusters, reserved_clusters, free_inodes, used_inodes;
};
struct DirectoryStats {
  u32 used_clusters, used_inodes;
};
struct ExtendedDirectoryStats {
  u64 used_clusters, used_inodes;
};

class FileSystem;

// Owns one descriptor of a file system and closes it when destroyed, unless released.
class FileHandle {
 public:
  FileHandle(FileSystem* fs, u32 fd) : fs_(fs), fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fs_(other.fs_), fd_(other.fd_) { other.fd_.reset(); }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Gives the descriptor to the caller; raises on an empty handle.
  u32 Release();
  std::optional<u32> fd() const { return fd_; }
  Result<u32> Seek(u32 offset, SeekMode mode) const;
  Result<FileStatus> GetStatus() const;
  // The whole count or PartialRead.
  Result<u64> Read(u8* buffer, u64 count) const;
  Result<u32> Write(const u8* buffer, u32 count) const;

 private:
  FileSystem* fs_;
  std::optional<u32> fd_;
};

// The NAND file system as the IOS sees it. The host-folder implementation is the only one; callers that
// need no more than these operations take this interface.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual ResultCode Format(u32 uid) = 0;
  virtual Result<FileHandle> OpenFile(u32 uid, u16 gid, const std::string& path, Mode mode) = 0;
  virtual ResultCode Close(u32 fd) = 0;
  virtual Result<u32> ReadBytesFromFile(u32 fd, u8* buffer, u32 count) = 0;
  virtual Result<u32> WriteBytesToFile(u32 fd, const u8* buffer, u32 count) = 0;
  virtual Result<u32> SeekFile(u32 fd, u32 offset, SeekMode mode) = 0;
  virtual Result<FileStatus> GetFileStatus(u32 fd) = 0;
  virtual ResultCode CreateFile(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) = 0;
  virtual ResultCode CreateDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) = 0;
  virtual ResultCode Delete(u32 uid, u16 gid, const std::string& path) = 0;
  virtual ResultCode Rename(u32 uid, u16 gid, const std::string& old_path, const std::string& new_path) = 0;
  virtual Result<std::vector<std::string>> ReadDirectory(u32 uid, u16 gid, const std::string& path) = 0;
  virtual Result<Metadata> GetMetadata(u32 uid, u16 gid, const std::string& path) = 0;
  virtual ResultCode SetMetadata(u32 caller_uid, const std::string& path, u32 uid, u16 gid, u8 attribute,
                                 Modes modes) = 0;
  virtual Result<NandStats> GetNandStats() = 0;
  virtual Result<DirectoryStats> GetDirectoryStats(const std::string& path) = 0;
  virtual Result<ExtendedDirectoryStats> GetExtendedDirectoryStats(const std::string& path) = 0;
  virtual void SetNandRedirects(std::vector<NandRedirect> redirects) = 0;

  // Creates the missing folders before the last '/' of `path`, through GetMetadata and CreateDirectory.
  ResultCode CreateFullPath(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes);
  // Opens for reading and writing, creating the file first when the open fails.
  Result<FileHandle> CreateAndOpenFile(u32 uid, u16 gid, const std::string& path, Modes modes);
};

}  // namespace sablon::nand
