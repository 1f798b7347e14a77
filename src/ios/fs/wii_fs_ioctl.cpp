// The /dev/fs ioctls that the file system answers itself: attributes, create, delete, rename, statistics.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/big_endian.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/fs/wii_fs_record.hpp"

namespace sablon::nand {

namespace {

// The 74-byte attribute record: owner, group, path, the three modes and the attribute.
constexpr u32 kAttributeRecordSize = 74;
// The owner takes bytes 0 to 3 and the group bytes 4 and 5; the 64-byte path from byte 6 ends
// where the modes begin, at 70.
constexpr u32 kAttributePathOffset = 6;
constexpr u32 kAttributeModesOffset = 70;
constexpr u32 kAttributeByteOffset = 73;
// Two path buffers of 64 bytes each, the old name and then the new one.
constexpr u32 kRenameRecordSize = 128;
constexpr u32 kNandStatsSize = 28;
constexpr u32 kFileStatsSize = 8;

// The arguments of one ioctl, borrowed for the length of the call. It is filled by position in
// wii_fs_ioctl, so the order of the fields matters.
struct Request {
  WiiFs& fs;
  s32 fd;
  const u8* in;
  u32 in_length;
  u8* out;
  u32 out_length;
};

bool trace_enabled() { return std::getenv("SABLON_IOS_TRACE") != nullptr; }

// Each handler answers the ioctl's result; -101 for a malformed request.
s32 get_file_stats(const Request& r) {
  // The number is also accepted on /dev/fs itself, where `fd` is negative and there is no file to
  // describe; that case ends here with -101.
  if (r.fd < 0 || !r.out || r.out_length < kFileStatsSize) return -101;
  const auto status = r.fs.fs.GetFileStatus(static_cast<u32>(r.fd));
  if (!status) return ConvertResult(status.code());
  store_be32(r.out, status->size);
  store_be32(r.out + 4, status->offset);
  return 0;
}

s32 get_nand_stats(const Request& r) {
  if (!r.out || r.out_length < kNandStatsSize) return -101;
  const auto stats = r.fs.fs.GetNandStats();
  if (!stats) return ConvertResult(stats.code());
  BigEndianWriter out{std::span(r.out, kNandStatsSize)};
  // The order of this list is the order the guest reads: seven 32-bit values, which fill the 28
  // bytes exactly.
  for (const u32 value : {stats->cluster_size, stats->free_clusters, stats->used_clusters, stats->bad_clusters,
                          stats->reserved_clusters, stats->free_inodes, stats->used_inodes})
    out.u32(value);
  return 0;
}

// Serves three ioctls that share one input record. The two create calls take the owner from the
// profile's current ids and ignore the owner and group in the record; only setting attributes
// reads those fields.
s32 set_attributes(const Request& r, u32 number) {
  if (!r.in || r.in_length < kAttributeRecordSize) return -101;
  // The record check leaves at least 68 bytes from this offset, enough for the 64 that path_param
  // requires.
  const std::string path = path_param(r.fs, r.in + kAttributePathOffset, u64{r.in_length} - kAttributePathOffset);
  const Modes modes{r.in[kAttributeModesOffset], r.in[kAttributeModesOffset + 1], r.in[kAttributeModesOffset + 2]};
  if (trace_enabled())
    std::fprintf(stderr, "NAND attributes op=%u uid=%u gid=%u path=%s modes=%u/%u/%u\n", number, r.fs.uid, r.fs.gid,
                 path.c_str(), modes.owner, modes.group, modes.other);
  // Each mode is a pair of read and write bits, so 0 to 3 are the valid values.
  if (modes.owner > kModeReadWrite || modes.group > kModeReadWrite || modes.other > kModeReadWrite) return -101;
  const u8 attribute = r.in[kAttributeByteOffset];
  switch (number) {
    case kWiiFsIoctlCreateDirectory:
      return ConvertResult(r.fs.fs.CreateDirectory(r.fs.uid, r.fs.gid, path, attribute, modes));
    case kWiiFsIoctlCreateFile: return ConvertResult(r.fs.fs.CreateFile(r.fs.uid, r.fs.gid, path, attribute, modes));
    default:
      return ConvertResult(r.fs.fs.SetMetadata(r.fs.uid, path, load_be32(r.in), load_be16(r.in + 4), attribute, modes));
  }
}

s32 get_attributes(const Request& r) {
  if (!r.out || r.out_length < kAttributeRecordSize) return -101;
  // The path is copied out of the input before the output is cleared, so the result would be right
  // even if both were the same buffer. A null input is refused by path_param.
  const std::string path = path_param(r.fs, r.in, r.in_length);
  const auto metadata = r.fs.fs.GetMetadata(r.fs.uid, r.fs.gid, path);
  if (!metadata) return ConvertResult(metadata.code());
  // The path field of the answer, bytes 6 to 69, stays zero.
  std::memset(r.out, 0, kAttributeRecordSize);
  store_be32(r.out, metadata->uid);
  store_be16(r.out + 4, metadata->gid);
  r.out[kAttributeModesOffset] = metadata->modes.owner;
  r.out[kAttributeModesOffset + 1] = metadata->modes.group;
  r.out[kAttributeModesOffset + 2] = metadata->modes.other;
  r.out[kAttributeByteOffset] = metadata->attribute;
  return 0;
}

// On /dev/fs itself the delete uses the profile's current ids. On a file descriptor it uses those
// recorded when that file was opened, but the entry removed is still the one named in the input,
// not the open file.
s32 delete_entry(const Request& r) {
  if (r.fd < 0) {
    const std::string path = path_param(r.fs, r.in, r.in_length);
    return ConvertResult(r.fs.fs.Delete(r.fs.uid, r.fs.gid, path));
  }
  // Must come before the array access below; with 16 descriptors, 15 is the last valid one.
  if (r.fd >= static_cast<s32>(kHandleCount)) return -101;
  const WiiFsOpenFile& opener = r.fs.open_files[static_cast<u32>(r.fd)];
  // Both the record and the file system must agree that the descriptor is open.
  if (!opener.open || !r.fs.fs.GetFileStatus(static_cast<u32>(r.fd))) return -101;
  const std::string path = path_param(r.fs, r.in, r.in_length);
  return ConvertResult(r.fs.fs.Delete(opener.uid, opener.gid, path));
}

s32 rename_entry(const Request& r) {
  if (!r.in || r.in_length < kRenameRecordSize) return -101;
  const std::string from = path_param(r.fs, r.in, r.in_length);
  // At least 64 bytes remain after the first path, so the second meets the same length rule.
  const std::string to = path_param(r.fs, r.in + 64, u64{r.in_length} - 64);
  return ConvertResult(r.fs.fs.Rename(r.fs.uid, r.fs.gid, from, to));
}

// Whether the file system answers this number on this kind of descriptor.
bool handles(s32 fd, u32 number) {
  // An open file answers just these two numbers; with the others the caller gets false and applies
  // its own rules.
  if (fd >= 0) return number == kWiiFsIoctlDelete || number == kWiiFsIoctlGetFileStats;
  switch (number) {
    case kWiiFsIoctlGetNandStats:
    case kWiiFsIoctlCreateDirectory:
    case kWiiFsIoctlSetAttributes:
    case kWiiFsIoctlGetAttributes:
    case kWiiFsIoctlDelete:
    case kWiiFsIoctlRename:
    case kWiiFsIoctlCreateFile:
    case kWiiFsIoctlGetFileStats: return true;
    default: return false;
  }
}

// Relies on handles() having filtered the number: rename is the one accepted value without a case,
// so it falls to the default. A number newly added to handles() needs its own case here.
s32 dispatch(const Request& r, u32 number) {
  switch (number) {
    case kWiiFsIoctlGetFileStats: return get_file_stats(r);
    case kWiiFsIoctlGetNandStats: return get_nand_stats(r);
    case kWiiFsIoctlCreateDirectory:
    case kWiiFsIoctlCreateFile:
    case kWiiFsIoctlSetAttributes: return set_attributes(r, number);
    case kWiiFsIoctlGetAttributes: return get_attributes(r);
    case kWiiFsIoctlDelete: return delete_entry(r);
    default: return rename_entry(r);
  }
}

}  // namespace

}  // namespace sablon::nand

bool wii_fs_ioctl(WiiFs* fs, s32 fd, u32 number, const u8* in, u32 in_length, u8* out, u32 out_length, s32* result) {
  using namespace sablon::nand;
  // On false `*result` is left as it was, so the caller must not read it.
  if (!fs || !result || !handles(fd, number)) return false;
  *result = -101;
  try {
    *result = dispatch(Request{*fs, fd, in, in_length, out, out_length}, number);
  } catch (const std::invalid_argument&) {
    *result = -101;
  } catch (const std::exception& error) {
    // Only unexpected errors are logged; a refused path is an ordinary answer to the guest and
    // stays silent.
    std::fprintf(stderr, "NAND operation: %s\n", error.what());
    *result = -117;
  }
  return true;
}
