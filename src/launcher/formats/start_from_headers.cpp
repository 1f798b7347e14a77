/*
 * Reads the fixed headers of saved states, previews and replays, and walks a replay's tagged
 * chunks. For a replay, the caller first gets the chunk area's length from replay_chunk_area, then
 * gives parse_replay the header and that whole area. Structural errors and unknown tags in the two
 * closed ranges refuse the replay, while a bad title or preview is merely left out. No pixels or
 * input records are read.
 */
#include "launcher/formats/start_from_headers.hpp"

#include <cstring>

#include "base/little_endian.hpp"

namespace {

constexpr u32 kStateMagic = 0x50535842;
constexpr u32 kPreviewMagic = 0x48545350;  // "PSTH"
constexpr u8 kReplayMagic[8] = {'P', 'S', 'X', 'R', 'T', 'I', '3', 0};
constexpr u32 kReplayVersion = 3;
constexpr u32 kRecordSize = 12;
constexpr u32 kMaxRecords = 1000000;
constexpr u32 kMaxChunkArea = 16777216;
constexpr u32 kMaxPreview = 512;
constexpr u32 kMaxReplayPreview = 256;

enum : u32 {
  kStartFromState = 0x301,
  kStartFromPowerOn = 0x306,
  kReplayPreview = 0x80000304,
  kReplayTitle = 0x80000305,
  kReplayBuildNotes = 0x80000308,
};

bool known_core_tag(u32 tag) { return tag == 0x302 || tag == 0x303 || tag == 0x307; }
bool known_extension_tag(u32 tag) {
  return (tag >= 0x80000101 && tag <= 0x80000105) || tag == 0x80000110 || tag == 0x80000111;
}

// The length is in bytes. Those from 0x80 up pass, so titles beyond ASCII are kept.
bool printable_title(const u8* text, u32 length) {
  if (length < 1 || length > 96) return false;
  for (u32 i = 0; i < length; ++i) {
    if (text[i] < 0x20 || text[i] == 0x7F) return false;
  }
  return true;
}

// "codegen=<hex>" at the start of a line within the notes' first 1,024 bytes.
bool notes_hash(const u8* text, u32 length, u32* out) {
  const u32 limit = length < 1024 ? length : 1024;
  static constexpr char kKey[] = "codegen=";
  for (u32 line = 0; line < limit;) {
    if (limit - line >= 8 && std::memcmp(text + line, kKey, 8) == 0) {
      u64 value = 0;
      u32 digits = 0;
      for (u32 i = line + 8; i < limit; ++i) {
        const u8 c = text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) break;
        // Only the last eight digits count: 123456789 gives 0x23456789.
        value = (value << 4 | static_cast<u64>(d)) & 0xFFFFFFFFu;
        ++digits;
      }
      // A key with no hex digit after it is passed over, and later lines are still searched.
      if (digits > 0) {
        *out = static_cast<u32>(value);
        return true;
      }
    }
    while (line < limit && text[line] != '\n') ++line;
    ++line;
  }
  return false;
}

}  // namespace

std::optional<u32> parse_state_header(std::span<const u8> head) {
  if (head.size() < kStateHeaderSize || sablon::load_le32(head.data()) != kStateMagic) return std::nullopt;
  return sablon::load_le32(head.data() + 16);
}

std::optional<PreviewHeader> parse_preview_header(std::span<const u8> head, u64 file_size) {
  if (head.size() < kPreviewHeaderSize || sablon::load_le32(head.data()) != kPreviewMagic) return std::nullopt;
  const u32 width = sablon::load_le32(head.data() + 4);
  const u32 height = sablon::load_le32(head.data() + 8);
  if (width < 1 || width > kMaxPreview || height < 1 || height > kMaxPreview) return std::nullopt;
  // The file may be longer than needed but not shorter: 2 by 2 pixels need 12 + 16 = 28 bytes.
  if (file_size == 0 || file_size < kPreviewHeaderSize + u64{width} * height * 4) return std::nullopt;
  return PreviewHeader{width, height};
}

std::optional<u32> replay_chunk_area(std::span<const u8> header, u64 file_size) {
  if (header.size() < kReplayHeaderSize || std::memcmp(header.data(), kReplayMagic, 8) != 0) return std::nullopt;
  const u8* p = header.data();
  const u32 records = sablon::load_le32(p + 16);
  const u32 area = sablon::load_le32(p + 24);
  if (sablon::load_le32(p + 8) != kReplayVersion || sablon::load_le32(p + 12) != kRecordSize || records < 1 ||
      records > kMaxRecords || sablon::load_le32(p + 20) != 0 || area == 0 || area % 4 != 0 || area > kMaxChunkArea) {
    return std::nullopt;
  }
  // Here the size must match exactly: an area of 16 and 100 records make 28 + 16 + 1200 = 1244
  // bytes.
  if (file_size != kReplayHeaderSize + u64{area} + u64{kRecordSize} * records) return std::nullopt;
  return area;
}

std::optional<ReplayInfo> parse_replay(std::span<const u8> head, u64 file_size) {
  const auto area = replay_chunk_area(head, file_size);
  if (!area || head.size() < kReplayHeaderSize + *area) return std::nullopt;
  ReplayInfo info;
  info.frame_count = sablon::load_le32(head.data() + 16);
  int starts = 0;
  const u64 end = kReplayHeaderSize + *area;
  u64 at = kReplayHeaderSize;
  while (at < end) {
    if (end - at < 8) return std::nullopt;
    const u32 tag = sablon::load_le32(head.data() + at);
    const u32 length = sablon::load_le32(head.data() + at + 4);
    // Chunk data is padded to a multiple of four, so 5 bytes take 8. In 64 bits a length near 2^32
    // cannot wrap to a small one.
    const u64 padded = (u64{length} + 3) & ~u64{3};
    const u64 room = end - at - 8;
    // Checked before any chunk data is read, so the branches below may rely on `length` bytes at
    // `data`.
    if (length > room || padded > room) return std::nullopt;
    const u8* data = head.data() + at + 8;
    // Both kinds count towards the same total, since a replay must have exactly one start.
    if (tag == kStartFromState || tag == kStartFromPowerOn) {
      ++starts;
      info.from_power_on = tag == kStartFromPowerOn;
    } else if (tag < 0x80000000u) {
      // Tags below 0x80000000 and from 0x80000100 to 0x800001FF must be known. Other high tags
      // without a branch here are skipped.
      if (!known_core_tag(tag)) return std::nullopt;
    } else if (tag >= 0x80000100u && tag <= 0x800001FFu) {
      if (!known_extension_tag(tag)) return std::nullopt;
    } else if (tag == kReplayPreview) {
      if (length >= 4) {
        const u16 width = sablon::load_le16(data);
        const u16 height = sablon::load_le16(data + 2);
        // The length must fit the pixels exactly: 2 by 2 needs 4 + 16 = 20 bytes.
        if (width >= 1 && width <= kMaxReplayPreview && height >= 1 && height <= kMaxReplayPreview &&
            length == u32{width} * height * 4 + 4) {
          // 8 bytes of chunk header and 4 of dimensions precede the pixels. `head` begins at the
          // file's start, so this is a file offset.
          info.image_offset = static_cast<u32>(at + 12);
          info.image_width = width;
          info.image_height = height;
        }
      }
    } else if (tag == kReplayTitle) {
      if (printable_title(data, length)) info.title.assign(reinterpret_cast<const char*>(data), length);
    } else if (tag == kReplayBuildNotes) {
      // notes_hash must stand first so that it runs for every notes chunk: a later hash replaces
      // an earlier one, and notes without one leave it in place.
      info.has_code_hash = notes_hash(data, length, &info.code_hash) || info.has_code_hash;
    }
    at += 8 + padded;
  }
  if (starts != 1) return std::nullopt;
  return info;
}
