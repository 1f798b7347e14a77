// Writes a WAD of a title from its plain contents, as the demo's package is made: the ticket carries the
// title key encrypted under the given common key, the TMD lists each content with its size and SHA-1,
// and each content is encrypted under the title key. The signatures are left empty.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "import/aes128.hpp"

namespace sablon::import {

struct WadTitleContent {
  u32 id = 0;
  u16 index = 0;
  bool shared = false;
  std::vector<u8> data;
};

struct WadTitle {
  u64 title_id = 0;
  u64 ios_title_id = 0x0000000100000025;
  u16 group_id = 0;
  u16 title_version = 0;
  u16 boot_index = 0;
  u64 ticket_id = 1;
  std::vector<WadTitleContent> contents;
};

inline constexpr u32 kRsa2048Signature = 0x00010001;

// The TMD of the title, as a WAD and an installed title hold it, its signature block (left empty) of the
// given type; a type the title services do not know is laid out as the default one.
std::vector<u8> title_tmd(const WadTitle& title, u32 signature_type = kRsa2048Signature);

std::vector<u8> write_wad(const WadTitle& title, const AesKey& common_key, const AesKey& title_key);

}  // namespace sablon::import
