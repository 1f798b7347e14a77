// Inside the platform layer: what each host's fault handler for access sites shares (see
// access_faults.hpp): the ranges in place, the reading of a site's marker, its jump and the counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.hpp"

namespace sablon::platform {

// Puts the host's handler in place; called once, with the first range.
void install_access_fault_handler();

// The slow way of the access site whose access instruction, at `pc`, faulted on `address`: null unless
// the address lies in a range in place and `pc` follows a marker, or the jump that a marker was rewritten
// into (another thread may have met the site in the same instant and rewritten it first). A fault that
// has one is counted. `marker` tells whether the marker still stands, to be rewritten.
u8* access_fault_slow_way(u8* pc, std::uintptr_t address, bool& marker);

// A handler holds this spin lock while it reads a site and rewrites it, so that faults of two threads at
// one site take their turns: each makes the code writable and then read-only again, and the second reads
// the site whole. A thread that runs the site, rather than faulting at it, while another rewrites it could
// meet half a jump: translated code runs on its processor's thread, and no two processors run the same
// code at once.
void lock_site_rewrites();
void unlock_site_rewrites();

// The marker's first five bytes as a `jmp rel32` to `slow`; the three bytes after it are never reached.
inline constexpr std::size_t kAccessSiteJumpSize = 5;
// Writes the jump over the marker, which the host has made writable, and counts the rewrite.
void write_access_site_jump(u8* marker, const u8* slow);

}  // namespace sablon::platform
