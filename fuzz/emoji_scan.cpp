// Any bytes as text: every emoji sequence found lies inside the text, after the one before it, and is
// found whole again when scanned on its own; a found flag pair reads back its two letters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/emoji/emoji.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  u64 pos = 0, start = 0, length = 0;
  while (trelk_emoji_scan(text, size, pos, &start, &length) != 0) {
    if (start < pos || length == 0 || start + length > size) __builtin_trap();
    const std::string sequence(text + start, length);
    u64 again_start = 1, again_length = 0;
    if (trelk_emoji_scan(sequence.data(), sequence.size(), 0, &again_start, &again_length) == 0 || again_start != 0 ||
        again_length != length) {
      __builtin_trap();
    }
    char first = 0, second = 0;
    if (trelk_emoji_flags_code(sequence.data(), sequence.size(), &first, &second) &&
        (first < 'A' || first > 'Z' || second < 'A' || second > 'Z')) {
      __builtin_trap();
    }
    pos = start + length;
  }
  // A start past the end finds nothing.
  if (trelk_emoji_scan(text, size, size + 1, &start, &length) != 0) __builtin_trap();
  return 0;
}
