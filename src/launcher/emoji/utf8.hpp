// UTF-8 as the emoji code reads it: a well-formed lead byte with its continuation bytes inside the text
// is one code point (overlong forms and surrogates pass as they decode); anything else is U+FFFD, 1 byte.
#pragma once

#include "base/types.hpp"

struct EmojiCodepoint {
  u32 value;
  u64 length;
};

inline constexpr u32 kReplacementCharacter = 0xFFFD;

inline EmojiCodepoint emoji_utf8_decode(const u8* s, u64 remaining) {
  if (remaining == 0) return {kReplacementCharacter, 1};
  const u8 lead = s[0];
  if (lead < 0x80) return {lead, 1};
  u64 length = 0;
  u32 value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u;
  } else {
    return {kReplacementCharacter, 1};
  }
  if (length > remaining) return {kReplacementCharacter, 1};
  for (u64 i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return {kReplacementCharacter, 1};
    value = (value << 6) | (s[i] & 0x3Fu);
  }
  return {value, length};
}
