// A folder tree read once and then kept current through the host's change notices, so that asking for it
// again costs only the folders that changed since. Whatever changes the tree, this program or another,
// is seen on the next read; where the host cannot deliver notices, or its file system may change without
// them (a network or user-space one), the tree is read afresh every time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/folder.hpp"

namespace sablon::platform {

struct WatchedFolder;
class FolderNotices;

class FolderWatch {
 public:
  explicit FolderWatch(std::filesystem::path root);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The tree below `root/relative` ('/'-separated names, empty for the root itself), as
  // read_folder_tree would read it now.
  std::optional<std::vector<FolderTree>> read(std::string_view relative, std::error_code& error);

  const std::filesystem::path& root() const { return root_; }
  // False once the host refused change notices; every read then walks the host.
  bool watching() const { return !refused_; }

 private:
  using Folder = WatchedFolder;

  bool take_notices();
  bool refresh(Folder& folder, std::intptr_t handle, std::error_code& error);
  std::unique_ptr<Folder> load(std::intptr_t handle, Folder* parent, std::error_code& error);
  void forget(Folder& folder);
  void drop_tree();
  void stop_watching();

  std::filesystem::path root_;
  std::unique_ptr<FolderNotices> notices_;  // started on the first read, so that a watch never read costs nothing
  bool refused_ = false;
  bool any_shared_ = false;
  std::unique_ptr<Folder> tree_;
};

}  // namespace sablon::platform
