#include "platform/folder_watch.hpp"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace sablon::platform {

namespace {

// Every change that alters a listing, a kind or a file size, and the folder's own removal or move.
constexpr u32 kNoticeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Notices that put another object under a name or take one away.
constexpr u32 kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Notices after which nothing kept can be trusted.
constexpr u32 kLostTrack = IN_Q_OVERFLOW | IN_UNMOUNT;

// File systems whose every change passes through this machine's kernel, and so is noticed. A network or
// user-space file system can change without a notice; its trees are walked every time.
constexpr std::array<u64, 9> kNoticedFileSystems = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x3153464A,  // jfs
    0x794C7630,  // overlay, whose layers may not be changed beneath it
};

bool changes_are_noticed(const std::filesystem::path& root) {
  struct statfs facts{};
  if (::statfs(root.c_str(), &facts) != 0) return false;
  return std::ranges::find(kNoticedFileSystems, static_cast<u64>(facts.f_type)) != kNoticedFileSystems.end();
}

}  // namespace

struct FolderWatch::Folder {
  Folder* parent = nullptr;
  int watch = -1;
  bool stale = true;         // its own entries must be listed again
  bool stale_below = false;  // some folder below it is stale
  // A file here has further names, maybe outside the tree, through which it can change unnoticed; such
  // a folder is listed again on every read.
  bool shares_files = false;
  std::vector<FolderEntry> entries;
  std::map<std::string, std::unique_ptr<Folder>, std::less<>> folders;
};

namespace {

void mark_stale(auto& folder) {
  folder.stale = true;
  for (auto* above = folder.parent; above && !above->stale_below; above = above->parent) above->stale_below = true;
}

template <typename Folder>
std::vector<FolderTree> emit(const Folder& folder) {
  std::vector<FolderTree> nodes;
  nodes.reserve(folder.entries.size());
  for (const auto& entry : folder.entries) {
    FolderTree node{entry, {}};
    if (entry.kind == EntryKind::Directory) {
      if (const auto sub = folder.folders.find(entry.name); sub != folder.folders.end())
        node.children = emit(*sub->second);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

template <typename Folder, typename Visit>
void each_folder(Folder& folder, Visit&& visit) {
  visit(folder);
  for (auto& [name, sub] : folder.folders) each_folder(*sub, visit);
}

}  // namespace

FolderWatch::FolderWatch(std::filesystem::path root) : root_(std::move(root)) {}

FolderWatch::~FolderWatch() {
  if (notices_ >= 0) ::close(notices_);
}

void FolderWatch::forget(Folder& folder) {
  for (auto& [name, sub] : folder.folders) forget(*sub);
  folder.folders.clear();
  if (const auto found = by_watch_.find(folder.watch); found != by_watch_.end() && found->second == &folder) {
    by_watch_.erase(found);
    ::inotify_rm_watch(notices_, folder.watch);
  }
}

void FolderWatch::drop_tree() {
  if (tree_) forget(*tree_);
  tree_.reset();
}

void FolderWatch::stop_watching() {
  drop_tree();
  if (notices_ >= 0) ::close(notices_);
  notices_ = -1;
  refused_ = true;
}

bool FolderWatch::take_notices() {
  alignas(inotify_event) char buffer[16384];
  while (true) {
    const ssize_t length = ::read(notices_, buffer, sizeof buffer);
    if (length < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (length == 0) return true;
    for (ssize_t at = 0; at < length;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
      if (notice->mask & kLostTrack) {
        drop_tree();
        continue;
      }
      const auto found = by_watch_.find(notice->wd);
      if (found == by_watch_.end() || (notice->mask & IN_IGNORED)) continue;
      Folder& folder = *found->second;
      if (notice->len == 0) {
        // The folder itself; its parent hears of a removal or move under its name, the root has none.
        if (&folder == tree_.get() && (notice->mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
          drop_tree();
        else
          mark_stale(folder);
        continue;
      }
      mark_stale(folder);
      if (notice->mask & kNameChanges) {
        if (const auto sub = folder.folders.find(std::string_view(notice->name)); sub != folder.folders.end()) {
          forget(*sub->second);
          folder.folders.erase(sub);
        }
      }
    }
  }
}

std::unique_ptr<FolderWatch::Folder> FolderWatch::load(int fd, Folder* parent, std::error_code& error) {
  auto folder = std::make_unique<Folder>();
  folder->parent = parent;
  // Watch before listing, so that no change after the listing goes unnoticed.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  folder->watch = ::inotify_add_watch(notices_, self.c_str(), kNoticeMask | IN_ONLYDIR);
  if (folder->watch < 0 || by_watch_.contains(folder->watch)) {
    // No watch left, or one folder reached twice (a mount inside the tree): notices cannot be trusted.
    error = folder->watch < 0 ? std::error_code{errno, std::generic_category()}
                              : std::make_error_code(std::errc::too_many_links);
    refused_ = true;
    return nullptr;
  }
  by_watch_[folder->watch] = folder.get();
  if (!refresh(*folder, fd, error)) {
    forget(*folder);
    return nullptr;
  }
  return folder;
}

bool FolderWatch::refresh(Folder& folder, int fd, std::error_code& error) {
  if (folder.stale) {
    auto entries = list_open_folder(fd, error);
    if (!entries) return false;
    // Keep what is known of the folders still there; those gone are forgotten.
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> kept;
    folder.shares_files = false;
    for (const auto& entry : *entries) {
      folder.shares_files |= entry.kind == EntryKind::File && entry.links > 1;
      if (entry.kind != EntryKind::Directory) continue;
      if (auto known = folder.folders.extract(entry.name)) kept.insert(std::move(known));
    }
    for (auto& [name, gone] : folder.folders) forget(*gone);
    folder.folders = std::move(kept);
    folder.entries = std::move(*entries);
    any_shared_ |= folder.shares_files;
    for (const auto& entry : folder.entries) {
      if (entry.kind != EntryKind::Directory || folder.folders.contains(entry.name)) continue;
      const int child = open_folder_at(fd, entry.name, error);
      if (child == kNoFolder) return false;
      auto loaded = load(child, &folder, error);
      close_folder(child);
      if (!loaded) return false;
      folder.folders.emplace(entry.name, std::move(loaded));
    }
    folder.stale = false;
  }
  if (folder.stale_below) {
    for (auto& [name, sub] : folder.folders) {
      if (!sub->stale && !sub->stale_below) continue;
      const int child = open_folder_at(fd, name, error);
      if (child == kNoFolder) return false;
      const bool ok = refresh(*sub, child, error);
      close_folder(child);
      if (!ok) return false;
    }
    folder.stale_below = false;
  }
  return true;
}

std::optional<std::vector<FolderTree>> FolderWatch::read(std::string_view relative, std::error_code& error) {
  const std::filesystem::path wanted = relative.empty() ? root_ : root_ / relative;
  if (refused_) return read_folder_tree(wanted, error);
  if (notices_ < 0) {
    if (!changes_are_noticed(root_)) {
      stop_watching();
      return read_folder_tree(wanted, error);
    }
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices_ < 0) {
      stop_watching();
      return read_folder_tree(wanted, error);
    }
  }
  if (!take_notices()) {
    stop_watching();
    return read_folder_tree(wanted, error);
  }
  if (tree_ && any_shared_) {
    each_folder(*tree_, [](Folder& folder) {
      if (folder.shares_files) mark_stale(folder);
    });
  }
  const int fd = open_folder_at(kNoFolder, root_, error);
  bool ok = fd != kNoFolder;
  if (ok && !tree_) {
    tree_ = load(fd, nullptr, error);
    ok = tree_ != nullptr;
  } else if (ok) {
    ok = refresh(*tree_, fd, error);
  }
  close_folder(fd);
  if (!ok) {
    // The host walk answers, failures included, exactly as it would without the watch.
    if (refused_) stop_watching();
    drop_tree();
    return read_folder_tree(wanted, error);
  }
  const Folder* folder = tree_.get();
  for (std::size_t at = 0; at <= relative.size();) {
    std::size_t end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    if (end > at) {
      const auto sub = folder->folders.find(relative.substr(at, end - at));
      if (sub == folder->folders.end()) return read_folder_tree(wanted, error);
      folder = sub->second.get();
    }
    at = end + 1;
  }
  error.clear();
  return emit(*folder);
}

}  // namespace sablon::platform
