// Thin host file functions over UTF-8 paths, and the scanner that lists a host folder tree for listings
// and usage figures. Failures are reported in the results; text that is not UTF-8 raises.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "platform/folder_watch.hpp"

namespace sablon::nand::host {

// The host path of UTF-8 text; malformed UTF-8 raises std::system_error "Cannot convert character sequence".
std::filesystem::path Utf8Path(std::string_view path);

bool Exists(const std::string& path);
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);
// True when the path exists and is itself a link (links are the host's reparse points).
bool IsLink(const std::string& path);
// Creates exactly one folder; true only when it was newly made.
bool CreateDir(const std::string& path);
// Creates the folder and its missing parents; true when nothing failed.
bool CreateFullPath(const std::string& path);
// Creates the file, or empties an existing one.
bool CreateEmptyFile(const std::string& path);
// Removes one file or one empty folder; true only when something was removed.
bool Delete(const std::string& path);
// Removes the path and everything below it without following links; true when nothing failed.
bool DeleteDirRecursively(const std::string& path);
// Moves `from` to `to`, replacing a file there, and commits both folders to the disk.
bool Rename(const std::string& from, const std::string& to);
// Copies a regular file to a new file; fails when `to` exists.
bool CopyRegularFile(const std::string& from, const std::string& to);
// Size of a file in bytes; 0 on any error.
u64 GetSize(const std::string& path);
// Where a whole-file write goes before it is renamed over `path`: the same name with ".tmp" appended.
std::string GetTempFilenameForAtomicWrite(const std::string& path);

struct FSTEntry {
  bool is_directory = false;
  std::string host_path;
  std::string name;
  // A file's bytes; for a scanned folder the entries counted below it (every level when recursive).
  u64 size = 0;
  std::vector<FSTEntry> children;
};

// Raises "NAND symlink" at any link, and std::system_error when a folder cannot be listed. A recursive
// scan of a folder inside the root of `watch` is read from the watch, which is kept current by the host.
FSTEntry ScanDirectoryTree(const std::string& path, bool recursive, platform::FolderWatch* watch = nullptr);

}  // namespace sablon::nand::host
