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
#include "ios/fs/file_system.hpp"
#include "ios/fs/host_files.hpp"
#include "ios/fs/result_code.hpp"
#include "platform/file.hpp"

namespace sablon::nand {

inline constexpr u32 kHandleCount = 16;
inline constexpr u32 kClusterSize = 16384;
inline constexpr u32 kUsableClusters = 31680;
inline constexpr u32 kReservedClusters = 768;
inline constexpr u32 kTotalInodes = 6143;
// A folder path may hold this many '/' when it is created.
inline constexpr u32 kMaxDirectoryDepth = 8;
// The deepest entry a 64-byte path can name; the loader accepts the table down to here.
inline constexpr u32 kMaxFstDepth = 32;

struct FstEntry {
  std::string name;
  Metadata data;
  // In the order entries were added; each child lives in its own allocation, so an entry's address stays
  // put while siblings come and go.
  std::vector<std::unique_ptr<FstEntry>> children;

  bool CheckPermission(u32 uid, u16 gid, Mode requested) const;
};

struct HostFilename {
  std::string host_path;
  bool redirected = false;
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

class HostFileSystem final : public FileSystem {
 public:
  HostFileSystem(std::string root_path, std::vector<NandRedirect> redirects);
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  ResultCode Format(u32 uid) override;
  void SetNandRedirects(std::vector<NandRedirect> redirects) override;

  // Open files. OpenFile checks no permission; the caller does.
  Result<FileHandle> OpenFile(u32 uid, u16 gid, const std::string& path, Mode mode) override;
  ResultCode Close(u32 fd) override;
  Result<u32> ReadBytesFromFile(u32 fd, u8* buffer, u32 count) override;
  Result<u32> WriteBytesToFile(u32 fd, const u8* buffer, u32 count) override;
  Result<u32> SeekFile(u32 fd, u32 offset, SeekMode mode) override;
  Result<FileStatus> GetFileStatus(u32 fd) override;

  // The namespace.
  ResultCode CreateFile(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) override;
  ResultCode CreateDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes) override;
  ResultCode Delete(u32 uid, u16 gid, const std::string& path) override;
  ResultCode Rename(u32 uid, u16 gid, const std::string& old_path, const std::string& new_path) override;
  Result<std::vector<std::string>> ReadDirectory(u32 uid, u16 gid, const std::string& path) override;
  Result<Metadata> GetMetadata(u32 uid, u16 gid, const std::string& path) override;
  ResultCode SetMetadata(u32 caller_uid, const std::string& path, u32 uid, u16 gid, u8 attribute, Modes modes) override;
  Result<NandStats> GetNandStats() override;
  Result<DirectoryStats> GetDirectoryStats(const std::string& path) override;
  Result<ExtendedDirectoryStats> GetExtendedDirectoryStats(const std::string& path) override;

  HostFilename BuildFilename(const std::string& path) const;
  std::string GetFstFilePath() const { return root_path_ + "/fst.bin"; }
  bool IsFileOpened(const std::string& path) const;
  bool IsDirectoryInUse(const std::string& path) const;
  const FstEntry& root_entry() const { return root_entry_; }
  // True when the metadata table was there but could not be read; the table then starts empty.
  bool fst_damaged() const { return fst_damaged_; }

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
  bool fst_damaged_ = false;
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
