// Compiled before every source of the product where file names are UTF-16 (Windows with GNU's library).
// There the narrow std::filesystem::path constructor reads a std::string or a char pointer byte by byte
// (as Latin-1), while the product's texts are UTF-8: "é" would become "Ã©". Text becomes a path through
// platform::path_from_utf8 instead, and this header makes every other crossing, explicit or implicit
// (`folder / name`, a std::string handed where a path is taken), fail to compile, so the compiler lists
// them all. String literals stay allowed: the product's own are ASCII. The generated code is unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#if defined(__GLIBCXX__) && defined(_WIN32)

namespace std::filesystem::__detail {
template <>
inline constexpr bool __is_path_src<std::string> = false;
template <>
inline constexpr bool __is_path_src<std::string_view> = false;
template <>
inline constexpr bool __is_path_src<char*> = false;
template <>
inline constexpr bool __is_path_src<const char*> = false;
}  // namespace std::filesystem::__detail
#endif
