// The DOL program format: a 256-byte header naming up to seven text and eleven data sections (file offset,
// load address, size), one zero-filled BSS range and the entry point. Parsing checks everything a loader
// or the page generator relies on, so that a truncated, overlapping or misplaced program is refused with
// one sentence before any guest byte is written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::machine {

inline constexpr u32 kDolHeaderSize = 0x100;
inline constexpr u32 kDolTextSections = 7;
inline constexpr u32 kDolDataSections = 11;
inline constexpr u32 kDolSections = kDolTextSections + kDolDataSections;

struct DolSection {
  u32 file_offset = 0;
  u32 address = 0;
  u32 size = 0;
  bool text = false;
  u32 index = 0;  // within its kind
};

// The RAM a program may load into: cached MEM1 from 0x80000000 and cached MEM2 from 0x90000000, of these
// sizes.
struct DolMemoryMap {
  u32 mem1_size;
  u32 mem2_size;
};
inline constexpr DolMemoryMap kWiiDolMemory{24u << 20, 64u << 20};

struct DolImage {
  std::vector<DolSection> sections;  // the non-empty ones, in header order (text first)
  u32 bss_address = 0;
  u32 bss_size = 0;
  u32 entry = 0;

  // The guest bytes of [address, address + size) as the program in `file` loads them (zero where no
  // section lies; the BSS is zero).
  std::vector<u8> loaded_bytes(std::span<const u8> file, u32 address, u32 size) const;
  // The 4 KiB pages that text sections touch, ascending.
  std::vector<u32> code_pages() const;
};

// The header of `file`, checked: the file holds the header and, past it, every section's bytes; each
// section and the BSS lie wholly in one cached RAM block; no two sections overlap; and the entry point is
// a word inside a text section. The BSS may cover data sections, as linkers make it. On failure nothing is
// returned and `reason` says what is wrong, as a clause that follows the file's name.
std::optional<DolImage> parse_dol(std::span<const u8> file, const DolMemoryMap& map, std::string& reason);

// "text2" or "data0".
std::string dol_section_name(const DolSection& section);

}  // namespace sablon::machine
