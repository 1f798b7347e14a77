// The flag sheet: a PNG of 26 x 26 equal cells, row = first letter, column = second letter, scaled to the
// requested height by averaging each output pixel's source box with alpha weights.
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher/emoji/emoji.hpp"
#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

namespace {

constexpr int kLetters = 26;

struct FlagSheet {
  std::vector<u8> pixels;  // RGBA; empty when no sheet is loaded
  s32 width = 0;
  s32 cell_w = 0, cell_h = 0;
  std::array<std::array<u8, kLetters>, kLetters> present{};
};

// The one sheet of the process: the load writes it, the queries and the renderer read it. There is
// no lock, so a load must not overlap them.
FlagSheet& sheet() {
  static FlagSheet instance;
  return instance;
}

// The letter's index 0..25 for A-Z or a-z, else -1.
int letter_index(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// For values of zero or more only, since the cast cuts toward zero.
int round_half_up(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

bool trelk_emoji_flags_load(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  // The path is UTF-8; the platform layer opens it, as libpng's own open would read it in the system's
  // code page on Windows.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      sablon::platform::open_regular_c_file(sablon::platform::path_from_utf8(path), "rb"), &std::fclose);
  if (file == nullptr) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&image, file.get()) == 0) return false;
  // Set between the two read calls: the first fills in the file's own format, and this makes the
  // second convert to four bytes a pixel, which PNG_IMAGE_SIZE and all the offsets below count on.
  image.format = PNG_FORMAT_RGBA;
  // Both sides must divide by 26, or the cells would drift across the sheet. The limit of 16384
  // also bounds the decoded size: the largest side that passes is 16380, about 1 GiB of pixels
  // when square.
  const bool shape_ok = image.width >= kLetters && image.height >= kLetters && image.width % kLetters == 0 &&
                        image.height % kLetters == 0 && image.width <= 1u << 14 && image.height <= 1u << 14;
  if (!shape_ok) {
    png_image_free(&image);
    return false;
  }
  std::vector<u8> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  // The shared sheet is touched only from here on, after the decode has succeeded, so each earlier
  // return leaves the old flags usable.
  FlagSheet& s = sheet();
  s.pixels = std::move(pixels);
  s.width = static_cast<s32>(image.width);
  s.cell_w = static_cast<s32>(image.width / kLetters);
  s.cell_h = static_cast<s32>(image.height / kLetters);
  for (int r = 0; r < kLetters; ++r) {
    for (int k = 0; k < kLetters; ++k) {
      // A cell counts as a flag once one pixel in it is not fully transparent. For a blank cell
      // trelk_emoji_flags_has says no, and trelk_emoji_render goes on to the colour renderer.
      u8 found = 0;
      for (s32 y = 0; y < s.cell_h && found == 0; ++y) {
        const u8* row = s.pixels.data() + (static_cast<u64>(r * s.cell_h + y) * s.width + k * s.cell_w) * 4;
        for (s32 x = 0; x < s.cell_w; ++x) {
          if (row[x * 4 + 3] > 0) {
            found = 1;
            break;
          }
        }
      }
      s.present[r][k] = found;
    }
  }
  return true;
}

bool trelk_emoji_flags_available() { return !sheet().pixels.empty(); }

bool trelk_emoji_flags_has(char first, char second) {
  const int r = letter_index(first), k = letter_index(second);
  return r >= 0 && k >= 0 && trelk_emoji_flags_available() && sheet().present[r][k] != 0;
}

bool trelk_emoji_flags_code(const char* text, u64 length, char* first, char* second) {
  if (text == nullptr || length != 8) return false;
  const auto* s = reinterpret_cast<const u8*>(text);
  for (int i = 0; i < 2; ++i) {
    const u8* p = s + i * 4;
    // Regional indicators run from F0 9F 87 A6 for A to F0 9F 87 BF for Z, so the last byte alone
    // gives the letter: A9 - A6 = 3 is 'D'. Whether the sheet holds that flag is not asked here.
    if (p[0] != 0xF0 || p[1] != 0x9F || p[2] != 0x87 || p[3] < 0xA6 || p[3] > 0xBF) return false;
  }
  if (first != nullptr) *first = static_cast<char>('A' + (s[3] - 0xA6));
  if (second != nullptr) *second = static_cast<char>('A' + (s[7] - 0xA6));
  return true;
}

bool trelk_emoji_flags_render(char first, char second, int pixel_size, TrelkEmojiBitmap* out) {
  if (out == nullptr) return false;
  *out = {};
  if (!trelk_emoji_flags_has(first, second) || pixel_size <= 0 || pixel_size > 4096) return false;
  const FlagSheet& s = sheet();
  // The width follows the cell's proportions: a 72 x 48 cell at 16 pixels tall becomes 24 wide.
  const int width = round_half_up(static_cast<double>(s.cell_w) * pixel_size / s.cell_h);
  if (width <= 0 || width > 4096) return false;
  // Allocated with malloc because trelk_emoji_free releases the pixels with free.
  auto* pixels = static_cast<u8*>(std::malloc(static_cast<u64>(width) * pixel_size * 4));
  if (pixels == nullptr) return false;
  const s32 cell_x = letter_index(second) * s.cell_w, cell_y = letter_index(first) * s.cell_h;
  const double step_x = static_cast<double>(s.cell_w) / width, step_y = static_cast<double>(s.cell_h) / pixel_size;
  // The whole source pixels behind one output pixel. Shrinking 48 rows to 20 has a step of 2.4, so
  // output row 1 reads rows 2 and 3. When enlarging, begin + 1 keeps at least one pixel in the
  // box, and the limit stops the last box from reaching into the next flag's cell.
  const auto span = [](int i, double step, s32 limit) {
    const s32 begin = static_cast<s32>(i * step);
    const s32 end = std::min(limit, std::max(begin + 1, static_cast<s32>((i + 1) * step)));
    return std::pair{begin, end};
  };
  for (int i = 0; i < pixel_size; ++i) {
    const auto [y0, y1] = span(i, step_y, s.cell_h);
    for (int j = 0; j < width; ++j) {
      const auto [x0, x1] = span(j, step_x, s.cell_w);
      double sr = 0, sg = 0, sb = 0, sa = 0;
      int count = 0;
      for (s32 y = y0; y < y1; ++y) {
        const u8* row = s.pixels.data() + (static_cast<u64>(cell_y + y) * s.width + cell_x) * 4;
        for (s32 x = x0; x < x1; ++x) {
          const u8* p = row + x * 4;
          const double a = p[3] / 255.0;
          // Colours are weighted by alpha so that hidden colour in transparent pixels does not
          // darken the edges. One opaque red pixel and one transparent black one give sr = 255 and
          // sa = 1: red stays 255, while alpha, averaged over both, becomes 128.
          sr += p[0] * a, sg += p[1] * a, sb += p[2] * a, sa += a;
          ++count;
        }
      }
      u8* o = pixels + (static_cast<u64>(i) * width + j) * 4;
      // With no visible pixel in the box the division by sa below would be by zero.
      if (count == 0 || sa <= 0) {
        std::memset(o, 0, 4);
        continue;
      }
      o[0] = static_cast<u8>(round_half_up(sr / sa));
      o[1] = static_cast<u8>(round_half_up(sg / sa));
      o[2] = static_cast<u8>(round_half_up(sb / sa));
      o[3] = static_cast<u8>(round_half_up(sa / count * 255));
    }
  }
  out->width = width;
  out->height = pixel_size;
  out->pixels = pixels;
  return true;
}
