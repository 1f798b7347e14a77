/*
 * Pins the rules for console paths and the mapping between their names and host file names.
 * Validity and splitting are checked on fixed cases. Escaping and unescaping are then checked on
 * fixed pairs, and random names are sent through both in turn. That last step holds only while the
 * two functions agree on the __xx__ form, so a change to one needs a matching change to the other.
 */
#include "ios/fs/path_rules.hpp"

#include <gtest/gtest.h>

#include <random>

namespace sablon::nand {
namespace {

TEST(NandPathRules, ValidPathsAndNames) {
  // The leading slash counts towards the limit: 1 + 63 = 64 characters pass, and 65 fail.
  const std::string longest = "/" + std::string(63, 'a');
  const std::pair<std::string, bool> paths[] = {{"", false},    {"/", true},     {"//", false},         {"/a/", false},
                                                {"a/b", false}, {longest, true}, {longest + "a", false}};
  for (const auto& [path, valid] : paths) EXPECT_EQ(IsValidPath(path), valid) << path;
  EXPECT_FALSE(IsValidNonRootPath("/"));
  EXPECT_TRUE(IsValidFilename(""));
  EXPECT_TRUE(IsValidFilename("abcdefghijkl"));
  EXPECT_FALSE(IsValidFilename("abcdefghijklm"));
  EXPECT_FALSE(IsValidFilename("a/b"));
  EXPECT_EQ(SplitPathAndBasename("/a/b"), (std::pair<std::string, std::string>{"/a", "b"}));
  EXPECT_EQ(SplitPathAndBasename("/a"), (std::pair<std::string, std::string>{"/", "a"}));
  EXPECT_EQ(SplitPathAndBasename("/"), (std::pair<std::string, std::string>{"/", ""}));
  // With no slash to split at, the whole text comes back in both halves.
  EXPECT_EQ(SplitPathAndBasename("abc"), (std::pair<std::string, std::string>{"abc", "abc"}));
  EXPECT_EQ(SplitPathAndBasename(""), (std::pair<std::string, std::string>{"", ""}));
}

TEST(NandPathRules, EscapingKeepsEveryNameStorableAndReversible) {
  const std::pair<std::string, std::string> cases[] = {
      {"/title/00010001/data", "/title/00010001/data"},
      {"/a:b", "/a__3a__b"},
      {"/..", "/__2e____2e__"},
      {"/.", "/__2e__"},
      {"/a__b", "/a__5f____5f__b"},
      {"/a___b", "/a__5f____5f___b"},
      {"/a_b", "/a_b"},
      {"a.", "a."},
      {"//a/", "//a/"},
      {"/\x01|\x7f", "/__01____7c____7f__"},
      {"/\xe9t\xe9", "/\xe9t\xe9"},
  };
  for (const auto& [nand, host] : cases) EXPECT_EQ(EscapePath(nand), host) << nand;
  // Decoded text is not scanned again: in the x...y row each __5f__ becomes one underscore and the
  // 41 between them stays as it is, giving x__41__y and not xAy.
  const std::pair<std::string, std::string> decodes[] = {{"__41__", "A"},
                                                         {"__2E__", "."},
                                                         {"__4G__", "__4G__"},
                                                         {"a__", "a__"},
                                                         {"___2e__", "_."},
                                                         {"x__5f____5f__41__5f____5f__y", "x__41__y"},
                                                         {"__00__", std::string(1, '\0')}};
  for (const auto& [host, nand] : decodes) EXPECT_EQ(UnescapeFileName(host), nand) << host;
  // Any component survives the round trip.
  std::mt19937 random(7);
  // The underscore is listed twice to make runs of it, the hard case for escaping, more frequent.
  // A drawn slash is dropped below because it would separate components.
  const std::string alphabet = "._:_a*Z\x01/";
  for (int i = 0; i < 2000; ++i) {
    std::string component;
    for (int k = static_cast<int>(random() % 8); k >= 0; --k) {
      char c = alphabet[random() % alphabet.size()];
      if (c != '/') component += c;
    }
    EXPECT_EQ(UnescapeFileName(EscapePath(component)), component);
  }
}

}  // namespace
}  // namespace sablon::nand
