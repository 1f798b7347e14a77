// Weak stand-ins for the shell entries the screens call, so that screen tests link before the shell's
// own definitions are part of the program; any real definition linked in takes their place.
#include <cstring>
#include <filesystem>
#include <string>

#include "base/types.hpp"

extern "C++" {
__attribute__((weak)) const char* launcher_i18n_text(const char* text) { return text != nullptr ? text : ""; }

__attribute__((weak)) u64 launcher_assets_dir_resolve(const char* folder, char* out, u64 size) {
  if (folder == nullptr || out == nullptr || size == 0) return 0;
  std::string text = folder;
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  std::error_code ec;
  if (!text.empty() && std::filesystem::is_directory(std::filesystem::path(text) / "assets", ec)) text += "/assets";
  if (text.empty() || text.size() + 1 > size) return 0;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return text.size();
}

__attribute__((weak)) bool launcher_native_file_picker_available() { return false; }
__attribute__((weak)) int launcher_try_pick_file(const char*, const char* const*, int, const char*, char*, u64) {
  return -1;
}
__attribute__((weak)) int launcher_try_pick_folder_in(const char*, const char*, char*, u64) { return -1; }
__attribute__((weak)) int launcher_try_pick_save_file(const char*, const char* const*, int, const char*, char*, u64) {
  return -1;
}
}

#include <cstdlib>

#include "launcher/emoji/emoji.hpp"

extern "C++" {
// Emoji sequences as the stand-in knows them: any four-byte character, or U+26A1, each extended by
// U+200D joins; a bitmap is a 4 x 4 opaque square.
__attribute__((weak)) int trelk_emoji_scan(const char* text, u64 length, u64 start, u64* out_start, u64* out_length) {
  if (text == nullptr || out_start == nullptr || out_length == nullptr) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const auto element = [&](u64 i) -> u64 {
    if (i + 4 <= length && s[i] >= 0xF0 && s[i] <= 0xF4) return 4;
    if (i + 3 <= length && s[i] == 0xE2 && s[i + 1] == 0x9A && s[i + 2] == 0xA1) return 3;
    return 0;
  };
  for (u64 i = start; i < length; ++i) {
    u64 n = element(i);
    if (n == 0) continue;
    u64 end = i + n;
    while (end + 3 <= length && s[end] == 0xE2 && s[end + 1] == 0x80 && s[end + 2] == 0x8D && element(end + 3) != 0) {
      end += 3 + element(end + 3);
    }
    *out_start = i;
    *out_length = end - i;
    return 1;
  }
  return 0;
}

__attribute__((weak)) int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  if (sequence == nullptr || length == 0 || pixel_size < 1 || out == nullptr) return 0;
  out->width = out->height = 4;
  out->pixels = static_cast<u8*>(std::malloc(4 * 4 * 4));
  for (int i = 0; i < 64; ++i) out->pixels[i] = 0xFF;
  return 1;
}

__attribute__((weak)) void trelk_emoji_free(TrelkEmojiBitmap* bitmap) {
  if (bitmap == nullptr) return;
  std::free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
}
}
