// The words of the next page that a page takes on as a copy of its own, so that a loop across the boundary
// runs in one function: the page runs on into the copy while the next page is bound to the function
// translated from the same bytes (see page_runs_into in page_support.hpp).
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/hook_sites.hpp"

namespace sablon::translator {

// How many of the next page's first words (`next`, its 4096 bytes; none given, none) the page at `page`
// takes on: up to the last of them, within kRunOnReach, that branches back into the page, so that a loop
// across the boundary keeps its registers in the page's locals there; none where no such branch is found.
// The copy stops before a hook site, whose code belongs to the next page's own function. (A longer reach
// gives the host's register allocator loops too long to keep in registers, and the pages grow.)
inline constexpr u32 kRunOnReach = 64;
u32 run_on_words(u32 page, std::span<const u8> next, std::span<const HookSite> sites);

// The words of the next page at which the page's copy of them leaves to it, where there is a copy: after
// its last word, and the targets of its branches into the rest of the next page. Each is a way into the
// next page from outside, for that page's `entries`.
std::vector<u32> run_on_exits(u32 page, std::span<const u8> next, std::span<const HookSite> sites);

}  // namespace sablon::translator
