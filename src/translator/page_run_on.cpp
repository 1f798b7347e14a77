/*
 * Measures how many words at the start of the next page are needed to reach its last non-linking
 * branch back into this page, within a fixed reach and before any hook site, and lists where
 * control can leave them.
 */
#include "translator/page_run_on.hpp"

#include <algorithm>

#include "base/big_endian.hpp"
#include "runtime/isa/fields.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

u32 run_on_words(u32 page, std::span<const u8> next, std::span<const HookSite> sites) {
  if (next.size() < kGcnPageSize) return 0;
  u32 words = 0;
  for (u32 j = 0; j < kRunOnReach; ++j) {
    const u32 address = page + kGcnPageSize + 4 * j;
    if (std::any_of(sites.begin(), sites.end(), [&](const HookSite& h) { return h.address == address; })) break;
    const Word w = analyse(address, load_be32(next.data() + 4 * j));
    if (w.static_target && !isa::lk(w.bits) && in_page(page, *w.static_target)) words = j + 1;
  }
  return words;
}

std::vector<u32> run_on_exits(u32 page, std::span<const u8> next, std::span<const HookSite> sites) {
  const u32 words = run_on_words(page, next, sites);
  std::vector<u32> exits;
  if (words == 0) return exits;
  const u32 first = page + kGcnPageSize;
  exits.push_back(first + 4 * words);
  for (u32 j = 0; j < words; ++j) {
    const Word w = analyse(first + 4 * j, load_be32(next.data() + 4 * j));
    // Unsigned wrapping makes this one range test for the rest of the next page. With 3 words, a
    // target at first + 8 gives -4, which wraps to a huge number and is left out.
    if (w.static_target && !isa::lk(w.bits) && *w.static_target - first - 4 * words < kGcnPageSize - 4 * words) {
      exits.push_back(*w.static_target);
    }
  }
  return exits;
}

}  // namespace sablon::translator
