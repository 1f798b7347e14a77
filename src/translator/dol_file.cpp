/*
 * Turns the bytes of a DOL program into a checked image and answers questions about its contents
 * once loaded. read_dol stops at the first failed check, sets the error text and returns no image.
 * The image it does return holds its own copy of the file and only non-empty sections that lie
 * within the file and guest RAM without overlapping. loaded_bytes and code_pages rely on this and
 * do no bounds checks of their own.
 */
#include "translator/dol_file.hpp"

#include <algorithm>

#include "base/big_endian.hpp"
#include "base/checked_range.hpp"
#include "runtime/cpu_state.hpp"

namespace sablon::translator {
namespace {

// Offsets, addresses and sizes are three parallel tables of big-endian words, text slots first,
// then data. Each table spans 0x48 bytes, room for 18 entries.
constexpr u32 kOffsetsAt = 0x00;
constexpr u32 kAddressesAt = 0x48;
constexpr u32 kSizesAt = 0x90;
constexpr u32 kBssAddressAt = 0xD8;
constexpr u32 kBssSizeAt = 0xDC;
constexpr u32 kEntryAt = 0xE0;

// The loop runs at least once, so zero gives "0x0" rather than a bare prefix.
std::string hex(u64 value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + out;
}

std::string name_of(const DolSection& s) {
  return (s.text ? "text section " : "data section ") + std::to_string(s.index);
}

// Programs load into cached MEM1 or MEM2.
bool in_guest_ram(u32 address, u32 size) {
  const auto within = [&](u32 base, u32 length) {
    // The comparison must come first, or an address below the base would wrap to a large offset.
    return address >= base && range_within(address - base, size, length);
  };
  return within(0x80000000, kGcnMem1Size) || within(0x90000000, kGcnMem2Size);
}

}  // namespace

std::optional<DolImage> read_dol(std::span<const u8> file, std::string& error) {
  // Every fixed header read below depends on this length.
  if (file.size() < kDolHeaderSize) {
    error = "The file is too short to be a DOL program (" + std::to_string(file.size()) +
            " bytes, the header alone is 256).";
    return std::nullopt;
  }
  DolImage image;
  for (u32 k = 0; k < kDolTextSections + kDolDataSections; ++k) {
    const u32 offset = load_be32(file.data() + kOffsetsAt + 4 * k);
    const u32 address = load_be32(file.data() + kAddressesAt + 4 * k);
    const u32 size = load_be32(file.data() + kSizesAt + 4 * k);
    // An unused slot is dropped before the checks, so its offset and address may hold anything.
    if (size == 0) continue;
    const bool text = k < kDolTextSections;
    const DolSection section{text, text ? k : k - kDolTextSections, offset, address, size};
    // A section may not start inside the header, even if it fits in the file.
    if (offset < kDolHeaderSize || !range_within(offset, size, file.size())) {
      error = "The DOL's " + name_of(section) + " (" + hex(size) + " bytes at file offset " + hex(offset) +
              ") lies outside the file, which is " + hex(file.size()) + " bytes long.";
      return std::nullopt;
    }
    if (!in_guest_ram(address, size)) {
      error = "The DOL's " + name_of(section) + " loads at " + hex(address) + " with " + hex(size) +
              " bytes, outside guest RAM (0x80000000-0x817fffff, 0x90000000-0x93ffffff).";
      return std::nullopt;
    }
    image.sections.push_back(section);
  }
  for (std::size_t a = 0; a < image.sections.size(); ++a) {
    for (std::size_t b = a + 1; b < image.sections.size(); ++b) {
      const DolSection& x = image.sections[a];
      const DolSection& y = image.sections[b];
      // The ranges are half-open, so a section ending at 0x80003100 may be followed by one
      // starting there. The sums are 64-bit so that they cannot wrap.
      if (u64{x.address} < u64{y.address} + y.size && u64{y.address} < u64{x.address} + x.size) {
        error = "The DOL's " + name_of(x) + " and " + name_of(y) + " overlap in memory at " +
                hex(std::max(x.address, y.address)) + ".";
        return std::nullopt;
      }
    }
  }
  image.bss_address = load_be32(file.data() + kBssAddressAt);
  image.bss_size = load_be32(file.data() + kBssSizeAt);
  // The BSS is tested against RAM only, not against the sections, and its address goes unchecked
  // when its size is zero.
  if (image.bss_size != 0 && !in_guest_ram(image.bss_address, image.bss_size)) {
    error = "The DOL's BSS range (" + hex(image.bss_size) + " bytes at " + hex(image.bss_address) +
            ") lies outside guest RAM.";
    return std::nullopt;
  }
  image.entry = load_be32(file.data() + kEntryAt);
  const bool entry_in_text = std::any_of(image.sections.begin(), image.sections.end(), [&](const DolSection& s) {
    // Testing the lower bound first keeps the subtraction from wrapping.
    return s.text && image.entry >= s.address && image.entry - s.address < s.size;
  });
  if (!entry_in_text) {
    error = "The DOL's entry point " + hex(image.entry) + " is not in any of its text sections.";
    return std::nullopt;
  }
  image.file.assign(file.begin(), file.end());
  return image;
}

// Bytes that no section covers, BSS included, stay zero. For 0x20 bytes at 0x80003000 and a
// section at 0x80003010, the overlap is 0x80003010 to 0x80003020, so the section's first 16 bytes
// land at index 0x10. Without an overlap, from is not below to and the loop does not run.
std::vector<u8> DolImage::loaded_bytes(u32 address, u32 size) const {
  std::vector<u8> bytes(size, 0);
  for (const DolSection& s : sections) {
    const u64 from = std::max<u64>(address, s.address);
    const u64 to = std::min<u64>(u64{address} + size, u64{s.address} + s.size);
    for (u64 a = from; a < to; ++a) bytes[a - address] = file[s.offset + (a - s.address)];
  }
  return bytes;
}

std::vector<u32> DolImage::code_pages() const {
  std::vector<u32> pages;
  for (const DolSection& s : sections) {
    if (!s.text) continue;
    // Rounding the start down includes a page the section only partly fills. The 64-bit counter
    // cannot wrap at the top of the address space.
    for (u64 page = s.address & ~u64{kGcnPageSize - 1}; page < u64{s.address} + s.size; page += kGcnPageSize) {
      pages.push_back(static_cast<u32>(page));
    }
  }
  // Two text sections can share a page, and unique drops only neighbouring duplicates, so the sort
  // must come first.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

}  // namespace sablon::translator
