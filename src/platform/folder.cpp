/*
 * Lists folders, singly or as whole trees, and commits folders to the disk. A listing gets a
 * descriptor, hands it to `adopt_folder`, whose result owns it from then on, and lets
 * `list_entries` fill a vector in the order the system gives; a tree repeats this for its
 * subfolders, opened relative to their parent's descriptor. A listing that fails part way returns
 * nothing, not the entries found so far. Descriptors from `open_folder_at` belong to the caller
 * until `close_folder`.
 */
#include "platform/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace sablon::platform {

namespace {

thread_local bool t_folder_sync_fault = false;

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// Closing the DIR also closes the descriptor beneath it, so an adopted descriptor must not be
// closed separately.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path, bool follow_links) {
  struct stat info{};
  const int result = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  // ENOTDIR means that a parent in the path is a file, so nothing can exist there. Other failures,
  // such as a denied search, do not prove absence and give Other. A dangling link is Missing when
  // followed and Link when not.
  if (result != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
  return kind_of(info.st_mode);
}

namespace {

// Lists the open folder; the kind comes from the enumeration where the host gives it. `sized`: regular
// files are sized, and an entry whose kind cannot be read fails the listing; otherwise it is Missing.
bool list_entries(DIR* dir, std::vector<FolderEntry>& entries, std::error_code& error, bool sized = true) {
  const int dir_fd = ::dirfd(dir);
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every round because other calls in the loop may have set it.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        error = {errno, std::generic_category()};
        return false;
      }
      break;
    }
    const std::string_view name{entry->d_name};
    // Without this the tree walk would enter the same folder again and again.
    if (name == "." || name == "..") continue;
    FolderEntry out{std::string(name), EntryKind::Other, 0};
    switch (entry->d_type) {
      case DT_DIR: out.kind = EntryKind::Directory; break;
      case DT_LNK: out.kind = EntryKind::Link; break;
      case DT_FIFO:
      case DT_SOCK:
      case DT_CHR:
      case DT_BLK: out.kind = EntryKind::Other; break;
      case DT_REG:
        // The enumeration already told the kind, so an unsized listing saves a system call per
        // file.
        if (!sized) {
          out.kind = EntryKind::File;
          break;
        }
        [[fallthrough]];
      // Reached by regular files that need a size and by entries whose type the file system does
      // not report.
      default: {
        struct stat info{};
        // Looked up relative to the open folder, so renaming the folder meanwhile does no harm,
        // and a link is described as itself. The entry may have been deleted since readdir named
        // it, which makes this fail.
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
          if (!sized) {
            out.kind = EntryKind::Missing;
            break;
          }
          error = {errno, std::generic_category()};
          return false;
        }
        out.kind = kind_of(info.st_mode);
        if (out.kind == EntryKind::File) {
          out.size = static_cast<u64>(info.st_size);
          out.links = static_cast<u64>(info.st_nlink);
        }
      }
    }
    entries.push_back(std::move(out));
  }
  error.clear();
  return true;
}

// Takes over `fd`, an open folder, and closes it when done.
std::unique_ptr<DIR, DirCloser> adopt_folder(int fd, std::error_code& error) {
  // On success the stream owns `fd`; on failure the descriptor is still ours and is closed by
  // hand, after errno has been saved.
  std::unique_ptr<DIR, DirCloser> dir{::fdopendir(fd)};
  if (!dir) {
    error = {errno, std::generic_category()};
    ::close(fd);
  }
  return dir;
}

// Takes over `fd` whatever the outcome. A folder stays open while its subfolders are read, so a
// tree five levels deep holds five descriptors at its deepest point.
bool read_tree_at(int fd, std::vector<FolderTree>& nodes, std::error_code& error) {
  const auto dir = adopt_folder(fd, error);
  if (!dir) return false;
  std::vector<FolderEntry> entries;
  if (!list_entries(dir.get(), entries, error)) return false;
  nodes.reserve(entries.size());
  for (auto& entry : entries) {
    FolderTree node{std::move(entry), {}};
    if (node.entry.kind == EntryKind::Directory) {
      // If the folder was swapped for a link since it was listed, O_NOFOLLOW makes this fail and
      // the walk stays inside the tree.
      const int child =
          ::openat(::dirfd(dir.get()), node.entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !read_tree_at(child, node.children, error)) {
        // A failure inside the child has already set `error`; only a failed open still needs its
        // errno stored.
        if (child < 0) error = {errno, std::generic_category()};
        return false;
      }
    }
    nodes.push_back(std::move(node));
  }
  return true;
}

int open_folder(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) error = {errno, std::generic_category()};
  return fd;
}

}  // namespace

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& path, std::error_code& error) {
  const int fd = open_folder(path, error);
  if (fd < 0) return std::nullopt;
  const auto dir = adopt_folder(fd, error);
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  if (!list_entries(dir.get(), entries, error)) return std::nullopt;
  return entries;
}

// Unlike `list_folder`, this follows a link at `path` itself, and an entry that cannot be examined
// does not fail the listing.
std::optional<std::vector<FolderEntry>> list_folder_kinds(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  const auto dir = adopt_folder(fd, error);
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  if (!list_entries(dir.get(), entries, error, false)) return std::nullopt;
  return entries;
}

std::optional<std::vector<FolderTree>> read_folder_tree(const std::filesystem::path& path, std::error_code& error) {
  const int fd = open_folder(path, error);
  if (fd < 0) return std::nullopt;
  std::vector<FolderTree> nodes;
  if (!read_tree_at(fd, nodes, error)) return std::nullopt;
  error.clear();
  return nodes;
}

// With kNoFolder a relative name counts from the working directory. An absolute name ignores `at`
// altogether.
std::intptr_t open_folder_at(std::intptr_t at, const std::filesystem::path& name, std::error_code& error) {
  const int fd =
      ::openat(at == kNoFolder ? AT_FDCWD : at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return kNoFolder;
  }
  return fd;
}

void close_folder(std::intptr_t folder) {
  if (folder >= 0) ::close(folder);
}

std::optional<std::vector<FolderEntry>> list_open_folder(std::intptr_t folder, std::error_code& error) {
  // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
  // `folder` stays open.
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  // The copy shares the position of `folder`; list from the start whatever was read before.
  ::lseek(copy, 0, SEEK_SET);
  const auto dir = adopt_folder(copy, error);
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  if (!list_entries(dir.get(), entries, error)) return std::nullopt;
  return entries;
}

// The former value is kept so that an inner scope does not end the fault of an outer one.
ScopedFolderSyncFault::ScopedFolderSyncFault() : previous_(t_folder_sync_fault) { t_folder_sync_fault = true; }

ScopedFolderSyncFault::~ScopedFolderSyncFault() { t_folder_sync_fault = previous_; }

// A file's own sync need not commit its name; syncing the folder commits the entries made or
// renamed in it. A link at `path` is followed.
bool sync_folder(const std::filesystem::path& path, std::error_code& error) {
  if (t_folder_sync_fault) {
    error = std::make_error_code(std::errc::io_error);
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  // Saved before the close below, which could overwrite errno.
  if (!ok) error = {errno, std::generic_category()};
  ::close(fd);
  if (ok) error.clear();
  return ok;
}

}  // namespace sablon::platform
