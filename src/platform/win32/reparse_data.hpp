// Reparse points: which of them are links, and the place a link names, read from its reparse data.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"

namespace sablon::platform::win32 {

// True for the reparse points that name another place (symbolic links, junctions and the like): the
// links of this host. Others stand for the file's own content and are opened as the file.
bool names_another_place(unsigned long tag);

// The place that a symbolic link's or a junction's reparse data names, as the link gives it: relative to
// the link's folder when it says so, else absolute in its ordinary form (C:\..., \\server\share\...).
// None for data of another kind, or data that does not hold together.
std::optional<std::wstring> link_target(std::span<const u8> data);

}  // namespace sablon::platform::win32
