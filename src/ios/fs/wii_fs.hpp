// The handle of a mounted NAND profile and the guest's /dev/fs operations on it. Every function is plain,
// never raises, and answers with IOS error numbers: 0 or a positive value on success, -(code + 100) for a
// file-system result code, -101 for a refused path or malformed request, -117 for an internal error.
#pragma once

#include "base/types.hpp"

struct WiiFs;

// The ioctl numbers of /dev/fs that the file system answers itself.
enum WiiFsIoctl : u32 {
  kWiiFsIoctlGetNandStats = 2,
  kWiiFsIoctlCreateDirectory = 3,
  kWiiFsIoctlSetAttributes = 5,
  kWiiFsIoctlGetAttributes = 6,
  kWiiFsIoctlDelete = 7,
  kWiiFsIoctlRename = 8,
  kWiiFsIoctlCreateFile = 9,
  kWiiFsIoctlGetFileStats = 11,
};

// Mounts the profile folder at `utf8_path` acting as (`uid`, `gid`); null when the folder is not a managed
// profile, holds a link anywhere, or cannot be set up. A metadata table that cannot be read is set aside:
// the profile mounts with an empty one. The caller owns the result.
WiiFs* wii_fs_mount(const char* utf8_path, u32 uid, u16 gid);
// For a run's start-up, where the user must hear of it: the same, but a profile whose metadata table is
// damaged is refused untouched, and a failure leaves in (`reason`, `reason_size`) the words that complete
// "cannot mount the profile: ...".
WiiFs* wii_fs_mount_explained(const char* utf8_path, u32 uid, u16 gid, char* reason, u32 reason_size);
void wii_fs_unmount(WiiFs* fs);
// The current ES user id (0 for a null profile).
u32 wii_fs_uid(const WiiFs* fs);

// Opens a NAND file (NUL-terminated path) with mode 1 read, 2 write or 3 both; answers the descriptor 0..15.
s32 wii_fs_open(WiiFs* fs, const char* path, u32 mode);
s32 wii_fs_close(WiiFs* fs, u32 fd);
s32 wii_fs_read(WiiFs* fs, u32 fd, u8* buffer, u32 count);
s32 wii_fs_write(WiiFs* fs, u32 fd, const u8* buffer, u32 count);
// origin: 0 from the start, 1 from the current position, 2 from the end.
s32 wii_fs_seek(WiiFs* fs, u32 fd, u32 offset, u32 origin);

// `fd` is the NAND descriptor of the guest's handle, or -1 when the request came on /dev/fs itself. True
// when the file system handles that number on that descriptor and `*result` holds its answer; false when
// the caller must answer by its own rules. On a result of 0 the caller copies `out` back to the guest.
bool wii_fs_ioctl(WiiFs* fs, s32 fd, u32 number, const u8* in, u32 in_length, u8* out, u32 out_length, s32* result);

// Lists the folder named by the 64-byte `path` buffer. Without a listing buffer `*count` is the number of
// names; with one, the first min(names, maximum) names are packed into it, each followed by one zero byte
// (the buffer holds 13 bytes per requested entry).
s32 wii_fs_read_directory(WiiFs* fs, const u8* path, u8* listing, u32 maximum, u32* count);
// Clusters and entries used by the tree below the folder named by the 64-byte `path` buffer.
s32 wii_fs_directory_usage(WiiFs* fs, const u8* path, u32* used_clusters, u32* used_inodes);
