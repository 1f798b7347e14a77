#include "platform/folder_lock.hpp"

namespace sablon::platform {

std::optional<FolderLock> FolderLock::take(const std::filesystem::path& folder, bool& held, std::error_code& error) {
  held = false;
  const std::filesystem::path path = folder / kFolderLockName;
  std::optional<File> file;
  // Made by whichever start comes first; two making it at once both end up opening the one file.
  for (int attempt = 0; attempt < 2 && !file; ++attempt) {
    file = File::open(path, {.mode = OpenMode::ReadWrite}, error);
    if (!file && error == std::errc::no_such_file_or_directory)
      file = File::open(path, {.mode = OpenMode::CreateExclusive, .owner_only = true}, error);
    if (!file && error != std::errc::file_exists) return std::nullopt;
  }
  if (!file) return std::nullopt;
  if (!file->try_lock_exclusive(error)) {
    held = error == std::errc::resource_unavailable_try_again || error == std::errc::operation_would_block;
    return std::nullopt;
  }
  return FolderLock{folder, std::move(*file)};
}

}  // namespace sablon::platform
