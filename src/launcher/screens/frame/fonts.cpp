// Fonts, style and logical display of the launcher window. The base font carries the Japanese, symbol
// and monochrome emoji fonts merged in, and a small loader of our own that serves the colour-emoji
// sprites as glyphs U+F0000 + i; the atlas grows by itself as glyphs are first drawn.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>

#include "launcher/emoji/emoji.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/theme/theme.hpp"
#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

namespace {

// Builds the font atlas and style for a theme, and tells ImGui the logical window size and mouse
// position. apply_scale empties the atlas, adds the base font, merges the others into it and adds
// the sprite source last, once the sprites match the theme's pixel size. ImGui later calls that
// source back while text is drawn, and it reads the shared sprite table, so the table must stay
// alive and in step with the atlas. apply_logical_display touches no fonts; it fills input fields
// that ImGui reads when a frame starts.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
// Pairs of first and last codepoint, ended by 0. ImGui keeps the pointer rather than a copy, so
// such a table must live as long as the font.
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
// These codepoints lie above 0xFFFF, so ImWchar must be 32 bits wide; with 16 bits the list would
// not compile.
const ImWchar kEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};
// The SDL video drivers with a global mouse position.
constexpr const char* kWhitelist[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};

bool s_logged = false;
// The theme's font size the sprites are laid out against.
float s_sprite_font_size = 18;

// The codepoint's distance from the first one is the index, so first + 2 is sprite 2. Null covers
// a codepoint outside the table and a sprite without pixels, such as one left out by the budget.
const EmojiSprite* ready_sprite(ImWchar codepoint) {
  if (codepoint < kEmojiFirstCodepoint) return nullptr;
  const u64 index = static_cast<u64>(codepoint) - kEmojiFirstCodepoint;
  if (index >= g_emoji_sprites.size()) return nullptr;
  const EmojiSprite& s = g_emoji_sprites[index];
  return s.ready && s.width > 0 && s.height > 0 && !s.pixels.empty() ? &s : nullptr;
}

// Shares its test with the glyph loader, so ImGui is not promised a glyph that then has no pixels.
bool sprite_contains(ImFontAtlas*, ImFontConfig*, ImWchar codepoint) { return ready_sprite(codepoint) != nullptr; }

// Serves two kinds of request: given out_advance_x, it reports only the width and leaves out_glyph
// alone; otherwise it fills the glyph and copies the bitmap into the atlas.
bool sprite_load_glyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void*, ImWchar codepoint,
                       ImFontGlyph* out_glyph, float* out_advance_x) {
  const EmojiSprite* s = ready_sprite(codepoint);
  if (s == nullptr) return false;
  // Drawn at the size asked for, from the sprite rendered at the theme's size.
  const float k = s_sprite_font_size > 0 ? baked->Size / s_sprite_font_size : 1.0f;
  const float advance = (s->width + 1) * k;
  if (out_advance_x != nullptr) {
    *out_advance_x = advance;
    return true;
  }
  out_glyph->Codepoint = codepoint;
  out_glyph->AdvanceX = advance;
  // The atlas receives the bitmap at its own size; only the quad set below is scaled. A full atlas
  // gives an invalid id, which must not be looked up.
  const ImFontAtlasRectId pack = ImFontAtlasPackAddRect(atlas, s->width, s->height);
  if (pack == ImFontAtlasRectId_Invalid) return false;
  ImTextureRect* r = ImFontAtlasPackGetRect(atlas, pack);
  out_glyph->X0 = 0;
  // Centres the sprite in the line: size 18 and a scaled height of 14 give a top of 2 and a bottom
  // of 16.
  out_glyph->Y0 = (baked->Size - s->height * k) * 0.5f;
  out_glyph->X1 = s->width * k;
  out_glyph->Y1 = out_glyph->Y0 + s->height * k;
  out_glyph->Visible = true;
  // Keeps the sprite's own colours: ImGui then applies only the alpha of the text colour.
  out_glyph->Colored = true;
  out_glyph->PackId = pack;
  ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, out_glyph, r, s->pixels.data(), ImTextureFormat_RGBA32,
                                     s->width * 4);
  return true;
}

const ImFontLoader* sprite_loader() {
  // Built once and kept until the program ends, because font sources hold only a pointer to their
  // loader.
  static ImFontLoader loader = [] {
    ImFontLoader l;
    l.Name = "launcher colour emoji";
    l.FontSrcContainsGlyph = sprite_contains;
    l.FontBakedLoadGlyph = sprite_load_glyph;
    return l;
  }();
  return &loader;
}

// Probing first lets optional fonts be null, empty or missing; ImGui's own file loading asserts on
// a file it cannot open.
bool file_opens(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  FILE* f = sablon::platform::open_c_file(sablon::platform::path_from_utf8(path), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Renders every sprite again at a new pixel size, within the pixel budget.
void render_sprites(int px) {
  g_emoji_px = px;
  g_emoji_sprite_bytes = 0;
  for (EmojiSprite& s : g_emoji_sprites) {
    s.pixels.clear();
    s.ready = false;
    s.width = s.height = 0;
    // The budget is tested before a sprite is rendered, so the total can pass it by the last
    // sprite accepted. The sprites after that stay cleared and not ready, which ready_sprite turns
    // into no glyph.
    if (g_emoji_sprite_bytes >= kEmojiByteBudget) continue;
    TrelkEmojiBitmap bitmap{};
    if (trelk_emoji_render(s.sequence.data(), s.sequence.size(), px, &bitmap) == 0) continue;
    if (bitmap.pixels != nullptr && bitmap.width > 0 && bitmap.height > 0) {
      // Widened before multiplying, so the byte count is not computed in int.
      const u64 bytes = static_cast<u64>(bitmap.width) * bitmap.height * 4;
      s.width = bitmap.width;
      s.height = bitmap.height;
      s.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
      s.ready = true;
      g_emoji_sprite_bytes += bytes;
    }
    // The pixels were copied into the sprite above, so the bitmap can go, also when it came back
    // empty.
    trelk_emoji_free(&bitmap);
  }
}

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// True when the current video driver's name begins with one of the drivers that report a global mouse
// position.
bool sdl_has_global_mouse() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* prefix : kWhitelist)
    if (std::strncmp(driver, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// Starts from a fresh dark style, so nothing carries over from an earlier theme and colours not
// set here keep ImGui's dark values.
void build_style(const LauncherTheme* t) {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(t->space_lg, t->space_lg);
  style.WindowRounding = style.ChildRounding = t->radius_lg;
  style.ChildBorderSize = style.FrameBorderSize = 1.0f;
  style.FramePadding = style.ItemSpacing = ImVec2(t->space_md, t->space_sm);
  style.FrameRounding = style.GrabRounding = t->radius_sm;
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = vec(t->text);
  c[ImGuiCol_TextDisabled] = vec(t->text_muted);
  c[ImGuiCol_WindowBg] = vec(t->background);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = vec(t->panel);
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = vec(t->border);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = vec(t->control);
  for (ImGuiCol col : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarGrabHovered,
                       ImGuiCol_ButtonHovered, ImGuiCol_Header, ImGuiCol_HeaderHovered})
    c[col] = vec(t->control_hovered);
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = vec(t->accent);
  c[ImGuiCol_TextLink] = vec(t->accent2);
  c[ImGuiCol_NavCursor] = vec(t->focus_ring);
  ImGui::GetStyle() = style;
}

}  // namespace

void apply_scale(const LauncherTheme* theme, float scale, const char* base_font, const char* japanese_font,
                 const char* symbol_font, const char* emoji_font) {
  if (theme == nullptr) return;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Drops the earlier fonts, so an ImFont pointer kept from before this call is no longer valid.
  atlas->Clear();
  ImFontConfig common;
  common.SizePixels = theme->font_size;
  common.OversampleH = common.OversampleV = 2;
  // Adds pixels without changing the layout: a font of 18 at scale 2 is rasterized at 36 but still
  // takes up 18 units.
  common.RasterizerDensity = scale > 0 ? scale : 1.0f;
  ImFont* font = nullptr;
  if (base_font != nullptr && base_font[0] != '\0' && file_opens(base_font))
    font = atlas->AddFontFromFileTTF(base_font, theme->font_size, &common, kRanges);
  // A font must exist before the merges below, since merge mode adds to the font before it.
  if (font == nullptr) font = atlas->AddFontDefault(&common);
  // Where two sources hold the same codepoint, the one added first wins. The base and symbol
  // ranges overlap at 0x2010 to 0x2027, so the order of the merges matters.
  const auto merge = [&](const char* path, const ImWchar* ranges, bool snap) {
    if (!file_opens(path)) return;
    ImFontConfig cfg = common;
    cfg.MergeMode = true;
    cfg.PixelSnapH = snap;
    atlas->AddFontFromFileTTF(path, theme->font_size, &cfg, ranges);
  };
  merge(japanese_font, atlas->GetGlyphRangesJapanese(), false);
  merge(symbol_font, kSymbolRanges, true);
  merge(emoji_font, kEmojiRanges, true);

  // Rounds to the nearest pixel, 17.6 to 18. A change of scale alone keeps this number, and with
  // it the sprites already rendered.
  const int px = static_cast<int>(theme->font_size + 0.5f);
  if (px != g_emoji_px) render_sprites(px);
  s_sprite_font_size = static_cast<float>(px);
  ImFontConfig sprites = common;
  sprites.MergeMode = true;
  sprites.FontLoader = sprite_loader();
  std::snprintf(sprites.Name, sizeof sprites.Name, "%s", "colour emoji");
  atlas->AddFont(&sprites);
  (void)font;

  g_emoji_atlas_dirty = false;
  if (!s_logged) {
    s_logged = true;
    std::fprintf(stderr, "[tkui] color emoji backend: %s; flags: %s\n", trelk_emoji_backend_name(),
                 trelk_emoji_flags_available() ? "bundled sheet" : "provider");
  }
  build_style(theme);
}

void apply_logical_display(const LauncherPlatform* platform) {
  ImGuiIO& io = ImGui::GetIO();
  if (platform == nullptr || platform->window == nullptr) return;
  if ((SDL_GetWindowFlags(platform->window) & SDL_WINDOW_MINIMIZED) != 0) {
    io.DisplaySize = ImVec2(0, 0);
    return;
  }
  io.DisplaySize = ImVec2(static_cast<float>(platform->logical_width), static_cast<float>(platform->logical_height));
  io.DisplayFramebufferScale = ImVec2(platform->display_scale, platform->display_scale);
  // The global position is used only while this window has the keyboard focus; the ratio test also
  // keeps the division below from dividing by zero.
  if (!sdl_has_global_mouse() || SDL_GetKeyboardFocus() != platform->window || platform->pixel_ratio <= 0) return;
  int wx = 0, wy = 0;
  float gx = 0, gy = 0;
  SDL_GetWindowPosition(platform->window, &wx, &wy);
  SDL_GetGlobalMouseState(&gx, &gy);
  // Desktop position minus window origin, brought to logical units: a mouse at 900, a window at
  // 500 and a ratio of 2 give 200. Left of the window the result is negative, which ImGui accepts.
  io.AddMousePosEvent((gx - wx) / platform->pixel_ratio, (gy - wy) / platform->pixel_ratio);
}
