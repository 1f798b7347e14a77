// The guest instructions at which translated pages call the native layers directly: the System Menu's
// frame, grid and text gates, the game's renderer gates and frame markers, and the game's value sites,
// which pass or receive guest register values in place of (or around) the guest instruction.
#pragma once

#include <span>
#include <string_view>

#include "base/types.hpp"

namespace sablon::translator {

enum class SiteKind : u8 {
  kGate,           // hook(state, address); non-zero returns from the page
  kMarker,         // hook(state, address); result ignored, the instruction runs
  kSkipTo,         // hook(state) non-zero: continue at `target` uncharged
  kSetR31,         // hook(state) non-zero: r31 = 1 before the instruction
  kValueInPlace,   // rD = hook(state, rA, offset or rB) in place of the instruction
  kValueBefore,    // rD = hook(state, rA, rB) before the instruction
  kRadiusAdd,      // rD = rA + radius + constant in place of the instruction
  kRadiusCompare,  // cr0 = unsigned compare of rA with 2 * radius + constant, in place of the instruction
};

struct HookSite {
  u32 address;
  std::string_view hook;
  SiteKind kind;
  u32 d = 0;                       // destination register of value sites
  u32 a = 0;                       // first register argument
  u32 b = 0;                       // second register argument (value sites) or
  s32 constant = 0;                // the constant operand (bird spawn offset, radius sums)
  u32 target = 0;                  // kSkipTo
  bool constant_argument = false;  // the second argument is `constant`, not rB
};

enum class HookSet : u8 { kNone, kMenu, kGame };

// The sites of a set, ascending by address.
std::span<const HookSite> hook_sites(HookSet set);
// The site at `address` among `sites`, or none.
inline const HookSite* site_at(std::span<const HookSite> sites, u32 address) {
  for (const HookSite& site : sites) {
    if (site.address == address) return &site;
  }
  return nullptr;
}
// The 70 zero-filled pages that the System Menu's translated range ends with.
inline constexpr u32 kMenuZeroPagesFirst = 0x81699000;
inline constexpr u32 kMenuZeroPagesCount = 70;

}  // namespace sablon::translator
