// Emoji sequences found in text, checked by hand and against the emoji test file of the Unicode data
// that Debian ships.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/emoji/emoji.hpp"

namespace {

// Encodes each code point by its range, so the byte lengths in the tests below follow from it: one
// byte for ASCII, three for U+263A (E2 98 BA), four from U+10000 up. Nothing checks for surrogates
// or values above U+10FFFF, so callers must pass valid code points.
std::string utf8(std::initializer_list<char32_t> cps) {
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // U+1F600 gives F0, then 9F, 98 and 80: the top three bits go into the lead byte and six
      // bits into each byte after it.
      out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Every sequence the scanner finds, as (start, length) pairs.
std::vector<std::pair<u64, u64>> scan_all(const std::string& text) {
  std::vector<std::pair<u64, u64>> found;
  u64 pos = 0, start = 0, length = 0;
  // The scanner takes the position to search from and writes where its find begins and how long it
  // is; zero ends the walk. The loop ends only if finds are never empty, because an empty one at
  // pos would be returned again and again.
  while (trelk_emoji_scan(text.data(), text.size(), pos, &start, &length) != 0) {
    found.emplace_back(start, length);
    // Resuming at the end of the find keeps its inner bytes from being scanned again, and lets
    // neighbours with nothing between them come out as separate pairs.
    pos = start + length;
  }
  return found;
}

using Found = std::vector<std::pair<u64, u64>>;

TEST(EmojiScan, FindsElementsAsTheRulesShapeThem) {
  // Offsets and lengths count bytes, not code points. The family is three emoji of 4 bytes and two
  // joiners of 3, so 18. In the last case "hi " puts the wave at 3, its 4 bytes and the 6 of "
  // there" put the heart at 13, and the heart with its selector takes 3 + 3.
  const struct {
    const char* what;
    std::string text;
    Found expected;
  } cases[] = {
      {"selector emoji alone", utf8({0x263A}), {}},
      {"selector emoji with its selector", utf8({0x263A, 0xFE0F}), {{0, 6}}},
      {"selector, selector and tone", utf8({0x263A, 0xFE0F, 0x1F3FB}), {{0, 10}}},
      {"a tone stands for the selector", utf8({0x261D, 0x1F3FB}), {{0, 7}}},
      {"no selector after a tone", utf8({0x1F44D, 0x1F3FB, 0xFE0F}), {{0, 8}}},
      {"a tone takes no second tone", utf8({0x1F3FB, 0x1F3FB}), {{0, 4}, {4, 4}}},
      {"open tag run", utf8({0x1F600, 0xE0067, 0xE0062}), {{0, 4}}},
      {"closed tag run", utf8({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}), {{0, 28}}},
      {"digit alone", "0", {}},
      {"digit and selector", utf8({'0', 0xFE0F}), {}},
      {"keycap", utf8({'0', 0x20E3}), {{0, 4}}},
      {"keycap with selector", utf8({'0', 0xFE0F, 0x20E3}), {{0, 7}}},
      {"lone indicator", utf8({0x1F1E9}), {{0, 4}}},
      {"three indicators", utf8({0x1F1E9, 0x1F1EA, 0x1F1EB}), {{0, 8}, {8, 4}}},
      {"family", utf8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}), {{0, 18}}},
      {"joiner at the end", utf8({0x1F600, 0x200D}), {{0, 4}}},
      {"joiner before no emoji", utf8({0x1F600, 0x200D, 'a', 0x1F600}), {{0, 4}, {8, 4}}},
      {"in text", "hi " + utf8({0x1F44B}) + " there" + utf8({0x2764, 0xFE0F}), {{3, 4}, {13, 6}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_all(c.text), c.expected) << c.what;
}

TEST(EmojiScan, StepsOverMalformedBytesOneAtATime) {
  // A stray continuation byte, a cut four-byte sequence whose tail looks like an emoji's, a lead byte F8.
  const std::string face = utf8({0x1F600});
  // The bytes lie as 80 at 0, F0 9F 98 at 1 to 3, F8 at 4, the whole face at 5 to 8, and 9F 98 80
  // from 9. Skipping more than one byte after an error could jump over the face, and accepting the
  // loose tail would add a second find.
  const std::string text = "\x80" + face.substr(0, 3) + "\xF8" + face + face.substr(1);
  EXPECT_EQ(scan_all(text), (Found{{5, 4}}));
  u64 start = 0, length = 0;
  // A size of 3 cuts the four-byte face, so the scanner must go by the size it is given, not by
  // the bytes that follow in memory. The last call starts at 9 in a text of 4 bytes, which has to
  // end the scan and not read beyond it.
  EXPECT_EQ(trelk_emoji_scan(face.data(), 3, 0, &start, &length), 0);
  EXPECT_EQ(trelk_emoji_scan(nullptr, 4, 0, &start, &length), 0);
  EXPECT_EQ(trelk_emoji_scan(face.data(), 4, 0, nullptr, &length), 0);
  EXPECT_EQ(trelk_emoji_scan(face.data(), 4, 9, &start, &length), 0);
}

// The source line is kept next to the code points so that a failed check can print which entry it
// was.
struct TestSequence {
  std::vector<char32_t> cps;
  std::string line;
};

// The code points the scanner knows: its fixed lists and the marks that shape sequences.
bool known(char32_t cp) {
  // Both ends of a pair are included. Joiner, selector, keycap mark and tags are listed as well,
  // because a sequence is checked only when each of its code points is found here.
  static const std::pair<char32_t, char32_t> ranges[] = {
      {'#', '#'},         {'*', '*'},         {'0', '9'},         {0x00A9, 0x00A9},   {0x00AE, 0x00AE},
      {0x200D, 0x200D},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x20E3, 0x20E3},   {0x2122, 0x2122},
      {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x231A, 0x231B},   {0x2328, 0x2328},
      {0x23CF, 0x23CF},   {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
      {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2604},   {0x260E, 0x260E},
      {0x2611, 0x2611},   {0x2614, 0x2615},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},
      {0x2622, 0x2623},   {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},
      {0x2640, 0x2640},   {0x2642, 0x2642},   {0x2648, 0x2653},   {0x265F, 0x2660},   {0x2663, 0x2663},
      {0x2665, 0x2666},   {0x2668, 0x2668},   {0x267B, 0x267B},   {0x267E, 0x267F},   {0x2692, 0x2697},
      {0x2699, 0x2699},   {0x269B, 0x269C},   {0x26A0, 0x26A7},   {0x26AA, 0x26AB},   {0x26B0, 0x26B1},
      {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26C8, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D4},
      {0x26E9, 0x26EA},   {0x26EB, 0x26F5},   {0x26F7, 0x26FA},   {0x26FD, 0x26FD},   {0x2702, 0x2705},
      {0x2708, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},
      {0x271D, 0x271D},   {0x2721, 0x2721},   {0x2728, 0x2728},   {0x2733, 0x2734},   {0x2744, 0x2744},
      {0x2747, 0x2747},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},
      {0x2763, 0x2764},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
      {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
      {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},   {0xFE0F, 0xFE0F},
      {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E},
      {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F202}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
      {0x1F232, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB},
      {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0xE0020, 0xE007F},
  };
  for (auto [first, last] : ranges) {
    if (cp >= first && cp <= last) return true;
  }
  return false;
}

// A file that cannot be opened gives an empty list, not an error; the caller's size check turns
// that into a failure.
std::vector<TestSequence> fully_qualified_sequences() {
  std::ifstream in("/usr/share/unicode/emoji/emoji-test.txt");
  std::vector<TestSequence> out;
  for (std::string line; std::getline(in, line);) {
    const auto semicolon = line.find(';');
    // The test for an empty line must come before line[0] is read. Comment lines are dropped even
    // if they hold a semicolon.
    if (line.empty() || line[0] == '#' || semicolon == std::string::npos) continue;
    if (line.find("; fully-qualified") == std::string::npos) continue;
    TestSequence sequence{{}, line};
    std::istringstream fields(line.substr(0, semicolon));
    // The part before the semicolon holds hexadecimal numbers split by blanks, so "1F468 200D
    // 1F469" becomes three code points. Trailing blanks add nothing.
    for (std::string hex; fields >> hex;) sequence.cps.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    out.push_back(std::move(sequence));
  }
  return out;
}

TEST(EmojiScan, TakesEveryFullyQualifiedSequenceOfTheUnicodeTestFileWhole) {
  const auto sequences = fully_qualified_sequences();
  ASSERT_GT(sequences.size(), 3000u) << "the unicode-data package's emoji-test.txt is needed";
  int checked = 0;
  for (const auto& sequence : sequences) {
    // One code point outside the list skips the whole sequence, so emoji from a newer data file do
    // not fail the test.
    bool covered = true;
    for (char32_t cp : sequence.cps) covered = covered && known(cp);
    if (!covered) continue;
    ++checked;
    std::string text;
    for (char32_t cp : sequence.cps) text += utf8({cp});
    EXPECT_EQ(scan_all(text), (Found{{0, text.size()}})) << sequence.line;
    // The same sequence inside text, after a plain word, is found at its place.
    EXPECT_EQ(scan_all("go " + text), (Found{{3, text.size()}})) << sequence.line;
  }
  // Without this count, a gap in the list could skip nearly every sequence and the test would
  // still pass.
  EXPECT_GT(checked, 3000);
}

}  // namespace
