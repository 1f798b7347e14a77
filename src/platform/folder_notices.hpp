// The host's side of a folder watch: its change notices for one tree, each named by the kept folder it
// touched. The watch keeps the tree and decides what to list again; each host delivers the notices in
// its own way (one watch per folder, or one for the whole tree).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/folder.hpp"

namespace sablon::platform {

// One folder of the kept tree.
struct WatchedFolder {
  WatchedFolder* parent = nullptr;
  std::intptr_t watch = -1;  // the host's own mark for the folder, where it keeps one per folder
  bool stale = true;         // its own entries must be listed again
  bool stale_below = false;  // some folder below it is stale
  // A file here has further names, maybe outside the tree, through which it can change unnoticed; such
  // a folder is listed again on every read.
  bool shares_files = false;
  std::vector<FolderEntry> entries;
  std::map<std::string, std::unique_ptr<WatchedFolder>, std::less<>> folders;
};

// What one notice asks of the kept tree.
struct FolderNotice {
  enum class Kind {
    LostTrack,    // nothing kept can be trusted: notices were lost, or the root itself went
    Changed,      // an entry of `folder` changed in kind or size
    NameChanged,  // the entry `name` of `folder` came, went or now names another object
    Unsure,       // something at or below `folder` changed, and the notice does not say where
  };
  Kind kind;
  WatchedFolder* folder = nullptr;
  std::string_view name;
};

class FolderNotices {
 public:
  // Notices for the tree at `root`, or nullptr where the host cannot deliver them or where its file
  // system may change without them (a network or user-space one).
  static std::unique_ptr<FolderNotices> start(const std::filesystem::path& root);
  ~FolderNotices();
  FolderNotices(const FolderNotices&) = delete;
  FolderNotices& operator=(const FolderNotices&) = delete;

  // Called for a folder of the tree, open as `handle`, before it is listed, so that no change after the
  // listing goes unnoticed. False, with the reason, when the host refuses: notices cannot be trusted.
  bool watch(WatchedFolder& folder, std::intptr_t handle, std::error_code& error);
  // The folder leaves the kept tree.
  void unwatch(WatchedFolder& folder);
  // Hands every notice that arrived since the last call to `apply`, one at a time, each resolved
  // against the kept tree as the notices before it left it. False when the notices themselves failed.
  bool take(const std::unique_ptr<WatchedFolder>& tree, const std::function<void(const FolderNotice&)>& apply);

 private:
  struct Host;
  explicit FolderNotices(std::unique_ptr<Host> host);
  std::unique_ptr<Host> host_;
};

}  // namespace sablon::platform
