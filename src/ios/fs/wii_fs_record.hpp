// What a mounted profile holds, and the path guard through which every NAND path from the guest or the
// title services passes. Shared by the profile's services; callers outside see only the opaque WiiFs.
#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/types.hpp"
#include "ios/fs/host_file_system.hpp"
#include "ios/fs/wii_fs.hpp"

struct WiiFsOpenFile {
  u32 uid = 0;
  u16 gid = 0;
  bool open = false;
};

struct WiiFs {
  std::filesystem::path root;
  sablon::nand::HostFileSystem fs;
  u32 uid;
  u16 gid;
  u32 profile_uid;
  u16 profile_gid;
  // Bit n set while descriptor n is an open ES content handle.
  u32 content_handles = 0;
  std::array<WiiFsOpenFile, sablon::nand::kHandleCount> open_files{};
};

namespace sablon::nand {

// Raised for a path or request that the guard refuses; the plain functions answer -101 for it.
class PathRefused : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

inline constexpr std::string_view kProfileMarkerName = ".sablon-nand-profile";
inline constexpr std::string_view kProfileMarker = "sablon-copied-nand-v1";

// Refuses invalid paths, empty, dot and overlong components, names that Windows reserves, the host's own
// files at the root, and any link on the way.
void check_path(const WiiFs& fs, std::string_view path);
// The NUL-terminated path in the first 64 bytes of a guest buffer, passed through check_path.
std::string path_param(const WiiFs& fs, const u8* buffer, u64 length);

// The host path of a NAND path whose names need no escaping: the root, '/', then the path.
std::string host_path_of(const WiiFs& fs, std::string_view nand_path);
// The first line of the profile marker equals the marker text (a carriage return before the line feed is
// dropped); a missing marker reads as an empty line.
bool has_profile_marker(const std::filesystem::path& root);
// Formats a NAND path from a pattern and the halves of a title id.
std::string title_path(const char* pattern, u64 title_id);

}  // namespace sablon::nand
