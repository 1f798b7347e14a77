/*
 * Turns the header of a DOL program into a section table and accepts it only if it can be loaded
 * as described. The header is decoded in full first; then each used section is checked against the
 * file, guest memory and the sections before it, followed by the BSS and the entry point. The
 * first failed check fills in the reason and ends the parse with no image.
 */
#include "machine/dol.hpp"

#include <fmt/format.h>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"

namespace sablon::machine {
namespace {

// Offsets, addresses and sizes are three parallel tables of big-endian words, 0x48 bytes or 18
// words each; the same index in each describes one section.
constexpr u32 kOffsetsAt = 0x00;
constexpr u32 kAddressesAt = 0x48;
constexpr u32 kSizesAt = 0x90;
constexpr u32 kBssAddressAt = 0xD8;
constexpr u32 kBssSizeAt = 0xDC;
constexpr u32 kEntryAt = 0xE0;
constexpr u32 kMem2Physical = 0x10000000;

// Half-open: the end is the first byte after the range. It is 64 bits wide so that start plus size
// can't wrap.
struct PhysicalRange {
  u64 start;
  u64 end;
};

// The physical range of [address, address + size) when it lies in one RAM block; the top three address
// bits select the mirror (0x0/0x8/0xC for MEM1, 0x1/0x9/0xD for MEM2).
std::optional<PhysicalRange> physical_range(u32 address, u32 size, const DolMemoryMap& map) {
  // The segment must be checked before the mask removes it, or 0xA0003100 would pass as physical
  // 0x3100. For 0x90001000 the segment is 9, so the block is MEM2, and the offset tested against
  // its size is 0x10001000 - 0x10000000 = 0x1000.
  const u32 segment = address >> 28;
  if (segment != 0x0 && segment != 0x1 && segment != 0x8 && segment != 0x9 && segment != 0xC && segment != 0xD) {
    return std::nullopt;
  }
  const u32 physical = address & 0x1FFFFFFF;
  const bool mem2 = (segment & 1) != 0;
  const u64 base = mem2 ? kMem2Physical : 0;
  const u64 limit = mem2 ? map.mem2_size : map.mem1_size;
  if (physical < base || !range_within(physical - base, size, limit)) return std::nullopt;
  return PhysicalRange{physical, u64{physical} + size};
}

}  // namespace

std::string dol_section_name(const DolSection& section) {
  return fmt::format("{}{}", section.text ? "text" : "data", section.index);
}

std::optional<DolImage> parse_dol(std::span<const u8> file, const DolMemoryMap& map, std::string& reason) {
  if (file.size() < kDolHeaderSize) {
    reason =
        fmt::format("is truncated: {} bytes, shorter than the {}-byte program header", file.size(), kDolHeaderSize);
    return std::nullopt;
  }
  DolImage image;
  for (u32 i = 0; i < kDolSections; ++i) {
    DolSection& section = image.sections[i];
    section.text = i < kDolTextSections;
    // Numbering starts again at 0 for the data sections, which follow the text sections in the
    // tables.
    section.index = section.text ? i : i - kDolTextSections;
    section.file_offset = load_be32(&file[kOffsetsAt + 4 * i]);
    section.address = load_be32(&file[kAddressesAt + 4 * i]);
    section.size = load_be32(&file[kSizesAt + 4 * i]);
  }
  image.bss_address = load_be32(&file[kBssAddressAt]);
  image.bss_size = load_be32(&file[kBssSizeAt]);
  image.entry = load_be32(&file[kEntryAt]);

  std::array<std::optional<PhysicalRange>, kDolSections> ranges{};
  for (u32 i = 0; i < kDolSections; ++i) {
    const DolSection& section = image.sections[i];
    // An unused section keeps an empty range, so its offset and address are never checked and the
    // overlap test below skips it.
    if (section.size == 0) continue;
    const std::string name = dol_section_name(section);
    if (!range_within(section.file_offset, section.size, file.size())) {
      reason = fmt::format("is truncated: section {} needs bytes {:#x} to {:#x}, but the file has {} bytes", name,
                           section.file_offset, u64{section.file_offset} + section.size, file.size());
      return std::nullopt;
    }
    ranges[i] = physical_range(section.address, section.size, map);
    if (!ranges[i]) {
      reason = fmt::format("places section {} at {:#010x} ({} bytes), outside guest memory", name, section.address,
                           section.size);
      return std::nullopt;
    }
    // The comparison uses physical ranges, so sections at 0x80003100 and 0xC0003100 collide
    // although their addresses differ. Ranges that merely touch, one ending at 0x4100 and the next
    // starting there, are accepted.
    for (u32 j = 0; j < i; ++j) {
      if (!ranges[j] || ranges[j]->end <= ranges[i]->start || ranges[i]->end <= ranges[j]->start) continue;
      reason = fmt::format("has overlapping sections {} and {} (at {:#010x} and {:#010x})",
                           dol_section_name(image.sections[j]), name, image.sections[j].address, section.address);
      return std::nullopt;
    }
  }
  // The BSS only has to lie in guest memory; it isn't compared with the sections, so it may span
  // them.
  if (image.bss_size != 0 && !physical_range(image.bss_address, image.bss_size, map)) {
    reason =
        fmt::format("places its BSS at {:#010x} ({} bytes), outside guest memory", image.bss_address, image.bss_size);
    return std::nullopt;
  }
  bool entry_in_text = false;
  for (u32 i = 0; i < kDolTextSections; ++i) {
    const DolSection& section = image.sections[i];
    // Subtracting after the lower bound test avoids computing address plus size, which could wrap
    // in 32 bits. Addresses are compared as written, so the entry must use the same mirror as its
    // section.
    if (section.size != 0 && image.entry >= section.address && image.entry - section.address < section.size) {
      entry_in_text = true;
    }
  }
  // PowerPC instructions are 4 bytes long and aligned, so an entry such as 0x80003102 is refused
  // even inside a text section.
  if (!entry_in_text || image.entry % 4 != 0) {
    reason = fmt::format("has its entry point {:#010x} outside its text sections", image.entry);
    return std::nullopt;
  }
  return image;
}

}  // namespace sablon::machine
