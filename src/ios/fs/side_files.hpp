// Reading and writing the small host files beside the NAND tree in the profile folder. A write goes
// through "<name>.tmp" and a rename committed to the disk, so a reader sees the old or the new content.
#pragma once

#include <string_view>

#include "base/types.hpp"
#include "ios/fs/wii_fs_record.hpp"

namespace sablon::nand {

// An absent side file reads as 0 bytes; a link, a folder, or a file larger than the limit or the buffer
// fails.
bool profile_read(const WiiFs& fs, std::string_view name, u8* buffer, u32 buffer_size, u32* size, u32 limit);
// Refuses data above the limit and a link or folder at the target or its temporary. A regular temporary
// left by an interrupted write is replaced; a failed write removes the temporary it made.
bool profile_write(const WiiFs& fs, std::string_view name, const u8* data, u32 size, u32 limit);

}  // namespace sablon::nand
