/*
 * Converts between the bytes of a mapping file and a MappingRecord, entirely in memory.
 * read_record and write_record go through the same fields in the same order and must change
 * together, and record_offset places the record for both directions. Reading reports problems
 * through the status, while writing patches a copy of the old bytes so that other ports' records
 * survive.
 */
#include "renderer/orlith/input/mapping_file.hpp"

#include <fmt/format.h>

#include <cstring>

#include "renderer/orlith/input/little_endian_bytes.hpp"

namespace orlith::input {
namespace {

// Port 2 of an adapter starts at 32 + 266 × 2 = 564. A negative port wraps to a huge value, so
// callers must check the range before they use the result.
std::size_t record_offset(bool adapter, int port) {
  return kMappingHeaderSize + (adapter ? kMappingRecordSize * static_cast<std::size_t>(port) : 0);
}

MappingRecord read_record(LittleEndianReader& in) {
  MappingRecord r;
  r.deadZones.emulateTriggers = in.u8() != 0;
  r.deadZones.useDeadzones = in.u8() != 0;
  r.deadZones.stickDeadZone = in.u16();
  r.deadZones.substickDeadZone = in.u16();
  r.deadZones.leftTriggerActivationZone = in.u16();
  r.deadZones.rightTriggerActivationZone = in.u16();
  // The entries of a braced list are evaluated from left to right, so these reads follow the
  // file's field order. When the bytes run out the fields become zero, and the caller has to ask
  // the reader whether it failed.
  for (PADButtonMapping& b : r.buttons) b = {in.s32(), in.u16(), in.u16()};
  for (PADAxisMapping& a : r.axes) {
    a.nativeAxis = in.s32();
    a.sign = in.s32();
    a.nativeButton = in.s32();
    a.padAxis = in.u16();
    a.padding = in.u16();
  }
  return r;
}

void write_record(LittleEndianWriter& out, const MappingRecord& r) {
  out.u8(r.deadZones.emulateTriggers ? 1 : 0);
  out.u8(r.deadZones.useDeadzones ? 1 : 0);
  out.u16(r.deadZones.stickDeadZone);
  out.u16(r.deadZones.substickDeadZone);
  out.u16(r.deadZones.leftTriggerActivationZone);
  out.u16(r.deadZones.rightTriggerActivationZone);
  for (const PADButtonMapping& b : r.buttons) {
    out.s32(b.nativeButton);
    out.u16(b.padButton);
    out.u16(b.padding);
  }
  for (const PADAxisMapping& a : r.axes) {
    out.s32(a.nativeAxis);
    out.s32(a.sign);
    out.s32(a.nativeButton);
    out.u16(a.padAxis);
    out.u16(a.padding);
  }
}

}  // namespace

// Records are equal when they would be stored as the same bytes, so the padding fields count too.
bool MappingRecord::operator==(const MappingRecord& other) const {
  LittleEndianWriter a;
  LittleEndianWriter b;
  write_record(a, *this);
  write_record(b, other);
  return a.bytes() == b.bytes();
}

std::string mapping_file_name(const char* name, std::uint16_t vendor, std::uint16_t product) {
  std::string safe = name != nullptr && *name != '\0' ? name : "unknown";
  for (char& c : safe) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  // The ids are padded to four uppercase hex digits: 0x57e becomes 057E.
  return fmt::format("{}_{:04X}_{:04X}.controller", safe, vendor, product);
}

MappingFileContents read_mapping_file(std::span<const std::uint8_t> bytes, int port) {
  MappingFileContents out;
  LittleEndianReader header(bytes);
  const std::uint32_t magic = header.u32();
  out.version = header.u32();
  out.adapter = header.u8() != 0;
  // The size tests keep a truncated file from being misreported: with six bytes and the right
  // magic the version reads as zero, yet the result is Short, not BadVersion.
  if (bytes.size() >= 4 && magic != kMappingMagic) {
    out.status = MappingFileStatus::BadMagic;
  } else if (bytes.size() >= 8 && (out.version < kMappingOldestVersion || out.version > kMappingVersion)) {
    out.status = MappingFileStatus::BadVersion;
  } else if (!header.ok()) {
    out.status = MappingFileStatus::Short;
  }
  if (out.status != MappingFileStatus::Ok) return out;
  const std::size_t offset = record_offset(out.adapter, out.adapter ? port : 0);
  // This must come before subspan, which requires an offset within the span.
  if ((out.adapter && (port < 0 || port >= kAdapterPorts)) || offset > bytes.size()) {
    out.status = MappingFileStatus::Short;
    return out;
  }
  LittleEndianReader in(bytes.subspan(offset));
  out.record = read_record(in);
  if (!in.ok()) {
    out.status = MappingFileStatus::Short;
    return out;
  }
  if (!out.adapter) {
    // The trailing settings are optional in practice: whatever is present is taken.
    const std::uint16_t low = in.u16();
    const std::uint16_t high = in.u16();
    // The intensities are taken as a pair; if only the first is present, the second read fails and
    // both stay empty.
    if (in.ok()) {
      out.lowIntensity = low;
      out.highIntensity = high;
      if (out.version >= 4) {
        const std::uint8_t force = in.u8();
        if (in.ok()) out.forceDeviceRumble = force != 0;
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> write_mapping_file(std::span<const std::uint8_t> existing, bool adapter, int port,
                                             const MappingRecord& record, const RumbleSettings& rumble) {
  std::vector<std::uint8_t> file(existing.begin(), existing.end());
  if (adapter && (port < 0 || port >= kAdapterPorts)) return file;  // no place of its own in the shared file
  LittleEndianWriter header;
  header.u32(kMappingMagic);
  header.u32(kMappingVersion);
  header.u8(adapter ? 1 : 0);
  LittleEndianWriter body;
  write_record(body, record);
  if (!adapter) {
    body.u16(rumble.lowIntensity);
    body.u16(rumble.highIntensity);
    body.u8(rumble.forceDeviceRumble ? 1 : 0);
  }
  const std::size_t offset = record_offset(adapter, adapter ? port : 0);
  // The file only grows. Saving port 2 into an empty file makes it 564 + 266 = 830 bytes, with
  // zeros in the places of ports 0 and 1.
  if (file.size() < offset + body.bytes().size()) file.resize(offset + body.bytes().size(), 0);
  // Just the nine bytes of magic, version and adapter flag are replaced; the rest of the 32-byte
  // header stays as it was, or zero in a new file.
  std::memcpy(file.data(), header.bytes().data(), header.bytes().size());
  std::memcpy(file.data() + offset, body.bytes().data(), body.bytes().size());
  return file;
}

}  // namespace orlith::input
