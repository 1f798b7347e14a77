// Folders: what kind of entry a path names, listing a folder without following links, and committing a
// folder's entries (a rename or create inside it) to the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/types.hpp"

namespace sablon::platform {

enum class EntryKind { Missing, File, Directory, Link, Other };

// The kind of the entry at `path`; with `follow_links` a link reports what it points to (Missing when it
// dangles). A failed query other than "not found" reports Other.
EntryKind entry_kind(const std::filesystem::path& path, bool follow_links);

struct FolderEntry {
  std::string name;
  EntryKind kind;  // of the entry itself; links are not followed
  u64 size;        // bytes, for a regular file
  u64 links = 1;   // names of a regular file, this one included
};

// The entries of a folder in the order the host enumerates them ("." and ".." excluded). A listing that
// meets a name no UTF-8 text can spell (Windows allows lone UTF-16 surrogates) fails with
// illegal_byte_sequence rather than answer another name in its place.
std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& path, std::error_code& error);
// The same names and kinds as cheaply as the host tells them, for a folder read again and again: the
// folder may be reached through links, files are not sized (size 0, one link), and an entry whose kind
// cannot be read is Missing.
std::optional<std::vector<FolderEntry>> list_folder_kinds(const std::filesystem::path& path, std::error_code& error);

struct FolderTree {
  FolderEntry entry;
  std::vector<FolderTree> children;  // of a folder, in enumeration order
};

// The whole tree below a folder, without following links (a link is listed, not entered). Each folder
// is opened relative to its parent, so deep trees cost no repeated path walks.
std::optional<std::vector<FolderTree>> read_folder_tree(const std::filesystem::path& path, std::error_code& error);

// An open folder, named relative to the open folder `at` (or a path when `at` is kNoFolder); links are
// not followed. Answers kNoFolder on failure. Close it with close_folder.
inline constexpr std::intptr_t kNoFolder = -1;  // folders are descriptors, or Windows handles
std::intptr_t open_folder_at(std::intptr_t at, const std::filesystem::path& name, std::error_code& error);
void close_folder(std::intptr_t folder);
// The entries of an open folder, which stays open.
std::optional<std::vector<FolderEntry>> list_open_folder(std::intptr_t folder, std::error_code& error);

// Commits the folder's own entries to the disk.
bool sync_folder(const std::filesystem::path& path, std::error_code& error);

// While it lives, this thread's folder commits fail with an I/O error, as a failing disk makes them fail.
class ScopedFolderSyncFault {
 public:
  ScopedFolderSyncFault();
  ~ScopedFolderSyncFault();
  ScopedFolderSyncFault(const ScopedFolderSyncFault&) = delete;
  ScopedFolderSyncFault& operator=(const ScopedFolderSyncFault&) = delete;

 private:
  bool previous_;
};

}  // namespace sablon::platform
