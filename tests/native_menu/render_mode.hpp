// The one render mode the menu's frame layer accepts, written into a processor's guest memory: NTSC,
// 640 x 456 progressive, one field, no anti-aliasing, at `mode`, with the word at `holder` (a viewport or
// video record, or a plain pointer) pointing at it.
#pragma once

#include "base/big_endian.hpp"
#include "runtime/memory.hpp"

inline void put_menu_render_mode(CPUState* cpu, u32 holder, u32 mode) {
  u32 available = 0;
  const auto at = [&](u32 address) { return gcn_mem_resolve(cpu, address, &available); };
  sablon::store_be32(at(holder), mode);
  sablon::store_be16(at(mode + 4), 640);
  sablon::store_be16(at(mode + 6), 456);
  sablon::store_be16(at(mode + 8), 456);
  sablon::store_be32(at(mode + 20), 1);
}
