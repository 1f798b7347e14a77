// Emoji drawn as bitmaps: by the colour font through the host's colour renderer (the system's text
// services on Windows, Pango and Cairo elsewhere), and from a flag sheet written here.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "launcher/emoji/emoji.hpp"
#include "launcher/emoji/premultiplied.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"

namespace {

struct Bitmap {
  TrelkEmojiBitmap raw{};
  ~Bitmap() { trelk_emoji_free(&raw); }
  const u8* at(int x, int y) const { return raw.pixels + (static_cast<u64>(y) * raw.width + x) * 4; }
  // Opaque pixels whose channels differ clearly: drawn in colour, not white or grey.
  int coloured_pixels() const {
    return count([](const u8* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40; });
  }
  // Opaque pixels that are not white: the text is drawn white, so a plain font's glyph has none.
  int font_coloured_pixels() const {
    return count([](const u8* p) { return std::min({p[0], p[1], p[2]}) < 160; });
  }
  double mean_red() const { return mean(0, 0, raw.width); }
  // The mean of one channel over the opaque pixels of columns [x0, x1).
  double mean(int channel, int x0, int x1) const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < raw.height; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (at(x, y)[3] > 200) sum += at(x, y)[channel], ++n;
      }
    }
    return n > 0 ? sum / n : 0;
  }
  template <typename Test>
  int count(Test test) const {
    int n = 0;
    for (int y = 0; y < raw.height; ++y) {
      for (int x = 0; x < raw.width; ++x) n += at(x, y)[3] > 200 && test(at(x, y)) ? 1 : 0;
    }
    return n;
  }
};

bool render(const std::string& text, int px, Bitmap& out) {
  return trelk_emoji_render(text.data(), text.size(), px, &out.raw) != 0;
}

// The colour font's own drawing, whatever flag sheet another test left loaded.
bool render_with_font(const std::string& text, int px, Bitmap& out) {
#ifdef _WIN32
  return trelk_emoji_render_win32(text.data(), text.size(), px, &out.raw) != 0;
#else
  return trelk_emoji_render_pango(text.data(), text.size(), px, &out.raw) != 0;
#endif
}

#ifdef _WIN32
constexpr char kColourRenderer[] = "directwrite";
// Under Wine the colour-emoji family is a stand-in that setup puts in the prefix, and Wine draws through
// OpenGL, so only on a display.
constexpr char kColourFontNeeds[] = "needs the colour emoji font that setup puts in the Wine prefix, and a display";
#else
constexpr char kColourRenderer[] = "pango";
constexpr char kColourFontNeeds[] = "needs fonts-noto-color-emoji";
#endif

// The glyphs that a sequence joined by zero width joiners takes: the colour font joins it into one, but
// Wine's text layout cuts a sequence at its joiners, so there its members stand side by side.
int joined_glyphs(int members) {
#ifdef _WIN32
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) return members;
#endif
  static_cast<void>(members);
  return 1;
}

const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man, woman, girl
const std::string kFlagFr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";                  // F, R
const std::string kThumb = "\xF0\x9F\x91\x8D";                                   // U+1F44D
const std::string kThumbTone = kThumb + "\xF0\x9F\x8F\xBD";                      // medium tone

// Written through a path made from the UTF-8 name, as libpng's own file writing would not do on Windows.
void write_png(const std::string& path, int width, int height, const std::vector<u8>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
  std::string bytes(size, '\0');
  ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr), 0);
  sablon::testing::write_text(sablon::platform::path_from_utf8(path), bytes.substr(0, size));
}

TEST(EmojiRender, SequencesBecomeOneColourGlyphAboutAnEmWide) {
  ASSERT_STREQ(trelk_emoji_backend_name(), kColourRenderer) << kColourFontNeeds;
  ASSERT_EQ(trelk_emoji_backend_available(), 1);
  constexpr int kPx = 32;
  Bitmap face;
  ASSERT_TRUE(render_with_font(kFace, kPx, face));
  EXPECT_GE(face.raw.width, kPx / 2);
  EXPECT_LE(face.raw.width, kPx * 3 / 2);
  struct Case {
    const char* what;
    std::string text;
    int glyphs;
  };
  for (const auto& [what, text, glyphs] :
       {Case{"family", kFamily, joined_glyphs(3)}, {"flag", kFlagFr, 1}, {"skin tone", kThumbTone, 1}}) {
    Bitmap glyph;
    ASSERT_TRUE(render_with_font(text, kPx, glyph)) << what;
    // Two or three glyphs side by side would be two or three times as wide as the single face.
    EXPECT_NEAR(glyph.raw.width, face.raw.width * glyphs, 2 * glyphs) << what;
    EXPECT_EQ(glyph.raw.height, face.raw.height) << what;
    EXPECT_GT(glyph.font_coloured_pixels(), kPx * kPx / 8) << what;
  }
  // The family is the font's grey silhouette; faces and flags carry hues.
  for (const auto& [what, text] : {std::pair{"face", kFace}, {"flag", kFlagFr}, {"skin tone", kThumbTone}}) {
    Bitmap glyph;
    ASSERT_TRUE(render_with_font(text, kPx, glyph)) << what;
    EXPECT_GT(glyph.coloured_pixels(), kPx * kPx / 8) << what;
  }
  // The tone is drawn, not dropped: the toned thumb's mean red differs from the plain yellow one's.
  Bitmap plain, toned;
  ASSERT_TRUE(render_with_font(kThumb, kPx, plain));
  ASSERT_TRUE(render_with_font(kThumbTone, kPx, toned));
  EXPECT_GT(plain.mean_red() - toned.mean_red(), 20);
  // Channels in R, G, B order: the French flag is blue at its staff and red at its end.
  Bitmap flag;
  ASSERT_TRUE(render_with_font(kFlagFr, kPx, flag));
  const int quarter = flag.raw.width / 4;
  EXPECT_GT(flag.mean(2, 0, quarter) - flag.mean(0, 0, quarter), 60);
  EXPECT_GT(
      flag.mean(0, flag.raw.width - quarter, flag.raw.width) - flag.mean(2, flag.raw.width - quarter, flag.raw.width),
      60);
}

TEST(EmojiRender, GlyphsGrowWithTheRequestedSize) {
  ASSERT_STREQ(trelk_emoji_backend_name(), kColourRenderer) << kColourFontNeeds;
  Bitmap large;
  ASSERT_TRUE(render_with_font(kFace, 96, large));
  for (const int px : {12, 16, 24, 48}) {
    Bitmap glyph;
    ASSERT_TRUE(render_with_font(kFace, px, glyph)) << px;
    EXPECT_NEAR(glyph.raw.width, large.raw.width * px / 96.0, 1.5) << px;
    EXPECT_NEAR(glyph.raw.height, large.raw.height * px / 96.0, 1.5) << px;
    EXPECT_GT(glyph.coloured_pixels(), px * px / 8) << px;
  }
}

// Premultiplied B, G, R, A in, straight R, G, B, A out.
TEST(EmojiRender, PixelsComeOutStraight) {
  struct Case {
    std::array<u8, 4> bgra, rgba;
  };
  for (const auto& [bgra, rgba] : {Case{{0, 0, 0, 0}, {0, 0, 0, 0}},
                                   {{10, 20, 30, 255}, {30, 20, 10, 255}},
                                   {{0, 64, 128, 128}, {255, 127, 0, 128}},
                                   {{1, 2, 3, 3}, {255, 170, 85, 3}},
                                   {{200, 0, 9, 100}, {22, 0, 255, 100}}}) {
    std::array<u8, 4> out{};
    emoji_unpremultiply_bgra(bgra.data(), out.data());
    EXPECT_EQ(out, rgba) << int(bgra[0]) << " " << int(bgra[1]) << " " << int(bgra[2]) << " " << int(bgra[3]);
  }
}

TEST(EmojiRender, RefusesWhatItCannotDraw) {
  Bitmap out;
  EXPECT_FALSE(render(kFace, 0, out));
  EXPECT_FALSE(render("", 32, out));
  EXPECT_EQ(trelk_emoji_render(nullptr, 4, 32, &out.raw), 0);
  EXPECT_EQ(trelk_emoji_render(kFace.data(), 4, 32, nullptr), 0);
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += kFace;
  EXPECT_FALSE(render(long_text, 64, out)) << "a layout wider than 1024 pixels";
  EXPECT_EQ(out.raw.pixels, nullptr);
  EXPECT_EQ(out.raw.width, 0);
  EXPECT_FALSE(render("\xF0\x9F\x98", 32, out)) << "a cut sequence";
  EXPECT_FALSE(render("\x80" + kFace, 32, out)) << "a stray continuation byte";
  EXPECT_FALSE(render(kFace + "\xC3\x28", 32, out)) << "a lead byte without its continuation";
  for (const int px : {-1, INT_MIN, 5000, INT_MAX}) {
    EXPECT_FALSE(render(kFace, px, out)) << px;
    EXPECT_EQ(out.raw.pixels, nullptr) << px;
  }
  EXPECT_STREQ(trelk_emoji_freetype_name(), "none");
  EXPECT_EQ(trelk_emoji_render_freetype(kFace.data(), 4, 32, &out.raw), 0);
}

TEST(EmojiFlags, ReadsRegionalIndicatorPairs) {
  char a = 0, b = 0;
  EXPECT_TRUE(trelk_emoji_flags_code(kFlagFr.data(), 8, &a, &b));
  EXPECT_EQ(std::string({a, b}), "FR");
  EXPECT_FALSE(trelk_emoji_flags_code(kFlagFr.data(), 7, &a, &b));
  EXPECT_FALSE(trelk_emoji_flags_code((kFlagFr + "x").data(), 9, &a, &b));
  EXPECT_FALSE(trelk_emoji_flags_code((kFace + kFace).data(), 8, &a, &b));
}

// Runs in one test: the sheet is process-wide, and each step builds on the one before.
TEST(EmojiFlags, LoadsScalesAndKeepsTheSheet) {
  sablon::testing::TemporaryFolder folder("emoji-flags");
  // Cells of 2 x 2: "AA" holds red and blue over a transparent row; "FR" is opaque green; the rest empty.
  std::vector<u8> small(52 * 52 * 4, 0);
  const auto put = [&](int x, int y, std::array<u8, 4> rgba) {
    std::copy_n(rgba.begin(), 4, &small[(y * 52 + x) * 4]);
  };
  put(0, 0, {255, 0, 0, 255});
  put(1, 0, {0, 0, 255, 255});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) put(('R' - 'A') * 2 + x, ('F' - 'A') * 2 + y, {0, 200, 0, 255});
  }
  write_png(folder.file("small.png"), 52, 52, small);
  ASSERT_TRUE(trelk_emoji_flags_load(folder.file("small.png").c_str()));
  EXPECT_TRUE(trelk_emoji_flags_available());
  EXPECT_TRUE(trelk_emoji_flags_has('a', 'A'));
  EXPECT_TRUE(trelk_emoji_flags_has('F', 'r'));
  EXPECT_FALSE(trelk_emoji_flags_has('A', 'B'));
  EXPECT_FALSE(trelk_emoji_flags_has('[', 'A'));

  Bitmap one;
  ASSERT_TRUE(trelk_emoji_flags_render('A', 'A', 1, &one.raw));
  ASSERT_EQ(one.raw.width, 1);
  // Alpha-weighted mean of the 2 x 2 box: (255 + 0) / 2 rounded up, and alpha 2 / 4 of 255, rounded.
  EXPECT_EQ(std::vector<u8>(one.at(0, 0), one.at(0, 0) + 4), (std::vector<u8>{128, 0, 128, 128}));
  Bitmap two;
  ASSERT_TRUE(trelk_emoji_flags_render('A', 'A', 2, &two.raw));
  EXPECT_EQ(std::vector<u8>(two.at(1, 0), two.at(1, 0) + 4), (std::vector<u8>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<u8>(two.at(0, 1), two.at(0, 1) + 4), (std::vector<u8>{0, 0, 0, 0}));

  // The renderer takes a flag the sheet holds from the sheet.
  Bitmap sheet_flag;
  ASSERT_TRUE(render(kFlagFr, 32, sheet_flag));
  EXPECT_EQ(sheet_flag.raw.width, 32);
  EXPECT_EQ(std::vector<u8>(sheet_flag.at(5, 7), sheet_flag.at(5, 7) + 4), (std::vector<u8>{0, 200, 0, 255}));

  // Sheets that do not split into 26 x 26 cells, and files that are no image, leave the sheet as it was.
  write_png(folder.file("wide.png"), 2601, 26, std::vector<u8>(2601 * 26 * 4, 255));
  write_png(folder.file("short.png"), 26, 25, std::vector<u8>(26 * 25 * 4, 255));
  std::ofstream(folder.file("text.png")) << "not an image";
  for (const char* name : {"wide.png", "short.png", "text.png", "missing.png"}) {
    EXPECT_FALSE(trelk_emoji_flags_load(folder.file(name).c_str())) << name;
  }
  EXPECT_FALSE(trelk_emoji_flags_load(""));
  EXPECT_TRUE(trelk_emoji_flags_has('F', 'R'));
  // A sheet whose path is not ASCII (a user's folder often is not) loads as well.
  write_png(folder.file("drapeaux-\xC3\xA9t\xC3\xA9.png"), 52, 52, std::vector<u8>(52 * 52 * 4, 255));
  ASSERT_TRUE(trelk_emoji_flags_load(folder.file("drapeaux-\xC3\xA9t\xC3\xA9.png").c_str()));
  EXPECT_TRUE(trelk_emoji_flags_has('A', 'B'));

  // 2600 x 1300: cells of 100 x 50, so a flag at 32 pixels is 64 x 32.
  std::vector<u8> big(2600 * 1300 * 4, 255);
  write_png(folder.file("big.png"), 2600, 1300, big);
  ASSERT_TRUE(trelk_emoji_flags_load(folder.file("big.png").c_str()));
  Bitmap wide;
  ASSERT_TRUE(trelk_emoji_flags_render('Z', 'Z', 32, &wide.raw));
  EXPECT_EQ(wide.raw.width, 64);
  EXPECT_EQ(wide.raw.height, 32);
  Bitmap none;
  EXPECT_FALSE(trelk_emoji_flags_render('Z', 'Z', 0, &none.raw));
  EXPECT_EQ(none.raw.pixels, nullptr);
}

}  // namespace
