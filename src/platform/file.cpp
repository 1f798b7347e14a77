/*
 * Carries out File's operations and the path operations beside it with POSIX calls, turning errno
 * into a std::error_code and clearing that code on success. Creating opens, writes, truncation,
 * syncs, renames, new folders and hard links first ask the gate from process_faults.hpp, and stop
 * before the system call when it says no. The replace through links only resolves the target and
 * its permission bits here; the shared durable replace does the rest and comes back to File and
 * rename_replace for its steps.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/process_faults.hpp"

namespace sablon::platform {

namespace {

// Call this straight after the failed call: any later one, even a close, may overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

// The type is checked on the open descriptor, not on the path beforehand, so the answer is about
// the very file that was opened even if the path changes meanwhile.
std::optional<File> File::open(const std::filesystem::path& path, OpenOptions options, std::error_code& error) {
  // Without blocking: a pipe in a file's place would otherwise hold the open until a writer came.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (options.mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::CreateOrTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  if (!options.follow_links) flags |= O_NOFOLLOW;
  // Only these two modes can make or empty a file by opening it, so only they pass the gate here.
  if ((options.mode == OpenMode::CreateExclusive || options.mode == OpenMode::CreateOrTruncate) &&
      !disk_change_point()) {
    error = std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  int fd;
  do {
    // The permission bits count only when this call makes the file, and the umask may take some
    // away. An existing file that is emptied keeps its own bits.
    fd = ::open(path.c_str(), flags, options.owner_only ? 0600 : 0644);
  } while (fd < 0 && errno == EINTR);
  // ELOOP also comes from a cycle of links earlier in the path, so it counts as a refused link
  // only when the path itself is one.
  if (fd < 0) {
    // ENXIO: a socket, a pipe that nobody reads, or a device without its driver.
    error = errno == ELOOP && !options.follow_links && is_link(path) ? link_not_followed()
            : errno == ENXIO                                         ? not_a_regular_file()
                                                                     : last_error();
    return std::nullopt;
  }
  struct stat info{};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    error = !known                  ? last_error()
            : S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                    : not_a_regular_file();
    ::close(fd);
    return std::nullopt;
  }
  // A regular file never waits, but the flag would still show to whatever looks at the descriptor.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error.clear();
  return File{fd};
}

// Repeats pread until the buffer is full or the file ends: 16 bytes asked at offset 4 of a 10-byte
// file give 6, then 0, so 6 is returned without an error. After a failure the count covers what
// was read before it, so callers must look at `error` too.
std::size_t File::read_at(u64 offset, std::span<u8> out, std::error_code& error) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(handle_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      return done;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  error.clear();
  return done;
}

std::size_t File::write_at(u64 offset, std::span<const u8> data, std::error_code& error) {
  if (!disk_change_allowed(error, std::errc::no_space_on_device)) return 0;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(handle_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      return done;
    }
    // Going on after a write that moved nothing could loop for ever, so it is reported as a full
    // disk.
    if (n == 0) {
      error = std::make_error_code(std::errc::no_space_on_device);
      return done;
    }
    done += static_cast<std::size_t>(n);
  }
  error.clear();
  return done;
}

std::optional<u64> File::size(std::error_code& error) const {
  struct stat info{};
  if (::fstat(handle_, &info) != 0) {
    error = last_error();
    return std::nullopt;
  }
  error.clear();
  return static_cast<u64>(info.st_size);
}

// A size beyond the present end extends the file with zero bytes.
bool File::truncate(u64 size, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::sync(std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (::fsync(handle_) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

// The lock belongs to this opening of the file, so a second open of it in the same process
// conflicts as well. LOCK_NB makes a held lock an immediate error instead of a wait.
bool File::try_lock_exclusive(std::error_code& error) {
  if (::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

// Shared holders exclude only an exclusive one. On a handle that already has the exclusive lock
// this converts it, which is not one atomic step.
bool File::try_lock_shared(std::error_code& error) {
  if (::flock(handle_, LOCK_SH | LOCK_NB) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

// Inode numbers are unique only within a device, so both are compared. lstat looks at a link
// itself, whose inode differs from that of the file it names.
bool File::is_at(const std::filesystem::path& path) const {
  struct stat open_info{}, path_info{};
  return ::fstat(handle_, &open_info) == 0 && ::lstat(path.c_str(), &path_info) == 0 &&
         open_info.st_dev == path_info.st_dev && open_info.st_ino == path_info.st_ino;
}

bool File::close(std::error_code& error) {
  // Closing twice, or closing a moved-from File, succeeds; the destructor relies on this after an
  // explicit close.
  if (handle_ < 0) {
    error.clear();
    return true;
  }
  const int result = ::close(handle_);
  // Forgotten even on failure: the system may hand the same number to another file, which a second
  // close would then hit.
  handle_ = -1;
  // On Linux the descriptor is gone even when close reports EINTR; the report is what matters here.
  if (result != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  // The kernel checks and renames in one step, so nothing can appear at `to` in between. A file
  // system without this flag gives an error; there is no fallback to a plain rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool make_folder(const std::filesystem::path& path, std::error_code& error, bool owner_only) {
  if (!disk_change_allowed(error)) return false;
  if (::mkdir(path.c_str(), owner_only ? 0700 : 0755) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool restrict_to_owner(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = last_error();
    return false;
  }
  struct stat info{};
  bool ok = ::fstat(fd, &info) == 0;
  // Changing the mode through the descriptor keeps it on the object whose type was just read.
  // Folders need the execute bit to be entered, hence 0700.
  if (ok) ok = ::fchmod(fd, S_ISDIR(info.st_mode) ? 0700 : 0600) == 0;
  if (!ok) error = last_error();
  ::close(fd);
  if (ok) error.clear();
  return ok;
}

bool hard_link(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
  if (!disk_change_allowed(error)) return false;
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool is_link(const std::filesystem::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<std::filesystem::path> read_link(const std::filesystem::path& path, std::error_code& error) {
  auto target = std::filesystem::read_symlink(path, error);
  if (error) return std::nullopt;
  return target;
}

bool durable_replace_through_links(const std::filesystem::path& target, std::span<const u8> data,
                                   std::error_code& error) {
  // The links are resolved first because a rename onto a link would replace the link and leave its
  // target untouched.
  const auto followed = follow_link_chain(target, error);
  if (!followed) return false;
  const std::filesystem::path& resolved = *followed;
  std::optional<mode_t> mode;
  struct stat info{};
  if (::stat(resolved.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : not_a_regular_file();
      return false;
    }
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes 0640.
    // When nothing could be examined at the path, `mode` stays empty and the new file keeps the
    // bits it was made with.
    mode = info.st_mode & 07777;
  }
  // The new file takes the permission bits of the one it replaces.
  return durable_replace_prepared(resolved, data, error, false, [&](File& file, std::error_code& step) {
    // fchmod is not subject to the umask, so the old bits arrive in full.
    if (!mode || ::fchmod(static_cast<int>(file.native_handle()), *mode) == 0) return true;
    step = last_error();
    return false;
  });
}

}  // namespace sablon::platform
