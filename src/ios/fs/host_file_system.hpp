// The guest's NAND file system kept as ordinary host files below a profile folder. What a host folder
// cannot hold for an entry (owner, group, attribute and the three access modes) lives in a metadata tree
// that mirrors the NAND tree and is saved as "fst.bin" in the root folder after every change. Sixteen
// handles serve the open files; handles on one host file share one host stream.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "ios/fs/host_files.hpp"
#include "ios/fs/result_code.hpp"
#include "platform/file.hpp"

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

inline constexpr u32 kHandleCount = 16;
inline constexpr u32 kClusterSize = 16384;
inline constexpr u32 kUsableClusters = 31680;
inline constexpr u32 kReservedClusters = 768;
inline constexpr u32 kTotalInodes = 6143;
// A folder path may hold this many '/' when it is created.
inline constexpr u32 kMaxDirectoryDepth = 8;
// The deepest entry a 64-byte path can name; the loader accepts the table down to here.
inline constexpr u32 kMaxFstDepth = 32;

struct Metadata {
  u32 uid = 0;
  u16 gid = 0;
  u8 attribute = 0;
  Modes modes;
  bool is_file = false;
  u32 size = 0;
  u16 entry_index = 0;
};

struct FstEntry {
  std::string name;
  Metadata data;
  // In the order entries were added; each child lives in its own allocation, so an entry's address stays
  // put while siblings come and go.
  std::vector<std::unique_ptr<FstEntry>> children;

  bool CheckPermission(u32 uid, u16 gid, Mode requested) const;
};

struct NandRedirect {
  std::string source_path;
  std::string target_path;
};

struct HostFilename {
  std::string host_path;
  bool redirected = false;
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

// One host stream, shared by every handle open on its host file. Only this stream changes the file while
// it is open, so its size is asked of the host once and then kept up to date by the writes.
class HostFile {
 public:
  explicit HostFile(platform::File file) : file_(std::move(file)) {}
  // The file's size; raises "file size" when the host cannot tell or the size passes 2^31 - 1.
  u64 GetSize() const;
  std::size_t ReadAt(u64 offset, u8* buffer, u32 count, bool& failed) const;
  bool WriteAt(u64 offset, const u8* buffer, u32 count);

 private:
  platform::File file_;
  mutable std::optional<u64> size_;
};

class HostFileSystem;

// Owns one descriptor of a file system and closes it when destroyed, unless released.
class FileHandle {
 public:
  FileHandle(HostFileSystem* fs, u32 fd) : fs_(fs), fd_(fd) {}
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
  HostFileSystem* fs_;
  std::optional<u32> fd_;
};

class HostFileSystem {
 public:
  HostFileSystem(std::string root_path, std::vector<NandRedirect> redirects);
  ~HostFileSystem();
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  ResultCode Format(u32 uid);
  void SetNandRedirects(std::vector<NandRedirect> redirects);

  // Open files. OpenFile checks no permission; the caller does.
  Result<FileHandle> OpenFile(u32 uid, u16 gid, const std::string& path, Mode mode);
  ResultCode Close(u32 fd);
  Result<u32> ReadBytesFromFile(u32 fd, u8* buffer, u32 count);
  Result<u32> WriteBytesToFile(u32 fd, const u8* buffer, u32 count);
  Result<u32> SeekFile(u32 fd, u32 offset, SeekMode mode);
  Result<FileStatus> GetFileStatus(u32 fd);

  // The namespace.
  ResultCode CreateFile(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes);
  ResultCode CreateDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes);
  ResultCode Delete(u32 uid, u16 gid, const std::string& path);
  ResultCode Rename(u32 uid, u16 gid, const std::string& old_path, const std::string& new_path);
  Result<std::vector<std::string>> ReadDirectory(u32 uid, u16 gid, const std::string& path);
  Result<Metadata> GetMetadata(u32 uid, u16 gid, const std::string& path);
  ResultCode SetMetadata(u32 caller_uid, const std::string& path, u32 uid, u16 gid, u8 attribute, Modes modes);
  Result<NandStats> GetNandStats();
  Result<DirectoryStats> GetDirectoryStats(const std::string& path);
  Result<ExtendedDirectoryStats> GetExtendedDirectoryStats(const std::string& path);

  // Creates the missing folders before the last '/' of `path`.
  ResultCode CreateFullPath(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes);
  // Opens for reading and writing, creating the file first when the open fails.
  Result<FileHandle> CreateAndOpenFile(u32 uid, u16 gid, const std::string& path, Modes modes);

  HostFilename BuildFilename(const std::string& path) const;
  std::string GetFstFilePath() const { return root_path_ + "/fst.bin"; }
  bool IsFileOpened(const std::string& path) const;
  bool IsDirectoryInUse(const std::string& path) const;
  const FstEntry& root_entry() const { return root_entry_; }

 private:
  struct Handle {
    bool in_use = false;
    Mode mode = kModeNone;
    std::string nand_path;
    std::shared_ptr<HostFile> file;
    u32 position = 0;
  };

  ResultCode CreateFileOrDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes, bool is_file);
  ResultCode MoveHostObject(const HostFilename& from, const HostFilename& to, bool replace_folder);
  FstEntry* GetFstEntryForPath(const std::string& path);
  void ResetFst();
  void LoadFst();
  void SaveFst();

  Handle* GetHandleFromFd(u32 fd);
  Handle* GetUsableHandle(u32 fd);
  u32 ConvertHandleToFd(const Handle* handle) const { return static_cast<u32>(handle - handles_.data()); }
  Handle* AssignFreeHandle();
  std::shared_ptr<HostFile> OpenHostFile(const std::string& host_path);

  FstEntry root_entry_;
  std::string root_path_;
  // Observes the shared host files; an entry lives while some handle holds its file.
  std::map<std::string, std::weak_ptr<HostFile>> host_file_cache_;
  // Declared after the cache, so that releasing the handles still finds their cache entries.
  std::array<Handle, kHandleCount> handles_;
  FstEntry redirect_root_;
  std::vector<NandRedirect> redirects_;
  // The host tree as the usage figures read it, kept current by the host's change notices.
  std::optional<platform::FolderWatch> usage_watch_;
};

}  // namespace sablon::nand
