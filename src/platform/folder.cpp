#include "platform/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace sablon::platform {

namespace {

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path, bool follow_links) {
  struct stat info{};
  const int result = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
  return kind_of(info.st_mode);
}

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  std::unique_ptr<DIR, DirCloser> dir{::fdopendir(fd)};
  if (!dir) {
    error = {errno, std::generic_category()};
    ::close(fd);
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) {
        error = {errno, std::generic_category()};
        return std::nullopt;
      }
      break;
    }
    const std::string_view name{entry->d_name};
    if (name == "." || name == "..") continue;
    FolderEntry out{std::string(name), EntryKind::Other, 0};
    struct stat info{};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      error = {errno, std::generic_category()};
      return std::nullopt;
    }
    out.kind = kind_of(info.st_mode);
    if (out.kind == EntryKind::File) out.size = static_cast<u64>(info.st_size);
    entries.push_back(std::move(out));
  }
  error.clear();
  return entries;
}

bool sync_folder(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) error = {errno, std::generic_category()};
  ::close(fd);
  if (ok) error.clear();
  return ok;
}

}  // namespace sablon::platform
