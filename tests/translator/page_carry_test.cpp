#include "translator/page_carry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sablon::translator {
namespace {

constexpr u32 kPage = 0x80004000;
constexpr u32 kAddc = 0x7D052814;  // addc r8,r5,r5
constexpr u32 kBlr = 0x4E800020;
constexpr u32 kMflr = 0x7C6802A6;  // mflr r3
constexpr u32 kAddi = 0x38E70001;  // addi r7,r7,1

struct Case {
  const char* what;
  std::vector<u32> words;  // from the page's start
  std::vector<u32> starts;
  std::vector<u32> sites;      // words with a hook site
  std::vector<u32> calls_out;  // calls to other pages made as host calls
  std::vector<u32> changed;    // the block starts where the carry's local may differ from the state's bit
  std::vector<u32> stores;     // the calls inside the page that store it first
};

std::vector<u32> marked(const std::vector<bool>& bits) {
  std::vector<u32> words;
  for (u32 k = 0; k < bits.size(); ++k) {
    if (bits[k]) words.push_back(k);
  }
  return words;
}

TEST(PageCarry, CallsInsideThePageStoreTheCarryOnlyForCalleesThatOtherwiseLeaveWithoutIt) {
  const Case cases[] = {
      {"a leaf reached only by the call",
       {kAddc, 0x48000009 /* bl to 3 */, kBlr, kAddi, kBlr},
       {0, 2, 3},
       {},
       {},
       {},
       {1}},
      {"a call to the next word, which reads the PC",
       {kAddc, 0x48000005 /* bl to 2 */, kMflr, kBlr},
       {0, 2},
       {},
       {},
       {2},
       {}},
      {"a callee that a branch reaches with the carry changed",
       {kAddc, 0x4800000D /* bl to 4 */, kAddc, 0x48000004 /* b to 4 */, kBlr},
       {0, 2, 4},
       {},
       {},
       {4},
       {}},
      // (The site's own block is reached changed; what it branches to is not.)
      {"a hook site between the carry and the branch",
       {kAddc, 0x48000008 /* b to 3 */, kBlr, kBlr},
       {0, 1, 2, 3},
       {1},
       {},
       {1},
       {}},
      {"a call out of the page, after which the carry is read again",
       {kAddc, 0x4BFFF001 /* bl out */, kAddi, kBlr},
       {0, 2},
       {},
       {1},
       {},
       {}},
      {"running on from a carrying block", {kAddc, kAddi, kBlr}, {0, 1}, {}, {}, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 count = static_cast<u32>(c.words.size());
    std::vector<Word> words;
    for (u32 k = 0; k < count; ++k) words.push_back(analyse(kPage + 4 * k, c.words[k]));
    std::vector<bool> starts(count, false), site(count, false), calls_out(count, false);
    for (const u32 k : c.starts) starts[k] = true;
    for (const u32 k : c.sites) site[k] = true;
    for (const u32 k : c.calls_out) calls_out[k] = true;
    std::vector<u32> ends(count, count);
    for (u32 k = count, end = count; k-- > 0;) {
      ends[k] = end;
      if (starts[k]) end = k;
    }
    const PageCarry carry = carry_states(words, kPage, starts, ends, site, calls_out);
    EXPECT_EQ(marked(carry.changed_at), c.changed);
    EXPECT_EQ(marked(carry.call_stores), c.stores);
  }
}

}  // namespace
}  // namespace sablon::translator
