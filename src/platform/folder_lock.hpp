// One owner for a folder at a time: a lock on a file in the folder that the system itself lets go when the
// process holding it ends, however it ends, so that a holder killed outright never blocks the next one.
// The file stays in the folder, empty: removing it would let a second holder lock a new file of that name
// while the first still holds the old one.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file.hpp"

namespace sablon::platform {

inline constexpr char kFolderLockName[] = ".sablon-owner.lock";

class FolderLock {
 public:
  // The lock of the existing `folder`, held until the handle is destroyed. Nothing when it cannot be
  // taken: `held` then tells whether another holder has it (in this process too); otherwise `error` says
  // why the lock file would not open or lock.
  static std::optional<FolderLock> take(const std::filesystem::path& folder, bool& held, std::error_code& error);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  FolderLock(std::filesystem::path folder, File file) : folder_(std::move(folder)), file_(std::move(file)) {}
  std::filesystem::path folder_;
  File file_;
};

}  // namespace sablon::platform
