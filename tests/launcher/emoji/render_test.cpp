// Emoji drawn as bitmaps: by the colour font through Pango and Cairo, and from a flag sheet written here.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/emoji/emoji.hpp"
#include "support/linux_tools.hpp"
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
  double mean_red() const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < raw.height; ++y) {
      for (int x = 0; x < raw.width; ++x) {
        if (at(x, y)[3] > 200) sum += at(x, y)[0], ++n;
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
  return trelk_emoji_render_pango(text.data(), text.size(), px, &out.raw) != 0;
}

const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man, woman, girl
const std::string kFlagFr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";                  // F, R
const std::string kThumb = "\xF0\x9F\x91\x8D";                                   // U+1F44D
const std::string kThumbTone = kThumb + "\xF0\x9F\x8F\xBD";                      // medium tone

void write_png(const std::string& path, int width, int height, const std::vector<u8>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

TEST(EmojiRender, SequencesBecomeOneColourGlyphAboutAnEmWide) {
  SABLON_SKIP_ON_WINDOWS("Windows builds have no colour emoji renderer: Pango is not part of them");
  ASSERT_STREQ(trelk_emoji_backend_name(), "pango") << "needs fonts-noto-color-emoji";
  ASSERT_EQ(trelk_emoji_backend_available(), 1);
  constexpr int kPx = 32;
  Bitmap face;
  ASSERT_TRUE(render_with_font(kFace, kPx, face));
  for (const auto& [what, text] : {std::pair{"family", kFamily}, {"flag", kFlagFr}, {"skin tone", kThumbTone}}) {
    Bitmap glyph;
    ASSERT_TRUE(render_with_font(text, kPx, glyph)) << what;
    // Two or three glyphs side by side would be two or three times as wide as the single face.
    EXPECT_GE(glyph.raw.width, kPx / 2) << what;
    EXPECT_LE(glyph.raw.width, kPx * 3 / 2) << what;
    EXPECT_NEAR(glyph.raw.width, face.raw.width, 2) << what;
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
