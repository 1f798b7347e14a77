// A small patch writer for tests, written from the published formats and apart from the engines: IPS
// and IPS32 records and runs, and BPS with its four actions and zlib's CRC-32s.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::testing {

// Empty `data` selects the run form, the only one that uses `run_length` and `fill`; otherwise
// both are ignored.
struct IpsRecord {
  u64 offset;
  std::vector<u8> data;  // empty: a run
  u16 run_length = 0;
  u8 fill = 0;
};

// Records go out in the order given, with no sorting or overlap check. Offsets keep their low 24
// bits, or 32 when `wide`. With `terminated` false the patch stops after its last record.
inline std::vector<u8> ips_encode(const std::vector<IpsRecord>& records, bool wide, bool terminated = true) {
  std::vector<u8> out;
  const std::string magic = wide ? "IPS32" : "PATCH";
  out.insert(out.end(), magic.begin(), magic.end());
  for (const IpsRecord& r : records) {
    for (int shift = wide ? 24 : 16; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(r.offset >> shift));
    // The size field has 16 bits, so a record carries at most 65535 data bytes; zero here
    // announces a run.
    const u16 size = static_cast<u16>(r.data.size());
    out.push_back(static_cast<u8>(size >> 8));
    out.push_back(static_cast<u8>(size));
    if (size != 0) {
      out.insert(out.end(), r.data.begin(), r.data.end());
    } else {
      out.push_back(static_cast<u8>(r.run_length >> 8));
      out.push_back(static_cast<u8>(r.run_length));
      out.push_back(r.fill);
    }
  }
  if (terminated) {
    const std::string end = wide ? "EEOF" : "EOF";
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

// The enumerator values are written into the patch as the low two bits of each action.
struct BpsAction {
  enum Kind { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 } kind;
  u64 length;
  s64 relative = 0;           // copies: the move of their cursor before copying
  std::vector<u8> data = {};  // target reads
};

// Seven bits a byte, lowest first; the high bit marks the last byte. The decrement gives each
// value a single spelling: 127 is FF, 128 is 00 80.
inline void bps_number(std::vector<u8>& out, u64 value) {
  while (true) {
    const u8 low = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      out.push_back(0x80 | low);
      return;
    }
    out.push_back(low);
    --value;
  }
}

inline void put_le32(std::vector<u8>& out, u32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

inline u32 zlib_crc(const std::vector<u8>& bytes) {
  return static_cast<u32>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The actions are not checked against `source` or `target`, so a test can write a patch that
// disagrees with them.
inline std::vector<u8> bps_encode(const std::vector<u8>& source, const std::vector<u8>& target,
                                  const std::vector<BpsAction>& actions, const std::string& metadata = "") {
  std::vector<u8> out = {'B', 'P', 'S', '1'};
  bps_number(out, source.size());
  bps_number(out, target.size());
  bps_number(out, metadata.size());
  out.insert(out.end(), metadata.begin(), metadata.end());
  for (const BpsAction& a : actions) {
    // `length` must be at least 1, as one less is stored: a TargetRead of 5 gives (4 << 2) | 1 =
    // 17.
    bps_number(out, ((a.length - 1) << 2) | a.kind);
    if (a.kind == BpsAction::TargetRead) out.insert(out.end(), a.data.begin(), a.data.end());
    if (a.kind == BpsAction::SourceCopy || a.kind == BpsAction::TargetCopy) {
      // The sign goes in the lowest bit: 3 becomes 6, -3 becomes 7.
      const u64 magnitude = static_cast<u64>(a.relative < 0 ? -a.relative : a.relative);
      bps_number(out, (magnitude << 1) | (a.relative < 0 ? 1 : 0));
    }
  }
  put_le32(out, zlib_crc(source));
  put_le32(out, zlib_crc(target));
  // Must come last: this checksum covers all bytes before it, the other two checksums included.
  put_le32(out, zlib_crc(out));
  return out;
}

}  // namespace sablon::testing
