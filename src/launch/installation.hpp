// The installed game a run starts from: the package's profile (its own Nand folder or the managed profile
// of the imported WAD), which must mount with the package's ids, boot the package's title and prepare its
// launch, and the host path of the boot content, which for an imported title must still match the digest
// recorded at import.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "launch/package.hpp"

namespace sablon::launch {

struct InstalledGame {
  std::filesystem::path profile;
  std::filesystem::path boot_content;
};

std::optional<InstalledGame> verify_installation(const TitlePackage& package, const std::filesystem::path& user_folder,
                                                 std::string& sentence);

}  // namespace sablon::launch
