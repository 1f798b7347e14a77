/*
 * Makes one symbolic link and hands back the outcome as an error code, with folder and file
 * targets taking different calls or flags.
 */
#include "links.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sablon::testing {

std::error_code make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code made;
#ifdef _WIN32
  // Through the system's own call: this toolchain's library makes no links on Windows.
  const DWORD folder = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return {static_cast<int>(GetLastError()), std::system_category()};
  // A success answer is checked against the disk: without a reparse point at the link's path the
  // result is operation_not_supported, the value SABLON_LINK_OR_SKIP tests for to word its reason.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return std::make_error_code(std::errc::operation_not_supported);
#else
  if (std::filesystem::is_directory(target))
    std::filesystem::create_directory_symlink(target, link, made);
  else
    std::filesystem::create_symlink(target, link, made);
#endif
  return made;
}

}  // namespace sablon::testing
