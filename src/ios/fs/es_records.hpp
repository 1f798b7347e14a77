// The installed title records the ES services share: the TMD reader, direct host reads of installed
// files, content lookup, and the IOS titles that the system provides itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "base/types.hpp"
#include "ios/fs/sha1.hpp"
#include "ios/fs/wii_fs_record.hpp"
#include "platform/file.hpp"

namespace sablon::nand {

inline constexpr u64 kSystemMenuTitle = 0x0000000100000002;
inline constexpr u32 kMaxTmdSize = 0x100000;
inline constexpr u32 kMaxTmdContents = 4096;
inline constexpr u32 kTmdHeaderSize = 164;
inline constexpr u32 kTmdContentSize = 36;
inline constexpr u32 kUidEntrySize = 12;
inline constexpr u32 kMaxUidDatabaseSize = 0x100000;
inline constexpr u32 kMaxTicketFileSize = 0x100000;
inline constexpr u32 kMaxContentSize = 0x4000000;

// Offsets from the start of the signed TMD header.
inline constexpr u32 kTmdViewSpan = 0x40;
inline constexpr u32 kTmdViewSpanSize = 88;
inline constexpr u32 kTmdIosTitle = 0x44;
inline constexpr u32 kTmdTitleId = 0x4C;
inline constexpr u32 kTmdGroupId = 0x58;
inline constexpr u32 kTmdTitleVersion = 0x9C;
inline constexpr u32 kTmdContentCount = 0x9E;
inline constexpr u32 kTmdBootIndex = 0xA0;
inline constexpr u32 kTmdContents = 0xA4;

// Ticket fields.
inline constexpr u32 kTicketSignatureType = 0x00010001;
inline constexpr u32 kTicketFormatVersion = 0x1BC;
inline constexpr u32 kTicketViewSpan = 0x1D0;
inline constexpr u32 kTicketTitleId = 0x1DC;
// View fields.
inline constexpr u32 kViewTicketId = 4;
inline constexpr u32 kViewTitleId = 16;
inline constexpr u32 kViewTitleVersion = 26;
inline constexpr u32 kViewLimits = 152;
inline constexpr u32 kViewLimitCount = 8;

inline constexpr s32 kEsInvalid = -1017;
inline constexpr s32 kEsNoTicket = -1028;
inline constexpr s32 kEsUidDatabase = -1009;
inline constexpr s32 kEsHashMismatch = -1022;
inline constexpr s32 kEsInternal = -117;
inline constexpr s32 kEsMissing = -106;

inline constexpr const char* kTmdPath = "/title/{:08x}/{:08x}/content/title.tmd";
inline constexpr const char* kTicketPath = "/ticket/{:08x}/{:08x}.tik";
inline constexpr const char* kTitlePath = "/title/{:08x}/{:08x}";
inline constexpr const char* kUidDatabasePath = "/sys/uid.sys";

struct WiiEsTmdContent {
  u32 content_id;
  u16 index;
  u16 type;
  u64 size;
  Sha1Digest sha1;
  bool shared() const { return type & 0x8000; }
};

struct InstalledTmd {
  std::vector<u8> bytes;
  u32 header_offset = 0;
  u32 content_count = 0;

  u64 u64_at(u32 offset) const { return load_be64(bytes.data() + header_offset + offset); }
  u16 u16_at(u32 offset) const { return load_be16(bytes.data() + header_offset + offset); }
  WiiEsTmdContent content(u32 i) const;
};

// The signed header's offset for a TMD signature type, or nothing for an unknown one.
std::optional<u32> tmd_header_offset(u32 signature_type);

s32 read_installed_tmd(WiiFs& fs, u64 title_id, InstalledTmd& tmd);

// A read-only host file of an installed NAND path (guarded), or nothing when it cannot be opened.
std::optional<platform::File> open_installed(const WiiFs& fs, const std::string& nand_path);
// The size of an open installed file; raises "file size" when the host cannot tell.
u64 installed_size(const platform::File& file);
bool read_exactly(const platform::File& file, u64 offset, std::span<u8> out);

// Opens a content of an installed title as an ES content handle.
s32 open_installed_content(WiiFs& fs, u64 title_id, u32 index);
// Closes a content handle and clears its bit and opener record; a failed close leaves the bit set.
ResultCode close_content_handle(WiiFs& fs, u32 handle);
bool read_verified_content(WiiFs& fs, u64 title_id, u32 index, std::vector<u8>& out);

struct WiiNativeIosProfile {
  u64 title_id;
  u16 title_version;
};

const WiiNativeIosProfile* wii_native_ios_profile(u64 title_id);
// The provided IOS that stands in for `title_id` when neither its ticket nor its TMD is installed.
const WiiNativeIosProfile* native_presence(const WiiFs& fs, u64 title_id);

// Runs an ES operation, answering -117 for anything it raises.
template <typename Operation>
s32 es_guarded(Operation&& operation) {
  try {
    return operation();
  } catch (const std::exception&) {
    return kEsInternal;
  }
}

// A name of exactly 8 hexadecimal digits (either case), as a number.
std::optional<u32> parse_hex8(std::string_view name);

}  // namespace sablon::nand
