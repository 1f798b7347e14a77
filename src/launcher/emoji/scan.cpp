// Emoji sequences in UTF-8 text: elements (a flag pair, a keycap, an emoji with its presentation
// selector, skin tone and tag run) joined by zero width joiners. The emoji code points are fixed ranges
// here, not read from a Unicode data file.
#include <algorithm>
#include <array>
#include <span>

#include "launcher/emoji/emoji.hpp"
#include "launcher/emoji/utf8.hpp"

namespace {

struct Range {
  u32 first, last;
};

// Code points that are emoji on their own.
constexpr std::array kEmojiAlone = std::to_array<Range>({
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
});

// Code points that are emoji only when U+FE0F follows.
constexpr std::array kEmojiWithSelector = std::to_array<Range>({
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},   {0x23ED, 0x23EF}, {0x23F1, 0x23F2},
    {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},   {0x25B6, 0x25B6},   {0x25C0, 0x25C0}, {0x25FB, 0x25FC},
    {0x2600, 0x2604},   {0x260E, 0x260E},   {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623},   {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},   {0x269B, 0x269C}, {0x26A0, 0x26A0},
    {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},   {0x26CF, 0x26CF},   {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26E9},   {0x26EB, 0x26F1},   {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716}, {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764}, {0x27A1, 0x27A1},
    {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297}, {0x3299, 0x3299},
    {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
});

constexpr u32 kZeroWidthJoiner = 0x200D;
constexpr u32 kPresentationSelector = 0xFE0F;
constexpr u32 kKeycapMark = 0x20E3;
constexpr u32 kCancelTag = 0xE007F;

bool in(std::span<const Range> ranges, u32 cp) {
  const auto it = std::lower_bound(ranges.begin(), ranges.end(), cp, [](Range r, u32 v) { return r.last < v; });
  return it != ranges.end() && cp >= it->first;
}

bool regional_indicator(u32 cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool skin_tone(u32 cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool tag_character(u32 cp) { return cp >= 0xE0020 && cp <= 0xE007E; }
bool keycap_base(u32 cp) { return cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'); }

// Reads code points forward from a position inside the text.
struct Cursor {
  const u8* s;
  u64 n;
  u64 at;
  bool done() const { return at >= n; }
  EmojiCodepoint peek() const { return done() ? EmojiCodepoint{0, 0} : emoji_utf8_decode(s + at, n - at); }
  // Takes the next code point when `accept` says so.
  template <typename Test>
  bool take_if(Test accept) {
    const EmojiCodepoint next = peek();
    if (next.length == 0 || !accept(next.value)) return false;
    at += next.length;
    return true;
  }
};

// The byte length of the emoji element at `pos`, or 0.
u64 scan_element(const u8* s, u64 n, u64 pos) {
  Cursor c{s, n, pos};
  const EmojiCodepoint first = c.peek();
  if (first.length == 0) return 0;
  c.at += first.length;
  const u32 cp = first.value;
  if (regional_indicator(cp)) {
    c.take_if(regional_indicator);
    return c.at - pos;
  }
  if (keycap_base(cp)) {
    c.take_if([](u32 v) { return v == kPresentationSelector; });
    return c.take_if([](u32 v) { return v == kKeycapMark; }) ? c.at - pos : 0;
  }
  if (in(kEmojiAlone, cp)) {
    c.take_if([](u32 v) { return v == kPresentationSelector; });
    if (!skin_tone(cp)) c.take_if(skin_tone);
    if (skin_tone(cp) && skin_tone(c.peek().value)) return c.at - pos;  // a tone takes no second tone
    // A tag run counts only when the cancel tag closes it.
    Cursor tags = c;
    if (tags.take_if(tag_character)) {
      while (tags.take_if(tag_character)) {
      }
      if (tags.take_if([](u32 v) { return v == kCancelTag; })) c = tags;
    }
    return c.at - pos;
  }
  if (in(kEmojiWithSelector, cp)) {
    // A skin tone makes the code point an emoji as the selector does (U+261D U+1F3FB is a whole emoji).
    if (c.take_if(skin_tone)) return c.at - pos;
    if (!c.take_if([](u32 v) { return v == kPresentationSelector; })) return 0;
    c.take_if(skin_tone);
    return c.at - pos;
  }
  return 0;
}

}  // namespace

int trelk_emoji_scan(const char* text, u64 length, u64 start, u64* out_start, u64* out_length) {
  if (text == nullptr || out_start == nullptr || out_length == nullptr) return 0;
  const auto* s = reinterpret_cast<const u8*>(text);
  for (u64 pos = start; pos < length;) {
    u64 element = scan_element(s, length, pos);
    if (element == 0) {
      pos += emoji_utf8_decode(s + pos, length - pos).length;
      continue;
    }
    u64 end = pos + element;
    while (end < length) {
      const EmojiCodepoint joiner = emoji_utf8_decode(s + end, length - end);
      if (joiner.value != kZeroWidthJoiner) break;
      const u64 next = end + joiner.length < length ? scan_element(s, length, end + joiner.length) : 0;
      if (next == 0) break;
      end += joiner.length + next;
    }
    *out_start = pos;
    *out_length = end - pos;
    return 1;
  }
  return 0;
}
