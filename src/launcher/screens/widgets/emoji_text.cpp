// Colour emoji in text: each emoji sequence becomes one private-use character whose glyph is a bitmap
// the font builder registers, and display text turns back into what the user typed.
#include "launcher/screens/widgets/emoji_text.hpp"

#include <imgui.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "launcher/emoji/emoji.hpp"

// Turns emoji sequences into single private-use characters and back, with the sprite list as the
// dictionary between the two. The display pass scans for sequences, has each rendered or looked
// up, and writes the character numbered by the sprite's place in the list; the restoring pass
// takes that place from the character and copies the stored sequence. Sprites are therefore only
// appended, never reordered, and display text made before a reset can no longer be restored after
// it. The edit callback runs both passes over a field's buffer.
std::vector<EmojiSprite> g_emoji_sprites;
s32 g_emoji_px = 0;
u64 g_emoji_sprite_bytes = 0;
bool g_emoji_atlas_dirty = false;

namespace {

std::unordered_map<std::string, s32>& lookup() {
  static std::unordered_map<std::string, s32> table;
  return table;
}

// Always writes the four-byte UTF-8 form, so it suits only code points from 0x10000 up: 0xF0000
// becomes F3 B0 80 80. No terminator is added.
int encode(u32 cp, char* out) {
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The sprite index for a sequence, rendering it the first time; -1 when it stays plain text.
s32 sprite_for(std::string_view sequence) {
  auto& table = lookup();
  const std::string key(sequence);
  if (auto found = table.find(key); found != table.end()) {
    // A sequence that failed to render is kept in the table too, so it is not rendered again until
    // a reset.
    return g_emoji_sprites[found->second].ready ? found->second : -1;
  }
  // The byte total is tested before rendering, so the last sprite accepted may carry it past the
  // budget. A sequence refused here is not recorded.
  if (g_emoji_sprites.size() >= kEmojiMaxSprites || g_emoji_sprite_bytes > kEmojiByteBudget - 1) return -1;
  EmojiSprite sprite;
  sprite.sequence = key;
  // Must equal the index the sprite gets from the push below, since restoring subtracts the first
  // code point to find it.
  sprite.codepoint = kEmojiFirstCodepoint + static_cast<u32>(g_emoji_sprites.size());
  TrelkEmojiBitmap bitmap{};
  if (trelk_emoji_render(key.data(), key.size(), g_emoji_px, &bitmap) != 0 && bitmap.pixels != nullptr &&
      bitmap.width > 0 && bitmap.height > 0) {
    const u64 bytes = static_cast<u64>(bitmap.width) * static_cast<u64>(bitmap.height) * 4;
    sprite.width = bitmap.width;
    sprite.height = bitmap.height;
    sprite.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
    sprite.ready = true;
    g_emoji_sprite_bytes += bytes;
    g_emoji_atlas_dirty = true;
  }
  // Comes after the pixels are copied, and runs for a failed rendering as well.
  trelk_emoji_free(&bitmap);
  const s32 index = static_cast<s32>(g_emoji_sprites.size());
  const bool ready = sprite.ready;
  g_emoji_sprites.push_back(std::move(sprite));
  table.emplace(key, index);
  return ready ? index : -1;
}

// Appends bytes while room is left; false once the output is full.
bool put(char* out, u64 room, u64& used, const char* bytes, u64 n) {
  // Callers keep `used` at or below `room`; the unsigned subtraction would wrap otherwise.
  const u64 take = std::min(n, room - used);
  std::memcpy(out + used, bytes, take);
  used += take;
  return take == n;
}

}  // namespace

// The table holds indexes into the sprite list, so the two are emptied together.
void emoji_sprites_reset() {
  g_emoji_sprites.clear();
  lookup().clear();
  g_emoji_sprite_bytes = 0;
  g_emoji_atlas_dirty = false;
}

char* emoji_display(const char* text, char* out, u64 size) {
  if (out == nullptr || size == 0) return nullptr;
  out[0] = '\0';
  if (text == nullptr || text[0] == '\0') return out;
  const u64 n = std::strlen(text);
  const u64 room = size - 1;
  u64 used = 0, p = 0;
  while (p < n && used < room) {
    u64 start = n, length = 0;
    // A match counts only if it starts at or after `p` and has a length, which guarantees that
    // each round moves forward.
    const bool found = trelk_emoji_scan(text, n, p, &start, &length) != 0 && start >= p && start < n && length > 0;
    if (!found) start = n;
    // With no further emoji, `start` is the end of the text: the rest is copied and the loop ends.
    if (!put(out, room, used, text + p, start - p) || !found) break;
    length = std::min(length, n - start);
    const s32 sprite = g_emoji_px != 0 ? sprite_for(std::string_view(text + start, length)) : -1;
    if (sprite >= 0) {
      char glyph[4];
      encode(g_emoji_sprites[sprite].codepoint, glyph);
      // Checked beforehand because `put` would write part of the character.
      if (used + 4 > room) break;
      put(out, room, used, glyph, 4);
    } else if (!put(out, room, used, text + start, length)) {
      break;
    }
    p = start + length;
  }
  out[used] = '\0';
  return out + used;
}

void emoji_restore(const char* display, char* out) {
  if (out == nullptr) return;
  constexpr u64 kRoom = 1023;
  u64 used = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(display != nullptr ? display : "");
  const u64 n = std::strlen(reinterpret_cast<const char*>(s));
  for (u64 i = 0; i < n;) {
    const unsigned char lead = s[i];
    u64 width = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    for (u64 k = 1; k < width; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
        width = 1;  // a lead byte without its continuation bytes stands alone
        break;
      }
    }
    std::string_view piece(reinterpret_cast<const char*>(s + i), width);
    if (width == 4) {
      const u32 cp =
          ((lead & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      // Other private-use characters, beyond the sprites in the list, pass through unchanged.
      if (cp >= kEmojiFirstCodepoint && cp < kEmojiFirstCodepoint + g_emoji_sprites.size()) {
        piece = g_emoji_sprites[cp - kEmojiFirstCodepoint].sequence;
      }
    }
    // A four-byte character may grow into a longer sequence, so room is checked for the whole
    // piece, leaving byte 1024 for the terminator.
    if (used + piece.size() > kRoom) break;
    std::memcpy(out + used, piece.data(), piece.size());
    used += piece.size();
    i += width;
  }
  out[used] = '\0';
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
  if (data == nullptr || data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  char plain[1024], shown[1024];
  // Earlier glyphs go back to their sequences first, so that newly typed text is scanned together
  // with the emoji before it.
  emoji_restore(data->Buf, plain);
  emoji_display(plain, shown, sizeof shown);
  const u64 length = std::strlen(shown);
  if (std::strcmp(shown, data->Buf) == 0 || length >= static_cast<u64>(data->BufSize)) return 0;
  char prefix[1024], prefix_plain[1024], prefix_shown[1024];
  const u64 cursor = std::min<u64>(static_cast<u64>(std::max(0, data->CursorPos)),
                                   std::min<u64>(static_cast<u64>(data->BufTextLen), sizeof prefix - 1));
  std::memcpy(prefix, data->Buf, cursor);
  prefix[cursor] = '\0';
  // The cursor is a byte offset, so it is found again by converting the text before it: after "a"
  // and a six-byte emoji drawn as a sprite, 7 becomes 5. This must precede the deletion, which
  // changes the buffer.
  emoji_restore(prefix, prefix_plain);
  emoji_display(prefix_plain, prefix_shown, sizeof prefix_shown);
  const int new_cursor = static_cast<int>(std::strlen(prefix_shown));
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, shown);
  data->CursorPos = data->SelectionStart = data->SelectionEnd = new_cursor;
  return 0;
}
