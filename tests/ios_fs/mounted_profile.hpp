// A profile folder built for one test and mounted through the public interface, with small functions that
// speak the guest's buffers.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ios/fs/wii_fs.hpp"
#include "platform/path_text.hpp"
#include "support/nand_profile.hpp"

namespace sablon::testing {

// Lets a unique_ptr own the mount, so the end of a scope unmounts. Tests that remount rely on this
// by closing an inner block first. A null pointer never reaches the deleter.
struct Unmount {
  void operator()(WiiFs* fs) const { wii_fs_unmount(fs); }
};
using MountedFs = std::unique_ptr<WiiFs, Unmount>;

// The temporary UTF-8 string lives until the mount call returns. The ids default to 0 for both
// user and group; tests about identity pass their own.
inline MountedFs mount(const std::filesystem::path& root, u32 uid = 0, u16 gid = 0) {
  return MountedFs{wii_fs_mount(sablon::platform::path_to_utf8(root).c_str(), uid, gid)};
}

// Copies at most 63 bytes into a zeroed buffer, so the last byte stays zero and the path is
// terminated even when it is cut.
inline std::array<u8, 64> path_buffer(std::string_view path) {
  std::array<u8, 64> buffer{};
  std::memcpy(buffer.data(), path.data(), std::min<std::size_t>(path.size(), 63));
  return buffer;
}

// Layout, big-endian: owner in bytes 0 to 3, group in 4 and 5, the path in 6 to 69, then three
// modes and the attribute in 70 to 73. Owner 0x1001 is stored as 00 00 10 01.
inline std::array<u8, 74> attribute_record(std::string_view path, u32 owner, u16 group, u8 owner_mode, u8 group_mode,
                                           u8 other_mode, u8 attribute = 0) {
  std::array<u8, 74> record{};
  record[0] = u8(owner >> 24), record[1] = u8(owner >> 16), record[2] = u8(owner >> 8), record[3] = u8(owner);
  record[4] = u8(group >> 8), record[5] = u8(group);
  std::memcpy(&record[6], path.data(), std::min<std::size_t>(path.size(), 63));
  record[70] = owner_mode, record[71] = group_mode, record[72] = other_mode, record[73] = attribute;
  return record;
}

// Returns 12345 when the call reports the request as unhandled, which keeps that case apart from a
// real result or a negative error. The default descriptor of -1 addresses the file system itself,
// not an open file.
inline s32 ioctl(WiiFs* fs, u32 number, std::span<const u8> in, std::span<u8> out = {}, s32 fd = -1) {
  s32 result = 12345;
  if (!wii_fs_ioctl(fs, fd, number, in.data(), static_cast<u32>(in.size()), out.data(), static_cast<u32>(out.size()),
                    &result))
    return 12345;
  return result;
}

inline s32 create_file(WiiFs* fs, std::string_view path, u8 owner = 3, u8 group = 3, u8 other = 3) {
  const auto record = attribute_record(path, 0, 0, owner, group, other);
  return ioctl(fs, kWiiFsIoctlCreateFile, record);
}

inline s32 create_directory(WiiFs* fs, std::string_view path, u8 owner = 3, u8 group = 3, u8 other = 3) {
  const auto record = attribute_record(path, 0, 0, owner, group, other);
  return ioctl(fs, kWiiFsIoctlCreateDirectory, record);
}

// The record is two 64-byte halves, source then destination. Neither copy is clamped, so each path
// must stay within 63 bytes to keep its terminator.
inline s32 rename_entry(WiiFs* fs, std::string_view from, std::string_view to) {
  std::array<u8, 128> record{};
  std::memcpy(record.data(), from.data(), from.size());
  std::memcpy(record.data() + 64, to.data(), to.size());
  return ioctl(fs, kWiiFsIoctlRename, record);
}

inline s32 delete_entry(WiiFs* fs, std::string_view path) {
  const auto buffer = path_buffer(path);
  return ioctl(fs, kWiiFsIoctlDelete, buffer);
}

// The names of a folder in listing order, or the error number.
inline std::vector<std::string> list(WiiFs* fs, std::string_view path, s32* error = nullptr) {
  // Reads twice: a null listing with maximum 0 asks for the count, then the second call fills a
  // buffer sized from it.
  const auto buffer = path_buffer(path);
  u32 count = 0;
  s32 result = wii_fs_read_directory(fs, buffer.data(), nullptr, 0, &count);
  std::vector<std::string> names;
  if (result == 0) {
    // Each name takes at most 12 bytes and a terminator. The spare byte keeps the buffer non-empty
    // for an empty folder, and the 0xAA fill makes unwritten bytes visible.
    std::vector<u8> listing(13 * std::size_t{count} + 1, 0xAA);
    result = wii_fs_read_directory(fs, buffer.data(), listing.data(), count, &count);
    const char* at = reinterpret_cast<const char*>(listing.data());
    for (u32 i = 0; i < count && result == 0; ++i) {
      names.emplace_back(at);
      // Names are packed without padding, so the next one starts right after the terminator.
      at += names.back().size() + 1;
    }
  }
  if (error) *error = result;
  return names;
}

// The file must exist already, since a failed open is handed back as the result. Otherwise the
// result is the byte count or error from the write.
inline s32 write_file(WiiFs* fs, std::string_view path, std::span<const u8> bytes) {
  const std::string text(path);
  const s32 fd = wii_fs_open(fs, text.c_str(), 2);
  if (fd < 0) return fd;
  const s32 written = wii_fs_write(fs, static_cast<u32>(fd), bytes.data(), static_cast<u32>(bytes.size()));
  wii_fs_close(fs, static_cast<u32>(fd));
  return written;
}

inline std::vector<u8> read_file(WiiFs* fs, std::string_view path, s32* error = nullptr) {
  const std::string text(path);
  const s32 fd = wii_fs_open(fs, text.c_str(), 1);
  std::vector<u8> bytes;
  s32 result = fd;
  if (fd >= 0) {
    std::array<u8, 8> stats{};
    result = ioctl(fs, kWiiFsIoctlGetFileStats, {}, stats, fd);
    // The first four bytes of the stats are the file size, big-endian. It sets both the buffer and
    // the read length.
    const u32 size = u32(stats[0]) << 24 | u32(stats[1]) << 16 | u32(stats[2]) << 8 | stats[3];
    bytes.resize(size);
    if (result == 0) result = wii_fs_read(fs, static_cast<u32>(fd), bytes.data(), size);
    wii_fs_close(fs, static_cast<u32>(fd));
  }
  // A successful read gives a byte count, which is folded to 0 so that callers can test for plain
  // success.
  if (error) *error = result < 0 ? result : 0;
  return bytes;
}

struct Attributes {
  s32 result;
  u32 owner;
  u16 group;
  u8 owner_mode, group_mode, other_mode, attribute;
};

// Decodes the layout that attribute_record writes, skipping the path field. The values are listed
// in the member order of Attributes, so reordering that struct would silently mix up the modes.
inline Attributes attributes(WiiFs* fs, std::string_view path) {
  const auto buffer = path_buffer(path);
  std::array<u8, 74> out{};
  const s32 result = ioctl(fs, kWiiFsIoctlGetAttributes, buffer, out);
  return {result,
          u32(out[0]) << 24 | u32(out[1]) << 16 | u32(out[2]) << 8 | out[3],
          static_cast<u16>(out[4] << 8 | out[5]),
          out[70],
          out[71],
          out[72],
          out[73]};
}

}  // namespace sablon::testing
