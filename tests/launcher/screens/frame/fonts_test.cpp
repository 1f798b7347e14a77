// The launcher's fonts and style, built from the fonts laid out beside the test program, in a headless
// Dear ImGui context.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/theme/theme.hpp"
#include "support/linux_tools.hpp"

namespace {

class LauncherFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    launcher_theme_for_game(&theme_, "wii");
    const char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    folder_ = std::string(base) + "assets/fonts/";
    emoji_sprites_reset();
  }
  void TearDown() override {
    emoji_sprites_reset();
    ImGui::DestroyContext(context_);
  }
  std::string font(const char* name) const { return folder_ + name; }
  void build(float scale, const std::string& base, const std::string& japanese, const std::string& symbols) {
    apply_scale(&theme_, scale, base.c_str(), japanese.c_str(), symbols.c_str(),
                font("OpenMoji-black-glyf.ttf").c_str());
  }
  ImFont* base_font() const { return ImGui::GetIO().Fonts->Fonts.Size == 1 ? ImGui::GetIO().Fonts->Fonts[0] : nullptr; }

  ImGuiContext* context_ = nullptr;
  LauncherTheme theme_{};
  std::string folder_;
};

TEST_F(LauncherFonts, MergesJapaneseAndSymbolsIntoTheBaseAtTheDisplayDensity) {
  build(2.0f, font("LatoLatin-Regular.ttf"), font("NotoSansJP-Subset.ttf"), font("NotoSansSymbols2-Regular.ttf"));
  ImFont* f = base_font();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->IsGlyphInFont(U'A'));
  EXPECT_TRUE(f->IsGlyphInFont(0x3042));    // hiragana a
  EXPECT_TRUE(f->IsGlyphInFont(0x65E5));    // a kanji
  EXPECT_TRUE(f->IsGlyphInFont(0x2605));    // black star
  EXPECT_FALSE(f->IsGlyphInFont(0x1F600));  // no monochrome emoji font is laid out
  EXPECT_EQ(f->Sources[0]->RasterizerDensity, 2.0f);
  EXPECT_EQ(f->Sources[0]->SizePixels, theme_.font_size);
  // Sizes are logical: the style is the theme's, whatever the scale.
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.FramePadding.x, theme_.space_md);
  EXPECT_EQ(style.ItemSpacing.y, theme_.space_sm);
  EXPECT_EQ(style.WindowPadding.x, theme_.space_lg);
  EXPECT_EQ(style.Colors[ImGuiCol_Text].x, theme_.text.r);
  EXPECT_EQ(style.Colors[ImGuiCol_NavCursor].z, theme_.focus_ring.b);

  build(0.0f, font("LatoLatin-Regular.ttf"), "", font("NotoSansSymbols2-Regular.ttf"));
  f = base_font();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Sources[0]->RasterizerDensity, 1.0f);
  EXPECT_FALSE(f->IsGlyphInFont(0x3042));  // without the Japanese font, kana are simply missing
  EXPECT_TRUE(f->IsGlyphInFont(0x2605));
}

TEST_F(LauncherFonts, AMissingBaseFontFallsBackToTheBuiltInFont) {
  build(1.0f, font("missing.ttf"), font("missing-jp.ttf"), "");
  ImFont* f = base_font();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->Sources[0]->Name).rfind("ProggyClean", 0), 0u) << f->Sources[0]->Name;
  EXPECT_TRUE(f->IsGlyphInFont(U'A'));
}

// Colour emoji are glyphs U+F0000 + i of the base font once rendered; they are rendered again only
// when the rounded font size changes.
TEST_F(LauncherFonts, ColourEmojiSpritesBecomeGlyphsRenderedPerRoundedSize) {
  SABLON_SKIP_ON_WINDOWS("Windows builds have no colour emoji renderer: Pango is not part of them");
  // Sprites are made only once the fonts have a size; a test run alone starts without one.
  build(1.0f, font("LatoLatin-Regular.ttf"), "", "");
  char shown[64];
  emoji_display("\xF0\x9F\x98\x80", shown, sizeof shown);
  ASSERT_EQ(g_emoji_sprites.size(), 1u);
  EXPECT_TRUE(g_emoji_atlas_dirty);
  theme_.font_size = 18;
  build(1.0f, font("LatoLatin-Regular.ttf"), "", "");
  EXPECT_FALSE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_emoji_px, 18);
  ASSERT_TRUE(g_emoji_sprites[0].ready);
  ImFont* f = base_font();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->IsGlyphInFont(kEmojiFirstCodepoint));
  EXPECT_FALSE(f->IsGlyphInFont(kEmojiFirstCodepoint + 1));
  const ImFontGlyph* glyph = f->GetFontBaked(18)->FindGlyphNoFallback(kEmojiFirstCodepoint);
  ASSERT_NE(glyph, nullptr);
  EXPECT_TRUE(glyph->Colored);
  EXPECT_EQ(glyph->AdvanceX, g_emoji_sprites[0].width + 1.0f);

  const u8* pixels = g_emoji_sprites[0].pixels.data();
  theme_.font_size = 18.4f;
  build(1.0f, font("LatoLatin-Regular.ttf"), "", "");
  EXPECT_EQ(g_emoji_px, 18);
  EXPECT_EQ(g_emoji_sprites[0].pixels.data(), pixels);  // not rendered again
  theme_.font_size = 18.5f;
  build(1.0f, font("LatoLatin-Regular.ttf"), "", "");
  EXPECT_EQ(g_emoji_px, 19);
  EXPECT_TRUE(g_emoji_sprites[0].ready);
}

}  // namespace
