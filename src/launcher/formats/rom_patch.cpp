/*
 * Applies IPS, IPS32 and BPS patches to an image held in memory. The public functions pick an
 * engine and run it through guarded, which turns allocation failures into a refusal and empties
 * the output whenever the engine fails. The IPS engine copies the source and overwrites or extends
 * it record by record. The BPS engine builds the target from the start, and checks CRC-32s of the
 * patch and source before any work and of the target at the end.
 */
#include "launcher/formats/rom_patch.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/big_endian.hpp"
#include "base/little_endian.hpp"
#include "launcher/formats/checksums.hpp"

namespace {

constexpr u8 kIpsMagic[5] = {'P', 'A', 'T', 'C', 'H'};
constexpr u8 kIps32Magic[5] = {'I', 'P', 'S', '3', '2'};
constexpr u8 kBpsMagic[4] = {'B', 'P', 'S', '1'};
constexpr u8 kIpsEnd[3] = {'E', 'O', 'F'};
constexpr u8 kIps32End[4] = {'E', 'E', 'O', 'F'};
constexpr u64 kBpsFooter = 12;  // source, target and patch CRC-32s
// The largest image a patch may produce. An IPS32 record may ask for 4 GiB and a BPS header for 2^64
// bytes with a handful of patch bytes; no game image the launcher patches comes near this.
constexpr u64 kMaxPatchedImage = u64{1} << 30;

bool starts_with(std::span<const u8> bytes, const u8* magic, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// Grows `out` to at least `end` bytes, doubling its room, zero-filling the new bytes.
void extend(std::vector<u8>& out, u64 end) {
  if (end <= out.size()) return;
  // Doubling keeps a long series of small appends from copying the image each time: with room for
  // 4096 bytes, an end of 4097 reserves 8192.
  if (end > out.capacity()) out.reserve(std::max<u64>(end, out.capacity() * 2));
  out.resize(end, 0);
}

bool apply_ips(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  const bool wide = starts_with(patch, kIps32Magic, 5);
  if (patch.size() <= 4 || (!wide && !starts_with(patch, kIpsMagic, 5))) return false;
  const u64 offset_size = wide ? 4 : 3;
  if (patch.size() < 5 + offset_size) return false;
  out.assign(source.begin(), source.end());
  // Doubling from no room gains nothing, so an empty source starts with some.
  if (source.empty()) out.reserve(4096);
  sablon::BigEndianReader in(patch);
  in.skip(5);
  while (true) {
    if (in.remaining() < offset_size) return true;  // a patch may end without its terminator
    const auto head = in.rest();
    // The end mark stands where an offset would, so in a plain IPS patch a record at offset
    // 0x454F46 is read as the end. Bytes after the mark are not looked at.
    if (wide ? std::memcmp(head.data(), kIps32End, 4) == 0 : std::memcmp(head.data(), kIpsEnd, 3) == 0) return true;
    u64 offset;
    if (wide) {
      offset = in.u32();
    } else {
      const auto b = in.bytes(3);
      offset = (u64{b[0]} << 16) | (u64{b[1]} << 8) | b[2];
    }
    const u16 size = in.u16();
    if (!in.ok()) return false;
    // Size 0 marks a run: a 16-bit count and a fill byte follow. Offset 00 00 10, size 00 00,
    // count 00 05 and fill FF write five FF bytes at 16.
    if (size != 0) {
      const auto data = in.bytes(size);
      if (!in.ok()) return false;
      // The limit holds only for records that grow the image, so a larger source can still be
      // changed in place. The sum is taken in 64 bits and cannot wrap.
      if (offset + size > out.size() && offset + size > kMaxPatchedImage) return false;
      // This may move the buffer, so out.data() must be read after it.
      extend(out, offset + size);
      std::memcpy(out.data() + offset, data.data(), size);
    } else {
      const u16 run = in.u16();
      const u8 fill = in.u8();
      if (!in.ok()) return false;
      if (offset + run > out.size() && offset + run > kMaxPatchedImage) return false;
      extend(out, offset + run);
      std::memset(out.data() + offset, fill, run);
    }
  }
}

// A BPS number: seven bits a byte, low first, each continuation adding one.
bool read_number(std::span<const u8> patch, u64 end, u64& at, u64& value) {
  // Byte 0x80 ends a number. 00 81 gives 0 + 128 for the continuation + 1 * 128 = 256; the added
  // one leaves each value a single encoding. `end` is the footer's start, so a number never runs
  // into the checksums.
  value = 0;
  u64 shift = 1;
  for (int length = 0; length < 10; ++length) {
    if (at >= end) return false;
    const u8 byte = patch[at++];
    const u64 part = (byte & 0x7F) * shift;
    // Dividing back shows whether the product lost high bits.
    if ((byte & 0x7F) != 0 && part / shift != (byte & 0x7F)) return false;
    if (value + part < value) return false;
    value += part;
    if ((byte & 0x80) != 0) return true;
    // From 2^56 one more step reaches 2^63, the last that fits; another would shift the bit out.
    if (shift > (u64{1} << 56)) return false;
    shift <<= 7;
    if (value + shift < value) return false;
    value += shift;
  }
  return false;
}

// The low bit is the sign and the rest the distance: from base 100, 6 gives 103 and 7 gives 97.
// `base` is passed by value, so callers may give the same variable as `result`. Comparing with
// limit - magnitude avoids a sum that could wrap.
bool signed_offset(u64 base, u64 encoded, u64 limit, u64& result) {
  const u64 magnitude = encoded >> 1;
  if ((encoded & 1) != 0) {
    if (magnitude > base) return false;
    result = base - magnitude;
  } else {
    if (magnitude > limit || base > limit - magnitude) return false;
    result = base + magnitude;
  }
  return true;
}

bool apply_bps(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  // 19 bytes is the least possible: 4 of magic, three one-byte numbers and the 12-byte footer.
  // This also keeps the footer arithmetic from going below zero.
  if (patch.size() < 19 || !starts_with(patch, kBpsMagic, 4)) return false;
  const u64 footer = patch.size() - kBpsFooter;
  const u8* tail = patch.data() + footer;
  // The patch's own CRC is its last four bytes and covers all before them, the other two CRCs
  // included.
  if (trelkui_crc32_compute(patch.data(), patch.size() - 4) != sablon::load_le32(tail + 8)) return false;
  if (trelkui_crc32_compute(source.data(), source.size()) != sablon::load_le32(tail)) return false;
  u64 at = 4;
  u64 source_size, target_size, metadata_size;
  if (!read_number(patch, footer, at, source_size) || !read_number(patch, footer, at, target_size) ||
      !read_number(patch, footer, at, metadata_size)) {
    return false;
  }
  // read_number never moves `at` past the footer, so the subtraction cannot wrap.
  if (source_size != source.size() || metadata_size > footer - at || target_size > kMaxPatchedImage) return false;
  at += metadata_size;
  out.assign(target_size, 0);
  u64 written = 0;
  // Both copy positions carry over from one command to the next; the encoded offsets are relative
  // to where the last copy of that kind ended.
  u64 source_relative = 0;
  u64 target_relative = 0;
  while (at < footer) {
    u64 data;
    if (!read_number(patch, footer, at, data)) return false;
    const u64 action = data & 3;
    // The low two bits choose the action and the rest is the length less one: 13 is action 1 with
    // length 4.
    const u64 length = (data >> 2) + 1;
    // `written` never exceeds target_size, so this one test bounds the output of all four actions.
    if (length > target_size - written) return false;
    switch (action) {
      case 0:  // source read
        // A source read takes the bytes at the output's own position, not at source_relative.
        if (written + length > source.size()) return false;
        std::memcpy(out.data() + written, source.data() + written, length);
        break;
      case 1:  // target read
        if (length > footer - at) return false;
        std::memcpy(out.data() + written, patch.data() + at, length);
        at += length;
        break;
      case 2: {  // source copy
        u64 encoded;
        if (!read_number(patch, footer, at, encoded) ||
            !signed_offset(source_relative, encoded, source.size(), source_relative) ||
            length > source.size() - source_relative) {
          return false;
        }
        std::memcpy(out.data() + written, source.data() + source_relative, length);
        source_relative += length;
        break;
      }
      default: {  // target copy: byte by byte, so an overlapping run repeats its data
        u64 encoded;
        // Only the start must lie behind `written`; each byte read has then been produced by the
        // time it is needed. With written 4 and start 3, length 5 repeats byte 3 five times.
        // memcpy would not do for this.
        if (!read_number(patch, footer, at, encoded) ||
            !signed_offset(target_relative, encoded, written, target_relative) || target_relative >= written) {
          return false;
        }
        for (u64 i = 0; i < length; ++i) out[written + i] = out[target_relative + i];
        target_relative += length;
      }
    }
    written += length;
  }
  if (at != footer || written != target_size) return false;
  return trelkui_crc32_compute(out.data(), out.size()) == sablon::load_le32(tail + 4);
}

template <typename Apply>
bool guarded(Apply apply, std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  bool ok = false;
  try {
    ok = apply(source, patch, out);
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  // Swapping with an empty vector also gives back the memory, which clear() would keep.
  if (!ok) std::vector<u8>().swap(out);
  return ok;
}

}  // namespace

PatchFormat ips_detect_format(std::span<const u8> patch) {
  if (starts_with(patch, kIpsMagic, 5)) return PatchFormat::Ips;
  if (starts_with(patch, kIps32Magic, 5)) return PatchFormat::Ips32;
  if (starts_with(patch, kBpsMagic, 4)) return PatchFormat::Bps;
  return PatchFormat::Unknown;
}

bool ips_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  return guarded(apply_ips, source, patch, out);
}

bool bps_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  return guarded(apply_bps, source, patch, out);
}

bool rom_patch_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out) {
  return ips_detect_format(patch) == PatchFormat::Bps ? bps_apply(source, patch, out) : ips_apply(source, patch, out);
}
