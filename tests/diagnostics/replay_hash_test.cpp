/*
 * Checks that the replay hash depends on the bytes alone and not on how they arrive. Pinned values
 * fix the result for several lengths, then one text goes into the incremental object in three
 * pieces and must match the one-call result. The 32-bit FNV-1a function has its own pinned values.
 */
#include "diagnostics/replay_hash.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "base/fnv1a.hpp"

namespace trelk::diagnostics {
namespace {

u64 hash_of(std::string_view text) { return replay_hash(text.data(), text.size()); }

TEST(ReplayHash, MatchesKnownValuesForShortAndWordLongInputs) {
  EXPECT_EQ(hash_of(""), 0xB8CB396DE59EAB6Aull);
  EXPECT_EQ(hash_of("abc"), 0x4D406D7A5EB2181Bull);
  EXPECT_EQ(hash_of("abcdefgh"), 0x51F0CCE371EF0590ull);
  EXPECT_EQ(hash_of("abcdefghij"), 0xF079228698019BBDull);
}

TEST(ReplayHash, GivesTheSameValueForEverySplitOfTheInput) {
  const std::string_view text = "the quick brown fox jumps over the lazy dog";
  const u64 whole = hash_of(text);
  // The bounds are inclusive so that empty pieces occur: a = 0 empties the first one, a = 43 puts
  // the whole text in it.
  for (std::size_t a = 0; a <= text.size(); ++a) {
    for (std::size_t b = a; b <= text.size(); b += 3) {
      ReplayHash hash;
      hash.update(text.data(), a);
      hash.update(text.data() + a, b - a);
      EXPECT_NE(hash.finish(), 0u);  // finishing midway changes nothing
      hash.update(text.data() + b, text.size() - b);
      ASSERT_EQ(hash.finish(), whole) << a << " " << b;
    }
  }
}

TEST(Fnv1a32, MatchesThePublishedValues) {
  EXPECT_EQ(sablon::fnv1a32({}), 0x811C9DC5u);
  // A string literal would add its terminating zero as a fourth byte.
  const u8 abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(sablon::fnv1a32(abc), 0x1A47E90Bu);
}

}  // namespace
}  // namespace trelk::diagnostics
