// Any bytes as flags.png: a sheet that loads splits into 26 x 26 cells and every flag it holds renders
// at the asked height; one that does not load leaves the sheet before it in place.
#include <png.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/emoji/emoji.hpp"

namespace {

const std::string& scratch_file(const char* name) {
  static const std::string folder = [] {
    char path[] = "/tmp/sablon-fuzz-flags-XXXXXX";
    if (!::mkdtemp(path)) std::abort();
    return std::string(path);
  }();
  static std::string file;
  file = folder + "/" + name;
  return file;
}

// A 52 x 52 sheet holding only the flag "AA".
void load_baseline() {
  std::vector<std::uint8_t> rgba(52 * 52 * 4, 0);
  for (int i = 0; i < 4; ++i) rgba[(i / 2 * 52 + i % 2) * 4 + 3] = 255;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 52;
  image.format = PNG_FORMAT_RGBA;
  const std::string path = scratch_file("baseline.png");
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) std::abort();
  if (!trelk_emoji_flags_load(path.c_str())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  load_baseline();
  const std::string path = scratch_file("flags.png");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  if (!trelk_emoji_flags_load(path.c_str())) {
    if (!trelk_emoji_flags_has('A', 'A') || trelk_emoji_flags_has('A', 'B')) __builtin_trap();
    return 0;
  }
  for (char first = 'A'; first <= 'Z'; ++first) {
    for (char second = 'A'; second <= 'Z'; ++second) {
      TrelkEmojiBitmap bitmap{};
      const bool held = trelk_emoji_flags_has(first, second);
      if (trelk_emoji_flags_render(first, second, 12, &bitmap) != held) __builtin_trap();
      if (held && (bitmap.height != 12 || bitmap.width <= 0 || bitmap.pixels == nullptr)) __builtin_trap();
      trelk_emoji_free(&bitmap);
    }
  }
  return 0;
}
