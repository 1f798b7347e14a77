// The artwork folder of one disc: its readable pictures, best first ("front", then "back", then "disc").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher_artwork {

// Pictures above this size on disk are left out.
inline constexpr std::uintmax_t kMaxFileBytes = 33'554'432;
// The loaded pictures of one gallery hold at most this many pixels together.
inline constexpr std::uint64_t kPixelBudget = 0x2000000;

// 0 for a front cover, 1 a back, 2 a disc, 3 anything else (lower shows first).
int rank(const std::filesystem::path& path);

// A serial that may name a folder below the artwork folder: 1 to 64 characters of A-Z, a-z, 0-9, "_", "-"
// and ".", not starting with ".".
bool valid_name(const std::string& name);

// The pictures of folder/name in display order. Links, non-pictures, oversized and unreadable files are left
// out; an invalid name or an unreadable folder gives none. Never throws.
std::vector<std::filesystem::path> scan(const std::filesystem::path& folder, const std::string& name);

// Which of the loaded pictures, given their sizes in order, fit the pixel budget: each in turn is kept when
// it still fits, so a smaller one after a skipped one may.
std::vector<bool> within_budget(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes);

// The artwork folder: the host's when it names one, else "artwork" inside the assets folder.
std::filesystem::path folder_for(const char* host_folder, const std::filesystem::path& assets_folder);

}  // namespace launcher_artwork
