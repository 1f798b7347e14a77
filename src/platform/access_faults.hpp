// Faults of guest accesses made by translated code. Such code reaches guest memory straight through a
// reserved range of host memory in which every byte that is not plain RAM, and every page that a store
// must not reach directly, faults. Each access is an access site: an eight-byte marker and then the access
// instruction itself. The marker is a no-op whose last four bytes give where the site's slow way begins,
// relative to the end of the marker (the access instruction's address).
//
// A fault at an access instruction whose faulting address lies in a range added here resumes at the site's
// slow way with every register as the fault left it, which the code sees as a branch taken from the
// access. The marker is then rewritten into a jump to the slow way, so that a site faults at most once:
// after that, it takes the slow way, which tests the access as code without faults does, every time. A
// fault anywhere else goes on to whatever handled faults before.
#pragma once

#include <cstddef>

#include "base/types.hpp"

namespace sablon::platform {

// The marker's first four bytes: a long no-op (`nopl disp32(%rax,%rax,1)`); the displacement follows.
inline constexpr u8 kAccessSiteMarker[4] = {0x0F, 0x1F, 0x84, 0x00};
inline constexpr std::size_t kAccessSiteMarkerSize = 8;

// Adds or removes a range whose faults at access sites take the sites' slow ways. The handler is put in
// place with the first range. At most 64 ranges at once; false when that many are in place already.
bool add_access_fault_range(const void* begin, std::size_t size);
void remove_access_fault_range(const void* begin);

// How many faults the handler has sent to a slow way since the process began, and how many markers it has
// rewritten. A site whose marker could not be rewritten (the host refused to make its code writable)
// faults again each time it meets memory it may not touch.
u64 access_faults_taken();
u64 access_sites_rewritten();

}  // namespace sablon::platform
