// Inside the platform layer: what each host's fault handler for access sites shares (see
// access_faults.hpp): the ranges in place, the finding of a site, its jump and the counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.hpp"

namespace sablon::platform {

// Puts the host's handler in place; called once, with the first range, after order_access_site_table.
void install_access_fault_handler();
// Makes the program's table of sites (ELF hosts; nothing elsewhere) ready for the handler's search: each
// entry rewritten in place, from the distances the assembler wrote to the site's offset in the table and
// its slow way's distance from the site, and the entries sorted by site. Called once, before the handler
// is in place.
void order_access_site_table();

// The slow way of the access site whose access instruction, at `pc`, faulted on `address`: null unless
// the address lies in a range in place and `pc` is a site's (in the program's table, or after a marker or
// the jump that a marker was rewritten into). A fault that has one is counted. `rewrite` is where the
// jump to the slow way goes, or null where the site is a jump already (another thread may have met the
// site in the same instant and rewritten it first).
u8* access_fault_slow_way(u8* pc, std::uintptr_t address, u8*& rewrite);

// A handler holds this spin lock while it reads a site and rewrites it, so that faults of two threads at
// one site take their turns: each makes the code writable and then read-only again, and the second reads
// the site whole. A thread that runs the site, rather than faulting at it, while another rewrites it could
// meet half a jump: translated code runs on its processor's thread, and no two processors run the same
// code at once.
void lock_site_rewrites();
void unlock_site_rewrites();

// Writes a `jmp rel32` to `slow` over the site's first kAccessSiteJumpSize bytes (the access instruction's
// or the marker's), which the host has made writable, and counts the rewrite; the bytes after it are never
// reached.
void write_access_site_jump(u8* site, const u8* slow);

}  // namespace sablon::platform
