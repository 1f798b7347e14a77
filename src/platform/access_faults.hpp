// Faults of guest accesses made by translated code. Such code reaches guest memory straight through a
// reserved range of host memory in which every byte that is not plain RAM, and every page that a store
// must not reach directly, faults. Each access is an access site, laid out as SABLON_ACCESS_SITE below
// says: the access instruction, and where the site's slow way begins.
//
// A fault at an access instruction whose faulting address lies in a range added here resumes at the site's
// slow way with every register as the fault left it, which the code sees as a branch taken from the
// access. The site is then rewritten into a jump to the slow way, so that a site faults at most once:
// after that, it takes the slow way, which tests the access as code without faults does, every time. A
// fault anywhere else goes on to whatever handled faults before.
#pragma once

#include <cstddef>

#include "base/types.hpp"

namespace sablon::platform {

// The text of an access site, for GCC's `asm goto`, around the access instruction (one that names memory);
// the statement's label `slow` is the slow way. A site that has faulted is rewritten into a `jmp rel32`
// of kAccessSiteJumpSize bytes.
//
// On ELF hosts the site is the access instruction alone, written with a four-byte displacement (0 where
// the access has none) so that it is long enough to take the jump, which the assembler checks, and the
// program's table of sites (a section of its own that the linker gathers, writable, as the first range put
// in place sorts it) holds where it lies and where its slow way begins: the site costs the common way
// nothing but the access and its displacement's bytes. An entry belongs to the code's own section group,
// so that a copy of the code that the linker drops takes its entries with it, and the linker keeps every
// entry whatever sections it collects (and with it the code of every site, reached or not). The table is
// the program's own (the module that the platform layer is linked into): sites in a shared library of
// their own would not be found there. The check of a site's length needs its bytes in one piece: GNU as
// refuses it under its options that pad code for the alignment of branches (-mbranches-within-32B-boundaries
// and the like); clang's assembler, which pads only branches there, takes it.
//
// Elsewhere (PE, whose assembler cannot step out into another section and back) an eight-byte marker
// comes first: a long no-op (`nopl disp32(%rax,%rax,1)`) whose displacement is the distance from the
// access instruction to the slow way.
#define SABLON_ACCESS_SITE_JUMP_SIZE 5
inline constexpr std::size_t kAccessSiteJumpSize = SABLON_ACCESS_SITE_JUMP_SIZE;
#if defined(__ELF__)
#define SABLON_ACCESS_SITES_IN_TABLE 1
#define SABLON_ACCESS_SITE_TEXT(value) #value
#define SABLON_ACCESS_SITE_NUMBER(value) SABLON_ACCESS_SITE_TEXT(value)
#define SABLON_ACCESS_SITE_LENGTH_CHECK \
  "\n2:\n\t.if 2b - 1b < " SABLON_ACCESS_SITE_NUMBER(SABLON_ACCESS_SITE_JUMP_SIZE) "\n\t" \
  ".error \"an access site is shorter than the jump that replaces it\"\n\t.endif"
#define SABLON_ACCESS_SITE_ENTRY \
  "\n\t.pushsection sablon_access_sites, \"awR?\"\n\t.balign 4\n\t.long 1b - ., %l[slow] - .\n\t.popsection"
#define SABLON_ACCESS_SITE(instruction) \
  "1:\t%{disp32%} " instruction SABLON_ACCESS_SITE_LENGTH_CHECK SABLON_ACCESS_SITE_ENTRY
#else
#define SABLON_ACCESS_SITES_IN_TABLE 0
#define SABLON_ACCESS_SITE(instruction) ".byte 0x0f, 0x1f, 0x84, 0x00\n\t.long %l[slow] - 1f\n1:\t" instruction
inline constexpr u8 kAccessSiteMarker[4] = {0x0F, 0x1F, 0x84, 0x00};
inline constexpr std::size_t kAccessSiteMarkerSize = 8;
#endif

// Adds or removes a range whose faults at access sites take the sites' slow ways. The handler is put in
// place with the first range. At most 64 ranges at once; false when that many are in place already.
bool add_access_fault_range(const void* begin, std::size_t size);
void remove_access_fault_range(const void* begin);

// How many faults the handler has sent to a slow way since the process began, and how many sites it has
// rewritten. A site that could not be rewritten (the host refused to make its code writable)
// faults again each time it meets memory it may not touch.
u64 access_faults_taken();
u64 access_sites_rewritten();

}  // namespace sablon::platform
