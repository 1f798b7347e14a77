// The DOL program format: a 256-byte header naming up to seven text and eleven data sections (file offset,
// load address, size), one zero-filled BSS range and the entry point. Parsing checks everything a loader
// relies on, so that a truncated, overlapping or misplaced program is refused with one sentence before any
// guest byte is written.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"

namespace sablon::machine {

inline constexpr u32 kDolHeaderSize = 0x100;
inline constexpr u32 kDolTextSections = 7;
inline constexpr u32 kDolDataSections = 11;
inline constexpr u32 kDolSections = kDolTextSections + kDolDataSections;

struct DolSection {
  u32 file_offset = 0;
  u32 address = 0;
  u32 size = 0;  // 0: the slot is unused
  bool text = false;
  u32 index = 0;  // within its kind
};

struct DolImage {
  std::array<DolSection, kDolSections> sections{};
  u32 bss_address = 0;
  u32 bss_size = 0;
  u32 entry = 0;
};

// The physical RAM ranges a program may load into: MEM1 from 0 and MEM2 from 0x10000000, of these sizes.
struct DolMemoryMap {
  u32 mem1_size;
  u32 mem2_size;
};

// The header of `file`, checked: the file holds the header and every section's bytes, each section and the
// BSS lie wholly in one RAM block (through any of its mirrors), no two sections overlap and the entry point
// is a word inside a text section. The BSS may cover data sections, as linkers make it. On failure nothing
// is returned and `reason` says what is wrong, as a clause that follows the file's name.
std::optional<DolImage> parse_dol(std::span<const u8> file, const DolMemoryMap& map, std::string& reason);

// "text2" or "data0".
std::string dol_section_name(const DolSection& section);

}  // namespace sablon::machine
