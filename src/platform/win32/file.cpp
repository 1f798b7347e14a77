#include "platform/file.hpp"

#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>
#include <winioctl.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/folder.hpp"
#include "platform/process_faults.hpp"
#include "platform/random.hpp"
#include "platform/win32/errors.hpp"
#include "platform/win32/file_size_limit.hpp"
#include "platform/win32/owner_only_access.hpp"
#include "platform/win32/rename_pause.hpp"
#include "platform/win32/reparse_data.hpp"

namespace sablon::platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Reparse points that redirect a path elsewhere, which a no-follow open refuses as a link.
bool redirects(DWORD tag) { return win32::names_another_place(tag); }

// Locks cover one byte far past any real data, so that they bind only other lockers, as advisory locks
// do, and never the reads and writes of the file's content.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool lock(std::intptr_t handle, DWORD flags, std::error_code& error) {
  OVERLAPPED where{};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(as_handle(handle), flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

// A positioned transfer of at most 1 GiB at `offset`.
struct Position {
  OVERLAPPED where{};
  DWORD length;
  Position(u64 offset, std::size_t left) : length(static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30))) {
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  }
};

// The identity of an open file: its volume and its index there.
std::optional<std::pair<DWORD, u64>> identity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber, (static_cast<u64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Two spellings of one path that differ in letter case alone, which this file system takes as one name.
bool differs_in_letter_case_only(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return x != y && x.size() == y.size() &&
         CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
             CSTR_EQUAL;
}

// A move onto the entry's own name in other letters reports success and keeps the old spelling, so the
// entry moves to a fresh name beside it and from there to the new spelling, and back should that fail.
// Neither step replaces anything: a folder that does tell letter case apart keeps another entry at `to`.
bool rename_letter_case(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  u8 bytes[8];
  fill_random(bytes);
  std::wstring name = L".rename-";
  for (const u8 byte : bytes) {
    name += L"0123456789abcdef"[byte >> 4];
    name += L"0123456789abcdef"[byte & 15];
  }
  const std::filesystem::path step = to.parent_path() / name;
  if (!MoveFileExW(from.c_str(), step.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = win32::last_error();
    return false;
  }
  if (!MoveFileExW(step.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = win32::last_error();
    MoveFileExW(step.c_str(), from.c_str(), MOVEFILE_WRITE_THROUGH);
    return false;
  }
  error.clear();
  return true;
}

// True while something holds the file open without letting it be deleted, which a rename over it or of
// it needs; a missing file or one that may not be deleted for any other reason is not held.
bool held_by_another(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::atomic<u64>& win32::file_size_limit() {
  static std::atomic<u64> limit{~u64{0}};
  return limit;
}

std::optional<File> File::open(const std::filesystem::path& path, OpenOptions options, std::error_code& error) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (options.mode) {
    case OpenMode::Read: access = GENERIC_READ; break;
    case OpenMode::ReadWrite: break;
    case OpenMode::CreateExclusive: disposition = CREATE_NEW; break;
    case OpenMode::CreateOrTruncate: disposition = CREATE_ALWAYS; break;
  }
  // Shared as POSIX files are: others may read, write, rename and delete it while it is open. Folders
  // open too (backup semantics), to be refused below with the same error as elsewhere.
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
  if (!options.follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  if (disposition != OPEN_EXISTING && !disk_change_point()) {
    error = std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  // A file takes the access list of its folder, an owner-only one made here a list of its own.
  std::optional<win32::OwnerOnlyAccess> owner;
  if (options.owner_only && disposition != OPEN_EXISTING) {
    owner.emplace(false);
    if (!owner->attributes()) {
      error = win32::last_error();
      return std::nullopt;
    }
  }
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              owner ? owner->attributes() : nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    // Opening a folder for writing is refused before the folder can be seen as one.
    const DWORD attributes = why == ERROR_ACCESS_DENIED ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = std::make_error_code(std::errc::is_a_directory);
    } else {
      error = win32::error_from(why);
    }
    return std::nullopt;
  }
  // A pipe, or a device such as CON or NUL that a name in any folder reaches, would hold a read until
  // something wrote to it; a device has no attributes to ask for either.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    error = not_a_regular_file();
    CloseHandle(handle);
    return std::nullopt;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    error = win32::last_error();
    CloseHandle(handle);
    return std::nullopt;
  }
  if (!options.follow_links && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (redirects(info.ReparseTag)) {
      error = link_not_followed();
      CloseHandle(handle);
      return std::nullopt;
    }
    // A reparse point that stands for the file's own content (a cloud file kept on demand, a file of a
    // deduplicated volume) is opened again through its filter, which gives that content; it must still be
    // the same file, so that nothing put at the path in between is taken for it.
    const auto first = identity(handle);
    CloseHandle(handle);
    handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = win32::last_error();
      return std::nullopt;
    }
    const auto second = identity(handle);
    if (!first || !second || *first != *second) {
      error = link_not_followed();
      CloseHandle(handle);
      return std::nullopt;
    }
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
      error = win32::last_error();
      CloseHandle(handle);
      return std::nullopt;
    }
  }
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = std::make_error_code(std::errc::is_a_directory);
    CloseHandle(handle);
    return std::nullopt;
  }
  error.clear();
  return File{reinterpret_cast<std::intptr_t>(handle)};
}

std::size_t File::read_at(u64 offset, std::span<u8> out, std::error_code& error) const {
  std::size_t done = 0;
  while (done < out.size()) {
    Position at{offset + done, out.size() - done};
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), out.data() + done, at.length, &got, &at.where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      error = win32::last_error();
      return done;
    }
    if (got == 0) break;
    done += got;
  }
  error.clear();
  return done;
}

std::size_t File::write_at(u64 offset, std::span<const u8> data, std::error_code& error) {
  if (!disk_change_allowed(error, std::errc::no_space_on_device)) return 0;
  const u64 limit = win32::file_size_limit().load(std::memory_order_relaxed);
  std::span<const u8> allowed = data;
  if (offset + data.size() > limit) allowed = data.first(offset >= limit ? 0 : limit - offset);
  std::size_t done = 0;
  while (done < allowed.size()) {
    Position at{offset + done, allowed.size() - done};
    DWORD put = 0;
    if (!WriteFile(as_handle(handle_), allowed.data() + done, at.length, &put, &at.where)) {
      error = win32::last_error();
      return done;
    }
    if (put == 0) {
      error = std::make_error_code(std::errc::no_space_on_device);
      return done;
    }
    done += put;
  }
  if (allowed.size() < data.size()) {
    error = std::make_error_code(std::errc::file_too_large);
    return done;
  }
  error.clear();
  return done;
}

std::optional<u64> File::size(std::error_code& error) const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size)) {
    error = win32::last_error();
    return std::nullopt;
  }
  error.clear();
  return static_cast<u64>(size.QuadPart);
}

bool File::truncate(u64 size, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(as_handle(handle_), FileEndOfFileInfo, &end, sizeof end)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::sync(std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (!FlushFileBuffers(as_handle(handle_))) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::try_lock_exclusive(std::error_code& error) { return lock(handle_, LOCKFILE_EXCLUSIVE_LOCK, error); }

bool File::try_lock_shared(std::error_code& error) { return lock(handle_, 0, error); }

bool File::is_at(const std::filesystem::path& path) const {
  HANDLE named =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const auto at_path = identity(named);
  CloseHandle(named);
  const auto open = identity(as_handle(handle_));
  return at_path && open && *at_path == *open;
}

bool File::close(std::error_code& error) {
  if (handle_ == -1) {
    error.clear();
    return true;
  }
  const bool closed = CloseHandle(as_handle(handle_));
  handle_ = -1;
  if (!closed) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  // Write-through: the rename is on the disk when the call returns, which is what a folder commit gives
  // elsewhere. Only a refusal because a file is held is tried again: a read-only file, a folder or a
  // folder that may not be written fails at once.
  constexpr int kTries = 8;  // pauses of 10, 20, 40, ... ms: about 1.3 s in all
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error.clear();
      return true;
    }
    const DWORD why = GetLastError();
    const bool refused = why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION;
    if (!refused || !(held_by_another(from) || held_by_another(to))) {
      error = win32::error_from(why);
      return false;
    }
    if (attempt == kTries - 1) {
      error = std::make_error_code(std::errc::device_or_resource_busy);
      return false;
    }
    if (const auto& pause = rename_pause()) {
      pause(attempt);
    } else {
      Sleep(10u << attempt);
    }
  }
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  // Without the replace flag the move refuses any entry at `to`, in the same step as the move itself,
  // save the source's own name, to which the move would answer success.
  if (from.lexically_normal() == to.lexically_normal()) {
    error = std::make_error_code(entry_kind(from, false) == EntryKind::Missing ? std::errc::no_such_file_or_directory
                                                                               : std::errc::file_exists);
    return false;
  }
  if (differs_in_letter_case_only(from, to)) return rename_letter_case(from, to, error);
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool make_folder(const std::filesystem::path& path, std::error_code& error, bool owner_only) {
  if (!disk_change_allowed(error)) return false;
  // A folder takes the access list of its parent, an owner-only one a list of its own.
  std::optional<win32::OwnerOnlyAccess> owner;
  if (owner_only) {
    owner.emplace(true);
    if (!owner->attributes()) {
      error = win32::last_error();
      return false;
    }
  }
  if (!CreateDirectoryW(path.c_str(), owner ? owner->attributes() : nullptr)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

// The object itself (a link is refused, not followed) is given the owner-only access list.
bool restrict_to_owner(const std::filesystem::path& path, std::error_code& error) {
  HANDLE handle =
      CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = win32::last_error();
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  bool ok = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info);
  if (!ok) {
    error = win32::last_error();
  } else if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && redirects(info.ReparseTag)) {
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    ok = false;
  } else {
    win32::OwnerOnlyAccess owner((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    ok = owner.apply(handle, error);
  }
  CloseHandle(handle);
  if (ok) error.clear();
  return ok;
}

bool hard_link(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (!CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) {
    error = win32::last_error();
    return false;
  }
  error.clear();
  return true;
}

bool is_link(const std::filesystem::path& path) { return entry_kind(path, false) == EntryKind::Link; }

std::optional<std::filesystem::path> read_link(const std::filesystem::path& path, std::error_code& error) {
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = win32::last_error();
    return std::nullopt;
  }
  std::vector<u8> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                    static_cast<DWORD>(data.size()), &got, nullptr);
  const DWORD why = GetLastError();
  CloseHandle(handle);
  if (!read) {
    // Anything but a reparse point is no link, as readlink says elsewhere.
    error =
        why == ERROR_NOT_A_REPARSE_POINT ? std::make_error_code(std::errc::invalid_argument) : win32::error_from(why);
    return std::nullopt;
  }
  auto target = win32::link_target(std::span<const u8>(data).first(got));
  if (!target) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  error.clear();
  return std::filesystem::path(std::move(*target));
}

// The new file takes the access list of its folder, as every file made here does; a read-only file is
// not replaced (the rename refuses it), as it would not be written in place either.
bool durable_replace_through_links(const std::filesystem::path& target, std::span<const u8> data,
                                   std::error_code& error) {
  const auto resolved = follow_link_chain(target, error);
  if (!resolved) return false;
  const EntryKind kind = entry_kind(*resolved, false);
  if (kind != EntryKind::File && kind != EntryKind::Missing) {
    error = kind == EntryKind::Directory ? std::make_error_code(std::errc::is_a_directory) : not_a_regular_file();
    return false;
  }
  return durable_replace(*resolved, data, error);
}

}  // namespace sablon::platform
