/*
 * Reads installed title metadata straight from host files and checks its shape before handing it
 * on. read_installed_tmd opens the file through open_installed, bounds its size, loads it whole
 * with read_exactly and locates the signed header from the signature type. The InstalledTmd
 * accessors then work relative to that header and check no bounds, so they need a TMD for which it
 * returned 0. A file that cannot be opened comes back as an empty value, while an unknown or too
 * large size is raised.
 */
#include "ios/fs/es_records.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sablon::nand {

namespace {

// Stream positions of installed files are signed 32-bit on the host.
constexpr u64 kLargestSizableFile = 0x7FFFFFFF;

}  // namespace

std::optional<u32> tmd_header_offset(u32 signature_type) {
  switch (signature_type) {
    case 0x00010000: return 576;
    case 0x00010001: return 320;
    case 0x00010002: return 128;
    default: return std::nullopt;
  }
}

// Records are packed as 4 + 2 + 2 + 8 + 20 = 36 bytes. With the header at 320, record 2 starts at
// 320 + 164 + 72 = 556.
WiiEsTmdContent InstalledTmd::content(u32 i) const {
  BigEndianReader in{std::span(bytes).subspan(header_offset + kTmdContents + kTmdContentSize * i, kTmdContentSize)};
  WiiEsTmdContent out{};
  out.content_id = in.u32();
  out.index = in.u16();
  out.type = in.u16();
  out.size = in.u64();
  const auto digest = in.bytes(20);
  std::memcpy(out.sha1.data(), digest.data(), digest.size());
  return out;
}

std::optional<platform::File> open_installed(const WiiFs& fs, const std::string& nand_path) {
  check_path(fs, nand_path);
  std::error_code error;
  return platform::File::open(host::Utf8Path(host_path_of(fs, nand_path)), {.mode = platform::OpenMode::Read}, error);
}

u64 installed_size(const platform::File& file) {
  std::error_code error;
  const auto size = file.size(error);
  if (!size || *size > kLargestSizableFile) throw std::runtime_error("file size");
  return *size;
}

bool read_exactly(const platform::File& file, u64 offset, std::span<u8> out) {
  std::error_code error;
  return file.read_at(offset, out, error) == out.size() && !error;
}

std::optional<u32> parse_hex8(std::string_view name) {
  if (name.size() != 8) return std::nullopt;
  u32 value = 0;
  for (const char c : name) {
    u32 digit;
    if (c >= '0' && c <= '9') {
      digit = u32(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = u32(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = u32(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Eight digits of four bits fill the u32 exactly, so nothing is shifted out.
    value = value << 4 | digit;
  }
  return value;
}

s32 read_installed_tmd(WiiFs& fs, u64 title_id, InstalledTmd& tmd) {
  const auto file = open_installed(fs, title_path(kTmdPath, title_id));
  if (!file) {
    std::fprintf(stderr, "ES title lookup: check=tmd title=%016llx result=-106 reason=missing-installed-metadata\n",
                 static_cast<unsigned long long>(title_id));
    return kEsMissing;
  }
  const u64 size = installed_size(*file);
  // Four bytes are the least that the signature type below needs.
  if (size < 4 || size > kMaxTmdSize) return kEsInvalid;
  tmd.bytes.assign(static_cast<std::size_t>(size), 0);
  if (!read_exactly(*file, 0, tmd.bytes)) return kEsInternal;
  const auto header = tmd_header_offset(load_be32(tmd.bytes.data()));
  if (!header) {
    tmd.header_offset = 0;
    return kEsInvalid;
  }
  tmd.header_offset = *header;
  // The fixed header must fit before the content count is read from it. The table is then measured
  // with that count: three contents behind a header at 320 need 320 + 164 + 108 = 592 bytes.
  if (size < u64{*header} + kTmdHeaderSize) return kEsInvalid;
  tmd.content_count = tmd.u16_at(kTmdContentCount);
  if (tmd.content_count > kMaxTmdContents ||
      size < u64{*header} + kTmdHeaderSize + u64{kTmdContentSize} * tmd.content_count)
    return kEsInvalid;
  // Catches a TMD lying in another title's folder.
  if (tmd.u64_at(kTmdTitleId) != title_id) return kEsInvalid;
  return 0;
}

}  // namespace sablon::nand
