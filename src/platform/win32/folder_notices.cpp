#include "platform/folder_notices.hpp"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/win32/errors.hpp"

namespace sablon::platform {

namespace {

// Every change that alters a listing, a kind or a file size.
constexpr DWORD kNoticeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
// Room for the notices between two reads; more than that is reported as an overflow, and the tree is
// read again.
constexpr DWORD kNoticeBytes = 64 * 1024;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Volumes whose every change passes through this machine, and so is noticed. A network share can change
// without a notice; its trees are walked every time.
bool changes_are_noticed(const std::filesystem::path& root) {
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!GetVolumePathNameW(std::filesystem::absolute(root).c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return false;
  const UINT type = GetDriveTypeW(volume.c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK;
}

// The marks a kept folder carries here. A folder kept when the whole tree was read with the request
// already made is covered by it. One that came into the tree later, made there or moved in, may not be:
// Wine watches the folders below the root on its own behalf, and a change made inside a folder that
// has just appeared, before it watches that one, brings no notice; nor does any change inside a folder
// that moved into the tree. Such a folder is listed again on every read until a notice from inside it
// shows that the request covers it.
constexpr std::intptr_t kCovered = -1;
constexpr std::intptr_t kAwaitingNotice = 1;

using Identity = std::pair<DWORD, u64>;

// The volume and file index of the folder now at `path`, itself and not what a link there names.
std::optional<Identity> identity_of(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!read || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber, (static_cast<u64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool same_name(std::string_view a, std::string_view b) {
  const std::wstring wide_a = win32::to_utf16(a), wide_b = win32::to_utf16(b);
  return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                              static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

// The kept folder of that name: names here match without regard to case, as the file system does.
WatchedFolder* kept_folder(WatchedFolder& parent, std::string_view name) {
  if (const auto found = parent.folders.find(name); found != parent.folders.end()) return found->second.get();
  for (auto& [kept, folder] : parent.folders) {
    if (same_name(kept, name)) return folder.get();
  }
  return nullptr;
}

// The kept entry of that name, as it was listed.
std::optional<std::string_view> kept_entry(const WatchedFolder& parent, std::string_view name) {
  std::optional<std::string_view> loose;
  for (const auto& entry : parent.entries) {
    if (entry.name == name) return std::string_view(entry.name);
    if (!loose && same_name(entry.name, name)) loose = entry.name;
  }
  return loose;
}

// A name that may be an entry's short alias, which the notices may give in place of its own name: such
// aliases always carry a tilde.
bool may_be_alias(std::string_view name) { return name.find('~') != std::string_view::npos; }

// Hands on one notice of `action` on `path` (relative to the root, '\\'-separated), named by the kept
// folder that holds the entry.
void resolve(WatchedFolder* tree, DWORD action, std::string_view path,
             const std::function<void(const FolderNotice&)>& apply) {
  if (!tree) return;  // nothing is kept: the next read lists it all
  WatchedFolder* folder = tree;
  for (std::size_t cut; (cut = path.find('\\')) != std::string_view::npos; path.remove_prefix(cut + 1)) {
    WatchedFolder* below = kept_folder(*folder, path.substr(0, cut));
    if (!below) {
      // A folder on the way is not kept: gone since, or named by an alias that the kept names do not
      // show, or by a name it had before it moved (as Wine names the folders that moved into the tree).
      // Where the entry now is cannot be told.
      apply({FolderNotice::Kind::Unsure, tree});
      return;
    }
    folder = below;
  }
  // The notice came from inside the folder: the request covers it.
  folder->watch = kCovered;
  if (action == FILE_ACTION_MODIFIED) {
    apply({FolderNotice::Kind::Changed, folder});
  } else if (const auto name = kept_entry(*folder, path)) {
    apply({FolderNotice::Kind::NameChanged, folder, *name});
  } else {
    // A new name, unless it is an alias of a kept one.
    apply({may_be_alias(path) ? FolderNotice::Kind::Unsure : FolderNotice::Kind::NameChanged, folder, path});
  }
}

}  // namespace

// One request for the notices of the whole tree, kept outstanding on the root folder. Windows records
// the changes between two requests on the open folder, so that none is lost while the last are read.
struct FolderNotices::Host {
  std::filesystem::path root;
  HANDLE folder = INVALID_HANDLE_VALUE;
  Identity identity{};
  HANDLE arrived = nullptr;  // set when the request completes
  OVERLAPPED request{};
  bool asking = false;
  // Whether the folders watched next are read as a whole tree, under the request that covers them.
  bool whole_tree = true;
  std::vector<WatchedFolder*> awaiting;  // the kept folders that await a notice from inside
  std::unique_ptr<DWORD[]> buffer = std::make_unique<DWORD[]>(kNoticeBytes / sizeof(DWORD));

  ~Host() {
    disarm();
    if (arrived) CloseHandle(arrived);
  }

  bool ask() {
    request = {};
    request.hEvent = arrived;
    asking = ReadDirectoryChangesW(folder, buffer.get(), kNoticeBytes, TRUE, kNoticeFilter, nullptr, &request, nullptr);
    return asking;
  }

  // Opens the root and asks for its notices; false when the root cannot be watched now.
  bool arm() {
    const auto now = identity_of(root);
    if (!now) return false;
    folder = CreateFileW(root.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    identity = *now;
    if (identity_of(root) == identity && ask()) return true;
    disarm();
    return false;
  }

  // Hands on the notices that arrived; false when they failed.
  bool deliver(const std::unique_ptr<WatchedFolder>& tree, const std::function<void(const FolderNotice&)>& apply);

  void disarm() {
    if (asking) {
      // The buffer is the system's until the cancelled request has ended.
      DWORD ignored = 0;
      CancelIoEx(folder, &request);
      GetOverlappedResult(folder, &request, &ignored, TRUE);
      asking = false;
    }
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }
};

FolderNotices::FolderNotices(std::unique_ptr<Host> host) : host_(std::move(host)) {}

FolderNotices::~FolderNotices() = default;

std::unique_ptr<FolderNotices> FolderNotices::start(const std::filesystem::path& root) {
  if (!changes_are_noticed(root)) return nullptr;
  auto host = std::make_unique<Host>();
  host->root = root;
  host->arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!host->arrived) return nullptr;
  return std::unique_ptr<FolderNotices>(new FolderNotices(std::move(host)));
}

// The one request covers every folder below the root, though perhaps not at once for one that came later.
bool FolderNotices::watch(WatchedFolder& folder, std::intptr_t, std::error_code&) {
  folder.watch = host_->whole_tree ? kCovered : kAwaitingNotice;
  if (folder.watch == kAwaitingNotice) host_->awaiting.push_back(&folder);
  return true;
}

void FolderNotices::unwatch(WatchedFolder& folder) {
  if (folder.watch == kAwaitingNotice) std::erase(host_->awaiting, &folder);
  folder.watch = kCovered;
}

bool FolderNotices::take(const std::unique_ptr<WatchedFolder>& tree,
                         const std::function<void(const FolderNotice&)>& apply) {
  const bool taken = host_->deliver(tree, apply);
  Host& host = *host_;
  // Nothing kept: the next read lists the whole tree under the request as it is now.
  host.whole_tree = tree == nullptr;
  std::erase_if(host.awaiting, [](const WatchedFolder* folder) { return folder->watch == kCovered; });
  for (WatchedFolder* folder : host.awaiting) apply({FolderNotice::Kind::Changed, folder});
  return taken;
}

bool FolderNotices::Host::deliver(const std::unique_ptr<WatchedFolder>& tree,
                                  const std::function<void(const FolderNotice&)>& apply) {
  Host& host = *this;
  // Another folder now at the root's path, or none: what was kept is of the old one.
  if (host.asking && identity_of(host.root) != host.identity) host.disarm();
  if (!host.asking) {
    apply({FolderNotice::Kind::LostTrack});
    // A root that cannot be watched now is walked by the caller, and fails there as a walk would.
    host.arm();
    return true;
  }
  while (WaitForSingleObject(host.arrived, 0) == WAIT_OBJECT_0) {
    DWORD length = 0;
    if (!GetOverlappedResult(host.folder, &host.request, &length, FALSE)) {
      const DWORD why = GetLastError();
      if (why == ERROR_IO_INCOMPLETE) break;
      host.asking = false;
      apply({FolderNotice::Kind::LostTrack});
      // Too many notices at once: the request goes on. Any other end (the root went) starts afresh.
      if (why == ERROR_NOTIFY_ENUM_DIR ? host.ask() : (host.disarm(), host.arm())) continue;
      return true;
    }
    host.asking = false;
    if (length == 0) apply({FolderNotice::Kind::LostTrack});  // the notices outgrew the buffer
    const auto* bytes = reinterpret_cast<const std::byte*>(host.buffer.get());
    for (DWORD at = 0; length > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= length;) {
      const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
      resolve(tree.get(), notice->Action,
              win32::to_utf8(std::wstring_view(notice->FileName, notice->FileNameLength / sizeof(WCHAR))), apply);
      if (notice->NextEntryOffset == 0) break;
      at += notice->NextEntryOffset;
    }
    if (!host.ask()) {
      apply({FolderNotice::Kind::LostTrack});
      host.disarm();
      host.arm();
      return true;
    }
  }
  return true;
}

}  // namespace sablon::platform
