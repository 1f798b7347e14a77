/*
 * Turns a program header into a checked list of its used sections, and answers from that list
 * which guest bytes and code pages the program fills. parse_dol tests each section as it reads it,
 * against the file, guest memory and the sections already accepted, then tests the BSS and the
 * entry point; the first failure ends it with a reason. The image keeps offsets and not bytes, so
 * loaded_bytes needs the file handed to it again.
 */
#include "machine/dol/dol.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"

namespace sablon::machine {
namespace {

// Three parallel tables of 18 big-endian words, one word per slot with text first. Each takes 18 *
// 4 = 0x48 bytes, so each begins where the last one ends and the BSS address follows at 0xD8.
constexpr u32 kOffsetsAt = 0x00;
constexpr u32 kAddressesAt = 0x48;
constexpr u32 kSizesAt = 0x90;
constexpr u32 kBssAddressAt = 0xD8;
constexpr u32 kBssSizeAt = 0xDC;
constexpr u32 kEntryAt = 0xE0;
constexpr u32 kMem1Cached = 0x80000000;
constexpr u32 kMem2Cached = 0x90000000;
constexpr u32 kPageSize = 0x1000;

// Programs load through the cached mirrors only, so that every range has one address.
bool in_guest_ram(u32 address, u32 size, const DolMemoryMap& map) {
  // The test against the base must come first, because the subtraction is unsigned: 0x7FFFFFFF -
  // 0x80000000 would become the offset 0xFFFFFFFF.
  const auto within = [&](u32 base, u32 length) {
    return address >= base && range_within(address - base, size, length);
  };
  return within(kMem1Cached, map.mem1_size) || within(kMem2Cached, map.mem2_size);
}

bool overlap(const DolSection& a, const DolSection& b) {
  // Both ranges are half-open, so sections that only touch do not overlap: 0x100 bytes at
  // 0x80004000 end where 0x80004100 begins. The ends are summed in 64 bits so they cannot wrap.
  return u64{a.address} < u64{b.address} + b.size && u64{b.address} < u64{a.address} + a.size;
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
    DolSection section;
    section.text = i < kDolTextSections;
    section.index = section.text ? i : i - kDolTextSections;
    section.file_offset = load_be32(&file[kOffsetsAt + 4 * i]);
    section.address = load_be32(&file[kAddressesAt + 4 * i]);
    section.size = load_be32(&file[kSizesAt + 4 * i]);
    // An unused slot is skipped before the checks, so whatever its offset and address hold cannot
    // refuse the program.
    if (section.size == 0) continue;
    const std::string name = dol_section_name(section);
    if (section.file_offset < kDolHeaderSize) {
      reason =
          fmt::format("places the bytes of section {} inside its header, at offset {:#x}", name, section.file_offset);
      return std::nullopt;
    }
    if (!range_within(section.file_offset, section.size, file.size())) {
      reason = fmt::format("is truncated: section {} needs bytes {:#x} to {:#x}, but the file has {} bytes", name,
                           section.file_offset, u64{section.file_offset} + section.size, file.size());
      return std::nullopt;
    }
    if (!in_guest_ram(section.address, section.size, map)) {
      reason = fmt::format("places section {} at {:#010x} ({} bytes), outside guest memory", name, section.address,
                           section.size);
      return std::nullopt;
    }
    // Comparing with the accepted sections is enough, since each pair meets once, when the later
    // one is read.
    for (const DolSection& earlier : image.sections) {
      if (!overlap(earlier, section)) continue;
      reason = fmt::format("has overlapping sections {} and {} (at {:#010x} and {:#010x})", dol_section_name(earlier),
                           name, earlier.address, section.address);
      return std::nullopt;
    }
    image.sections.push_back(section);
  }
  image.bss_address = load_be32(&file[kBssAddressAt]);
  image.bss_size = load_be32(&file[kBssSizeAt]);
  image.entry = load_be32(&file[kEntryAt]);
  if (image.bss_size != 0 && !in_guest_ram(image.bss_address, image.bss_size, map)) {
    reason =
        fmt::format("places its BSS at {:#010x} ({} bytes), outside guest memory", image.bss_address, image.bss_size);
    return std::nullopt;
  }
  // Once the entry is known not to lie below the section, comparing the distance with the size
  // avoids computing an end address.
  const bool entry_in_text = std::any_of(image.sections.begin(), image.sections.end(), [&](const DolSection& s) {
    return s.text && image.entry >= s.address && image.entry - s.address < s.size;
  });
  if (!entry_in_text || image.entry % 4 != 0) {
    reason = fmt::format("has its entry point {:#010x} outside its text sections", image.entry);
    return std::nullopt;
  }
  return image;
}

std::vector<u8> DolImage::loaded_bytes(std::span<const u8> file, u32 address, u32 size) const {
  std::vector<u8> bytes(size, 0);
  for (const DolSection& s : sections) {
    // The request is clipped to the section. For 0x20 bytes from 0x80003FF0 and a section of 0x100
    // bytes at 0x80004000, the overlap is 0x80004000 to 0x80004010, copied to index 0x10 of the
    // result. The file range is tested again because the caller may pass another file.
    const u64 from = std::max<u64>(address, s.address);
    const u64 to = std::min<u64>(u64{address} + size, u64{s.address} + s.size);
    if (from >= to || !range_within(s.file_offset, s.size, file.size())) continue;
    std::copy_n(file.begin() + s.file_offset + (from - s.address), to - from, bytes.begin() + (from - address));
  }
  return bytes;
}

std::vector<u32> DolImage::code_pages() const {
  std::vector<u32> pages;
  for (const DolSection& s : sections) {
    if (!s.text) continue;
    // Starts at the page holding the first byte: 0x200 bytes at 0x80004F00 give pages 0x80004000
    // and 0x80005000. The 64-bit counter cannot wrap at the top of the address space.
    for (u64 page = s.address & ~u64{kPageSize - 1}; page < u64{s.address} + s.size; page += kPageSize) {
      pages.push_back(static_cast<u32>(page));
    }
  }
  // Sections may share a page and need not come in address order. The sort must precede unique,
  // which drops only neighbouring duplicates.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

}  // namespace sablon::machine
