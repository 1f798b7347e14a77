#include "platform/folder.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <winternl.h>

#include <cstddef>
#include <string>

#include "platform/win32/errors.hpp"
#include "platform/win32/reparse_data.hpp"

namespace sablon::platform {

namespace {

thread_local bool t_folder_sync_fault = false;

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Reparse points that redirect a path elsewhere: the links of this host.
bool redirects(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && win32::names_another_place(tag);
}

EntryKind kind_of(DWORD attributes, DWORD tag) {
  if (redirects(attributes, tag)) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH;
}

// Opens `name` inside the open folder `folder` by the folder's handle, not its path, so that a folder
// renamed or replaced since it was opened is not followed by name; links are not followed either.
// Answers INVALID_HANDLE_VALUE with the error on failure.
HANDLE open_inside(HANDLE folder, const std::filesystem::path& name, ACCESS_MASK access, ULONG options,
                   std::error_code& error) {
  const std::wstring relative = std::filesystem::path(name).make_preferred().native();
  if (relative.empty() || name.has_root_path() || relative.size() * sizeof(wchar_t) > 0xFFFE) {
    error = std::make_error_code(std::errc::invalid_argument);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING text{};
  text.Buffer = const_cast<wchar_t*>(relative.c_str());
  text.Length = static_cast<USHORT>(relative.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS result = NtOpenFile(
      &handle, access | SYNCHRONIZE, &attributes, &status, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT);
  if (result < 0) {
    error = win32::error_from(RtlNtStatusToDosError(result));
    return INVALID_HANDLE_VALUE;
  }
  error.clear();
  return handle;
}

// The names of a file: only an open handle tells them.
u64 link_count(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) ? info.nNumberOfLinks : 1;
}

u64 link_count(const std::filesystem::path& file) {
  HANDLE handle =
      CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  const u64 count = link_count(handle);
  CloseHandle(handle);
  return count;
}

// `sized`: regular files also get their count of names, which takes a handle each.
bool list_entries(const std::filesystem::path& folder, std::vector<FolderEntry>& entries, std::error_code& error,
                  bool sized = true) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    error = win32::last_error();
    return false;
  }
  do {
    const std::wstring_view name{found.cFileName};
    if (name == L"." || name == L"..") continue;
    auto text = win32::name_to_utf8(name);
    if (!text) {
      FindClose(search);
      error = std::make_error_code(std::errc::illegal_byte_sequence);
      return false;
    }
    FolderEntry out{std::move(*text), kind_of(found.dwFileAttributes, found.dwReserved0), 0};
    if (out.kind == EntryKind::File) {
      out.size = (static_cast<u64>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      if (sized) out.links = link_count(folder / name);
    }
    entries.push_back(std::move(out));
  } while (FindNextFileW(search, &found));
  const DWORD why = GetLastError();
  FindClose(search);
  if (why != ERROR_NO_MORE_FILES) {
    error = win32::error_from(why);
    return false;
  }
  error.clear();
  return true;
}

bool read_tree(const std::filesystem::path& folder, std::vector<FolderTree>& nodes, std::error_code& error) {
  std::vector<FolderEntry> entries;
  if (!list_entries(folder, entries, error)) return false;
  nodes.reserve(entries.size());
  for (auto& entry : entries) {
    FolderTree node{std::move(entry), {}};
    if (node.entry.kind == EntryKind::Directory &&
        !read_tree(folder / win32::to_utf16(node.entry.name), node.children, error)) {
      return false;
    }
    nodes.push_back(std::move(node));
  }
  return true;
}

bool is_plain_folder(const std::filesystem::path& path, std::error_code& error) {
  const EntryKind kind = entry_kind(path, false);
  if (kind == EntryKind::Directory) return true;
  error = std::make_error_code(kind == EntryKind::Missing ? std::errc::no_such_file_or_directory
                               : kind == EntryKind::Link  ? std::errc::too_many_symbolic_link_levels
                                                          : std::errc::not_a_directory);
  return false;
}

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path, bool follow_links) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return is_missing(GetLastError()) ? EntryKind::Missing : EntryKind::Other;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kind_of(attributes, 0);
  // A reparse point: its tag tells a link from other kinds, and only opening what it names follows it.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return is_missing(GetLastError()) ? EntryKind::Missing : EntryKind::Other;
  FILE_ATTRIBUTE_TAG_INFO info{};
  const bool read = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info);
  CloseHandle(handle);
  if (!read) return EntryKind::Other;
  return kind_of(info.FileAttributes, info.ReparseTag);
}

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& path, std::error_code& error) {
  if (!is_plain_folder(path, error)) return std::nullopt;
  std::vector<FolderEntry> entries;
  if (!list_entries(path, entries, error)) return std::nullopt;
  return entries;
}

std::optional<std::vector<FolderEntry>> list_folder_kinds(const std::filesystem::path& path, std::error_code& error) {
  std::vector<FolderEntry> entries;
  if (!list_entries(path, entries, error, false)) return std::nullopt;
  return entries;
}

std::optional<std::vector<FolderTree>> read_folder_tree(const std::filesystem::path& path, std::error_code& error) {
  if (!is_plain_folder(path, error)) return std::nullopt;
  std::vector<FolderTree> nodes;
  if (!read_tree(path, nodes, error)) return std::nullopt;
  error.clear();
  return nodes;
}

std::intptr_t open_folder_at(std::intptr_t at, const std::filesystem::path& name, std::error_code& error) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (at != kNoFolder) {
    handle = open_inside(as_handle(at), name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE, error);
    if (handle == INVALID_HANDLE_VALUE) return kNoFolder;
  } else {
    handle = CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = win32::last_error();
      return kNoFolder;
    }
  }
  // What was opened is checked, not the path before the open: a link put there in between is refused.
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    error = win32::last_error();
  } else if (redirects(info.FileAttributes, info.ReparseTag)) {
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  } else if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = std::make_error_code(std::errc::not_a_directory);
  } else {
    error.clear();
    return reinterpret_cast<std::intptr_t>(handle);
  }
  CloseHandle(handle);
  return kNoFolder;
}

void close_folder(std::intptr_t folder) {
  if (folder != kNoFolder) CloseHandle(as_handle(folder));
}

// The entries are read from the open folder itself, and each file's count of names through a handle
// opened inside it, so that the listing is of the folder that was opened even if its path has since come
// to name another.
std::optional<std::vector<FolderEntry>> list_open_folder(std::intptr_t folder, std::error_code& error) {
  std::vector<FolderEntry> entries;
  alignas(LONGLONG) std::byte buffer[64 * 1024];
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(as_handle(folder), kind, buffer, sizeof buffer)) {
      const DWORD why = GetLastError();
      if (why == ERROR_NO_MORE_FILES) break;
      error = win32::error_from(why);
      return std::nullopt;
    }
    for (std::size_t at = 0;;) {
      const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring_view name{found->FileName, found->FileNameLength / sizeof(wchar_t)};
      if (name != L"." && name != L"..") {
        // For a reparse point the extended-attribute size holds its tag.
        auto text = win32::name_to_utf8(name);
        if (!text) {
          error = std::make_error_code(std::errc::illegal_byte_sequence);
          return std::nullopt;
        }
        FolderEntry out{std::move(*text), kind_of(found->FileAttributes, found->EaSize), 0};
        if (out.kind == EntryKind::File) {
          out.size = static_cast<u64>(found->EndOfFile.QuadPart);
          std::error_code ignored;
          if (HANDLE file = open_inside(as_handle(folder), std::filesystem::path(name), FILE_READ_ATTRIBUTES,
                                        FILE_NON_DIRECTORY_FILE, ignored);
              file != INVALID_HANDLE_VALUE) {
            out.links = link_count(file);
            CloseHandle(file);
          }
        }
        entries.push_back(std::move(out));
      }
      if (found->NextEntryOffset == 0) break;
      at += found->NextEntryOffset;
    }
  }
  error.clear();
  return entries;
}

ScopedFolderSyncFault::ScopedFolderSyncFault() : previous_(t_folder_sync_fault) { t_folder_sync_fault = true; }

ScopedFolderSyncFault::~ScopedFolderSyncFault() { t_folder_sync_fault = previous_; }

bool sync_folder(const std::filesystem::path& path, std::error_code& error) {
  if (t_folder_sync_fault) {
    error = std::make_error_code(std::errc::io_error);
    return false;
  }
  // Renames and creates reach the disk through write-through calls here; a folder has no buffers of its
  // own to commit, and flushing one is refused. What is left is to say whether the folder is there,
  // reached through links as elsewhere.
  const EntryKind kind = entry_kind(path, true);
  if (kind == EntryKind::Directory) {
    error.clear();
    return true;
  }
  error = std::make_error_code(kind == EntryKind::Missing ? std::errc::no_such_file_or_directory
                                                          : std::errc::not_a_directory);
  return false;
}

}  // namespace sablon::platform
