#include "platform/folder_watch.hpp"

#include "platform/path_text.hpp"

namespace sablon::platform {

// This host's change notices are not taken yet: every read walks the tree, which answers exactly as the
// kept tree would.
struct FolderWatch::Folder {};

FolderWatch::FolderWatch(std::filesystem::path root) : root_(std::move(root)), refused_(true) {}

FolderWatch::~FolderWatch() = default;

std::optional<std::vector<FolderTree>> FolderWatch::read(std::string_view relative, std::error_code& error) {
  return read_folder_tree(relative.empty() ? root_ : root_ / path_from_utf8(relative), error);
}

}  // namespace sablon::platform
