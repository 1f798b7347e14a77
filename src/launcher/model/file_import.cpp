// Copying files for the save commands: a copy between open files, and the atomic import that replaces a
// save with a copy of another file while keeping the old one as ".bak".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/utf8.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"

namespace {

constexpr u64 kChunk = 8192;
constexpr u64 kNameLimit = 600;

bool write_all(int fd, const u8* data, u64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<u64>(n);
  }
  return true;
}

// Copies `from` into `to` in chunks; both stay open.
bool copy_fds(int from, int to) {
  u8 buffer[kChunk];
  while (true) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer, static_cast<u64>(n))) return false;
  }
}

bool utf8_path(const char* path) { return !lm_empty(path) && sablon::is_valid_utf8(path); }

// An import holds an exclusive lock on its temporary file while it writes. A temporary that nobody holds
// is what an import that was killed left behind: it is removed, so that it does not stand in the way of
// every later import. One that an import still holds, or that is no plain file, is left alone.
bool remove_stale_temporary(const std::string& temporary) {
  const int fd = lm_open_utf8(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat held{}, named{};
  const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                     ::lstat(temporary.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                     held.st_ino == named.st_ino;
  const bool removed = stale && ::unlink(temporary.c_str()) == 0;
  ::close(fd);
  return removed;
}

// The temporary for writing, and through `hold` a second handle that keeps the lock until the temporary
// has been moved over the target, so that the writing handle's close can still be checked before that.
int create_temporary(const std::string& temporary, int* hold) {
  int out = lm_open_utf8(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (out < 0 && errno == EEXIST && remove_stale_temporary(temporary)) {
    out = lm_open_utf8(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  }
  if (out < 0) return -1;
  *hold = lm_open_utf8(temporary.c_str(), O_RDONLY | O_NOFOLLOW);
  if (*hold < 0 || ::flock(*hold, LOCK_EX | LOCK_NB) != 0) {
    // Another import took the fresh file between its creation and this lock.
    if (*hold >= 0) ::close(*hold);
    ::close(out);
    return -1;
  }
  return out;
}

}  // namespace

bool lm_copy_open_files(std::FILE* source, std::FILE* target) {
  if (source == nullptr || target == nullptr) {
    if (source != nullptr) std::fclose(source);
    if (target != nullptr) std::fclose(target);
    return false;
  }
  char buffer[kChunk];
  bool ok = true;
  while (ok) {
    const u64 n = std::fread(buffer, 1, sizeof buffer, source);
    if (n > 0 && std::fwrite(buffer, 1, n, target) != n) ok = false;
    if (n < sizeof buffer) break;
  }
  if (std::ferror(source)) ok = false;
  const bool source_closed = std::fclose(source) == 0;
  const bool target_closed = std::fclose(target) == 0;
  return ok && source_closed && target_closed;
}

bool lm_import_file_atomic(const char* source, const char* target) {
  if (!utf8_path(source) || !utf8_path(target)) {
    errno = EINVAL;
    return false;
  }
  const std::string temporary = std::string(target) + ".import.tmp";
  const std::string backup = std::string(target) + ".bak";
  if (temporary.size() >= kNameLimit || backup.size() >= kNameLimit) return false;
  const int in = lm_open_utf8(source, O_RDONLY);
  if (in < 0) return false;
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
      ::close(in);
      return false;
    }
  }
  int hold = -1;
  const int out = create_temporary(temporary, &hold);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = copy_fds(in, out) && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (ok) {
    // The old save is kept first; a target that is not there needs no backup.
    const int old = lm_open_utf8(target, O_RDONLY);
    if (old >= 0) {
      const int copy = lm_open_utf8(backup.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ok = copy >= 0 && copy_fds(old, copy) && ::fsync(copy) == 0;
      if (copy >= 0) ok = ::close(copy) == 0 && ok;
      ::close(old);
    } else if (errno != ENOENT) {
      ok = false;
    }
  }
  if (ok) {
    ok = !sablon::platform::replace_step_fails(sablon::platform::ReplaceStep::Rename, error) &&
         sablon::platform::rename_replace(temporary, target, error);
  }
  if (!ok) ::unlink(temporary.c_str());
  ::close(hold);
  if (!ok) return false;
  sablon::platform::sync_folder(folder.empty() ? std::filesystem::path(".") : folder, error);
  return true;
}
