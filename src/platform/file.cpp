#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sablon::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::optional<File> File::open(const std::filesystem::path& path, OpenOptions options, std::error_code& error) {
  int flags = O_CLOEXEC;
  switch (options.mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::CreateOrTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  if (!options.follow_links) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = last_error();
    return std::nullopt;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : last_error();
    ::close(fd);
    return std::nullopt;
  }
  error.clear();
  return File{fd};
}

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
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(handle_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      return done;
    }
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

bool File::truncate(u64 size, std::error_code& error) {
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::sync(std::error_code& error) {
  if (::fsync(handle_) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::try_lock_exclusive(std::error_code& error) {
  if (::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::try_lock_shared(std::error_code& error) {
  if (::flock(handle_, LOCK_SH | LOCK_NB) != 0) {
    error = last_error();
    return false;
  }
  error.clear();
  return true;
}

bool File::close(std::error_code& error) {
  if (handle_ < 0) {
    error.clear();
    return true;
  }
  const int result = ::close(handle_);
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
  if (::rename(from.c_str(), to.c_str()) != 0) {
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

}  // namespace sablon::platform
