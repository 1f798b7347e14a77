// What NAND paths and names may be, and the escaping that stores any NAND name in a host folder and back.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace sablon::nand {

inline constexpr std::size_t kMaxPathLength = 64;
inline constexpr std::size_t kMaxFilenameLength = 12;

// '/' alone, or 2 to 64 bytes beginning with '/' and not ending with '/'.
bool IsValidPath(std::string_view path);
bool IsValidNonRootPath(std::string_view path);
// At most 12 bytes and no '/'; the empty name passes.
bool IsValidFilename(std::string_view name);
// (parent, base name) around the last '/': "/a/b" gives ("/a", "b"), "/a" gives ("/", "a").
std::pair<std::string, std::string> SplitPathAndBasename(std::string_view path);

// Escapes each '/'-separated component so that a host folder can hold it: runs of dots, pairs of
// underscores, control bytes and the characters a Windows host refuses become "__%02x__".
std::string EscapePath(std::string_view path);
// The inverse for one host name.
std::string UnescapeFileName(std::string_view name);

}  // namespace sablon::nand
