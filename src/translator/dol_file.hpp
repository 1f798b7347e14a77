// The DOL program file: a 256-byte big-endian header naming up to 7 text and 11 data sections (file
// offset, load address, size), the BSS range and the entry point, followed by the section bytes. The
// reader refuses, with one sentence, a file that is truncated, whose sections overlap or reach outside
// guest RAM, or whose entry point is not in a text section.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.hpp"

namespace sablon::translator {

inline constexpr u32 kDolTextSections = 7;
inline constexpr u32 kDolDataSections = 11;
inline constexpr u32 kDolHeaderSize = 0x100;

struct DolSection {
  bool text;
  u32 index;    // within its kind
  u32 offset;   // in the file
  u32 address;  // where it loads
  u32 size;
};

struct DolImage {
  std::vector<DolSection> sections;  // the non-empty ones, text first
  u32 bss_address = 0;
  u32 bss_size = 0;
  u32 entry = 0;
  std::vector<u8> file;

  // The guest bytes of [address, address + size) as the program loads them (zero where no section lies).
  std::vector<u8> loaded_bytes(u32 address, u32 size) const;
  // The 4 KiB pages that text sections touch, ascending.
  std::vector<u32> code_pages() const;
};

// Parses a DOL; on refusal returns nothing and sets `error` to one sentence.
std::optional<DolImage> read_dol(std::span<const u8> file, std::string& error);

}  // namespace sablon::translator
