// The guest's NAND file system kept as ordinary host files below a profile folder. What a host folder
// cannot hold for an entry (owner, group, attribute and the three access modes) lives in a metadata tree
// that mirrors the NAND tree and is saved as "fst.bin" in the root folder after every change. A change of
// the namespace is one unit across host tree and table: the table first records the change it is about to
// make, then the host changes, then the table records it made; a mount undoes a change that was cut short.
// Sixteen handles serve the open files; handles on one host file share one host stream.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_endian.hpp"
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
// The host folder in the profile root that holds what a namespace change has moved out of the way until the
// change is recorded. No NAND name escapes to it, and it decodes to a name with '/', which no listing or
// usage figure shows.
inline constexpr const char* kSetAsideFolder = "__2f__set-aside";

// Earlier versions moved a folder that a move replaced to its own name followed by ".sablon-replaced-" and
// 12 hexadecimal digits until the move was done. For such a name, the folder's own name.
std::optional<std::string_view> OldSetAsideOwner(std::string_view name);
// At mount: puts such folders back where their own name is free (the move had not arrived), else removes them.
void ClearOldSetAsides(const std::vector<std::filesystem::path>& folders);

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
  std::string GetSetAsidePath() const { return root_path_ + "/" + kSetAsideFolder; }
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

  // A namespace change, as the table records it while the change is under way. Paths are NAND paths.
  struct PendingChange {
    enum class Kind : u8 { CreateFile = 1, CreateDirectory = 2, Delete = 3, Rename = 4 };
    Kind kind = Kind::CreateFile;
    std::string path;       // the entry made or deleted, or the source of a move
    std::string new_path;   // the target of a move
    bool replaces = false;  // the move replaces what stands at the target
  };

  ResultCode CreateFileOrDirectory(u32 uid, u16 gid, const std::string& path, u8 attribute, Modes modes, bool is_file);
  ResultCode MoveRedirected(const HostFilename& from, const HostFilename& to, bool replace_folder);
  // Makes `change` as one unit: the table with the change recorded, then `host_change`, then
  // `table_change` and the table without the record, which first commits the host folders in `settle`.
  // When the host change or the last save fails, host and table are put back as they were.
  ResultCode ApplyChange(const PendingChange& change, const std::function<ResultCode()>& host_change,
                         const std::function<void()>& table_change, std::vector<std::string> settle);
  // Puts the host back as it was before `change`, from any point the change may have reached.
  void UndoHostChange(const PendingChange& change);
  // Where a change keeps what it moved out of the way: the replaced target of a move, a deleted entry.
  std::string SetAsideFor(PendingChange::Kind kind) const;
  // At mount: undoes a change the table records as under way and clears what changes left behind.
  void Recover();
  FstEntry* GetFstEntryForPath(const std::string& path);
  void ResetFst();
  void LoadFst();
  void SaveFst(const std::vector<std::string>& settle = {});
  std::vector<u8> EncodeFst(const PendingChange* pending) const;
  // Records `change` in fst.bin: appended after the tree there, which costs one commit of one file, or
  // with a whole new table when the file does not hold the tree last loaded or saved. Raises on failure.
  void RecordChange(const PendingChange& change);
  // Takes the record away again, leaving the tree it follows; failures are ignored.
  void DropChangeRecord();
  // Reads the tree back from fst.bin, as it stood before the change now put back.
  void ReloadFst();
  static void EncodePending(const PendingChange& pending, std::vector<u8>& out);
  static std::optional<PendingChange> DecodePending(BigEndianReader& in);
  void WriteFst(std::span<const u8> records, std::size_t tree_bytes, const std::vector<std::string>& settle);

  Handle* GetHandleFromFd(u32 fd);
  Handle* GetUsableHandle(u32 fd);
  u32 ConvertHandleToFd(const Handle* handle) const { return static_cast<u32>(handle - handles_.data()); }
  Handle* AssignFreeHandle();
  std::shared_ptr<HostFile> OpenHostFile(const std::string& host_path);

  FstEntry root_entry_;
  bool fst_damaged_ = false;
  // The change the loaded table records as under way, until the mount has undone it.
  std::optional<PendingChange> pending_;
  // The bytes of the tree in fst.bin as last loaded or saved; 0 when there is no such file.
  std::size_t saved_tree_bytes_ = 0;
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
