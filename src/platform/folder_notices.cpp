#include "platform/folder_notices.hpp"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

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

// One inotify instance, with a watch on every kept folder.
struct FolderNotices::Host {
  int fd = -1;
  std::map<int, WatchedFolder*> by_watch;
  ~Host() { ::close(fd); }
};

FolderNotices::FolderNotices(std::unique_ptr<Host> host) : host_(std::move(host)) {}

FolderNotices::~FolderNotices() = default;

std::unique_ptr<FolderNotices> FolderNotices::start(const std::filesystem::path& root) {
  if (!changes_are_noticed(root)) return nullptr;
  auto host = std::make_unique<Host>();
  host->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (host->fd < 0) return nullptr;
  return std::unique_ptr<FolderNotices>(new FolderNotices(std::move(host)));
}

bool FolderNotices::watch(WatchedFolder& folder, std::intptr_t handle, std::error_code& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  const int watch = ::inotify_add_watch(host_->fd, self.c_str(), kNoticeMask | IN_ONLYDIR);
  if (watch < 0 || host_->by_watch.contains(watch)) {
    // No watch left, or one folder reached twice (a mount inside the tree): notices cannot be trusted.
    error =
        watch < 0 ? std::error_code{errno, std::generic_category()} : std::make_error_code(std::errc::too_many_links);
    return false;
  }
  folder.watch = watch;
  host_->by_watch[watch] = &folder;
  return true;
}

void FolderNotices::unwatch(WatchedFolder& folder) {
  const int watch = static_cast<int>(folder.watch);
  if (const auto found = host_->by_watch.find(watch); found != host_->by_watch.end() && found->second == &folder) {
    host_->by_watch.erase(found);
    ::inotify_rm_watch(host_->fd, watch);
  }
}

bool FolderNotices::take(const std::unique_ptr<WatchedFolder>& tree,
                         const std::function<void(const FolderNotice&)>& apply) {
  alignas(inotify_event) char buffer[16384];
  while (true) {
    const ssize_t length = ::read(host_->fd, buffer, sizeof buffer);
    if (length < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (length == 0) return true;
    for (ssize_t at = 0; at < length;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
      if (notice->mask & kLostTrack) {
        apply({FolderNotice::Kind::LostTrack});
        continue;
      }
      const auto found = host_->by_watch.find(notice->wd);
      if (found == host_->by_watch.end() || (notice->mask & IN_IGNORED)) continue;
      WatchedFolder& folder = *found->second;
      if (notice->len == 0) {
        // The folder itself; its parent hears of a removal or move under its name, the root has none.
        const bool root_went = &folder == tree.get() && (notice->mask & (IN_DELETE_SELF | IN_MOVE_SELF));
        apply({root_went ? FolderNotice::Kind::LostTrack : FolderNotice::Kind::Changed, &folder});
        continue;
      }
      const bool renamed = notice->mask & kNameChanges;
      apply({renamed ? FolderNotice::Kind::NameChanged : FolderNotice::Kind::Changed, &folder,
             std::string_view(notice->name)});
    }
  }
}

}  // namespace sablon::platform
