// The menu drawn straight into 0xAARRGGBB pixels with the built-in 5 x 7 font, on the same layout that
// pointer hits use. Spans go a row at a time, four pixels a step; nothing is allocated.
#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "launcher/ingame_menu/glyphs.hpp"
#include "launcher/ingame_menu/menu_record.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Draws the menu or, when it is closed, just a toast into the caller's pixel buffer. The frame is
// first dimmed and the panel laid over it in one pass; then come outline, headings, rows, buttons
// or help, status and toast, each painting over what is there. Shapes and glyphs end in `rect`,
// which clips and picks a solid fill or a blend. Positions come from runtime_layout, and the value
// boxes repeat the arithmetic of the pointer test, so the two must change together. Drawing also
// uses up the status ticks.
struct Frame {
  u8* pixels;
  s32 width, height, stride;
  u32* row(s32 y) const { return reinterpret_cast<u32*>(pixels + static_cast<s64>(y) * stride); }
};

struct Colours {
  u32 text, muted, highlight, accent, line, panel;
};

// Channels are clamped and truncated, so 0.5 gives 127. The top byte stays 0; the fill and blend
// code supplies the opaque alpha.
u32 rgb(const ZavColor& c) {
  const auto channel = [](f32 v) { return static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

void fill_span(u32* p, s32 n, u32 colour) {
  s32 i = 0;
  for (; i + 4 <= n; i += 4) p[i] = p[i + 1] = p[i + 2] = p[i + 3] = colour;
  for (; i < n; ++i) p[i] = colour;
}

// x / 255 with integer division, exact for every x up to 255 x 255.
template <typename T>
T divide_by_255(T x) {
  // Truncates: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1, and 65025 gives 65280 >> 8 = 255.
  // No sum passes 65535, so it also holds in 16-bit channels.
  return (x + 1 + (x >> 8)) >> 8;
}

// `alpha` must not pass 255, or `keep` wraps. It truncates as `apply` does, so the leftover pixels
// of a span match those done in fours.
u32 blend_pixel(u32 old, u32 colour, u32 alpha) {
  const u32 keep = 255 - alpha;
  const u32 r = divide_by_255(((colour >> 16) & 0xFF) * alpha + ((old >> 16) & 0xFF) * keep);
  const u32 g = divide_by_255(((colour >> 8) & 0xFF) * alpha + ((old >> 8) & 0xFF) * keep);
  const u32 b = divide_by_255((colour & 0xFF) * alpha + (old & 0xFF) * keep);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Two pixels as eight 16-bit channels, two such halves a step of four pixels; alpha comes out as 0xFF.
using Bytes8 = u8 __attribute__((vector_size(8)));
using Wide8 = u16 __attribute__((vector_size(16)));

// A blend worked out ahead of the pixels: result = (old * keep + add) / 255. `colour` and `alpha`
// stay alongside for the leftover pixels.
struct Tint {
  Wide8 add, keep;
  u32 colour, alpha;
};

Tint tint_of(u32 colour, u32 alpha) {
  Tint t{{}, {}, colour, alpha};
  for (int i = 0; i < 8; ++i) {
    const u32 channel = (colour >> (8 * (i % 4))) & 0xFF;
    // A little-endian pixel lies in memory as blue, green, red, alpha. The alpha lane gets add
    // 65025 and keep 0, so it comes out as 65025 / 255 = 255 whatever was there.
    t.add[i] = static_cast<u16>(i % 4 == 3 ? 255 * 255 : channel * alpha);
    t.keep[i] = static_cast<u16>(i % 4 == 3 ? 0 : 255 - alpha);
  }
  return t;
}

// x / 255 for every 16-bit x is (x * 0x8081) >> 23: the high half of the product, shifted by 7.
Wide8 apply(Wide8 channels, const Tint& t) {
  // At most 255 * alpha + 255 * (255 - alpha) = 65025, so the 16-bit lanes cannot overflow.
  const Wide8 sum = channels * t.keep + t.add;
#if defined(__SSE2__)
  return reinterpret_cast<Wide8>(
      _mm_srli_epi16(_mm_mulhi_epu16(reinterpret_cast<__m128i>(sum), _mm_set1_epi16(static_cast<short>(0x8081))), 7));
#else
  return divide_by_255(sum);
#endif
}

// Blends a span with each tint in turn, reading and writing the pixels once.
template <typename... Tints>
void blend_span(u32* p, s32 n, const Tints&... tints) {
  // Loads and stores go through memcpy because a span can start at a pixel that is not 8-byte
  // aligned.
  const auto two = [&](u32* at) {
    Bytes8 bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    Wide8 channels = __builtin_convertvector(bytes, Wide8);
    ((channels = apply(channels, tints)), ...);
    const Bytes8 out = __builtin_convertvector(channels, Bytes8);
    std::memcpy(at, &out, sizeof out);
  };
  s32 i = 0;
  for (; i + 4 <= n; i += 4) {
    two(p + i);
    two(p + i + 2);
  }
  for (; i < n; ++i) ((p[i] = blend_pixel(p[i], tints.colour, tints.alpha)), ...);
}

void rect(const Frame& f, s32 x, s32 y, s32 w, s32 h, u32 colour, u32 alpha = 255) {
  // Clips to the frame; the far edge is added in 64 bits so that a large width cannot wrap.
  const s32 x0 = std::max(0, x), y0 = std::max(0, y);
  const s32 x1 = static_cast<s32>(std::min<s64>(f.width, s64{x} + w));
  const s32 y1 = static_cast<s32>(std::min<s64>(f.height, s64{y} + h));
  if (x0 >= x1 || y0 >= y1) return;
  const u32 opaque = 0xFF000000u | colour;
  for (s32 row = y0; row < y1; ++row) {
    if (alpha >= 255) {
      fill_span(f.row(row) + x0, x1 - x0, opaque);
    } else {
      blend_span(f.row(row) + x0, x1 - x0, tint_of(colour, alpha));
    }
  }
}

// The game dimmed over the whole frame and the panel's fill over that, in one pass over the pixels.
void backdrop_and_panel(const Frame& f, u32 dim, const UiRect& panel, u32 colour, u32 alpha) {
  const Tint backdrop = tint_of(0, dim), fill = tint_of(colour, alpha);
  // The panel's edges are held inside the frame and in order, so the three spans below cover each
  // row exactly once.
  const s32 x0 = std::clamp(panel.x, 0, f.width), x1 = std::clamp(panel.x + panel.w, x0, f.width);
  for (s32 y = 0; y < f.height; ++y) {
    u32* row = f.row(y);
    if (y < panel.y || y >= panel.y + panel.h || x0 == x1) {
      blend_span(row, f.width, backdrop);
      continue;
    }
    blend_span(row, x0, backdrop);
    blend_span(row + x0, x1 - x0, backdrop, fill);
    blend_span(row + x1, f.width - x1, backdrop);
  }
}

void outline(const Frame& f, s32 x, s32 y, s32 w, s32 h, s32 t, u32 colour) {
  rect(f, x, y, w, t, colour);
  rect(f, x, y + h - t, w, t, colour);
  rect(f, x, y, t, h, colour);
  rect(f, x + w - t, y, t, h, colour);
}

// Each counted character takes 6 * s: 5 of glyph and 1 of gap. Bytes from 128 up are left out here
// and in draw_text, so the measured width fits the drawn text.
s32 text_width(std::string_view text, s32 s) {
  s32 n = 0;
  for (char c : text) n += static_cast<u8>(c) < 128 ? 1 : 0;
  return s * n * 6;
}

void draw_text(const Frame& f, s32 x, s32 y, s32 s, u32 colour, std::string_view text, s32 limit) {
  for (char ch : text) {
    const u8 c = static_cast<u8>(ch);
    if (c >= 128) continue;
    // Text stops before the first character that would cross `limit`, so none is cut in half.
    if (x + 5 * s > limit) return;
    const MenuGlyph& glyph = menu_glyph(c);
    for (s32 row = 0; row < 7; ++row) {
      for (s32 col = 0; col < 5; ++col) {
        // Bit 4 is the leftmost of the five columns.
        if ((glyph[row] >> (4 - col)) & 1) rect(f, x + col * s, y + row * s, s, s, colour);
      }
    }
    x += 6 * s;
  }
}

void render_toast_argb(const TrelkRuntimeUi* ui, const Frame& f, const Colours& c, s32 s) {
  // Eight lines at most, title included; further body lines are dropped. An empty line inside the
  // body keeps its place, while a newline at its very end adds none.
  std::array<std::string_view, 8> lines{};
  s32 count = 0;
  const bool titled = ui->toast_title[0] != '\0';
  if (titled) lines[count++] = ui->toast_title;
  std::string_view body(ui->toast_body);
  while (!body.empty() && count < 8) {
    const auto cut = body.find('\n');
    lines[count++] = body.substr(0, cut);
    if (cut == std::string_view::npos) break;
    body.remove_prefix(cut + 1);
  }
  if (count == 0) return;
  s32 widest = 0;
  for (s32 i = 0; i < count; ++i) widest = std::max(widest, text_width(lines[i], s));
  const s32 bw = std::min(widest + 8 * s, f.width - 2 * s);
  // Lines are 9 * s apart: a title and two body lines at scale 1 give 27 + 6 = 33.
  const s32 bh = s * count * 9 + 6 * s;
  const s32 x = (f.width - bw) / 2, y = 4 * s;
  rect(f, x, y, bw, bh, c.panel, static_cast<u32>(230.0f * ui->menu_opacity));
  outline(f, x, y, bw, bh, std::max(1, s / 2), c.accent);
  for (s32 i = 0; i < count; ++i) {
    draw_text(f, x + 4 * s, 8 * s + i * 9 * s, s, i == 0 && titled ? c.accent : c.text, lines[i], x + bw - 4 * s);
  }
}

constexpr std::string_view kFolderHelp = "ENTER OPEN  ESC BACK";
constexpr std::string_view kPageHelp = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";

}  // namespace

void trelk_runtime_ui_render_argb8888(TrelkRuntimeUi* ui, u32* pixels, int width, int height, int stride) {
  // `stride` is in bytes and must hold a full row of 4-byte pixels.
  if (ui == nullptr || pixels == nullptr || width <= 0 || height <= 0 || s64{stride} < s64{width} * 4) return;
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, ui->config.theme_id);
  const Colours c{rgb(theme.text),    rgb(theme.text_muted), rgb(theme.control_hovered),
                  rgb(theme.accent2), rgb(theme.border),     rgb(theme.panel)};
  const Frame f{reinterpret_cast<u8*>(pixels), width, height, stride};
  if (!ui->open) {
    if (trelk_runtime_ui_toast_visible(ui)) render_toast_argb(ui, f, c, std::max(1, height / 224));
    return;
  }
  const TrelkRuntimeUiLayout l = runtime_layout(ui, width, height);
  const s32 s = l.scale;
  const auto [px, py, pw, ph] = l.panel;
  const s32 right = px + pw - 8 * s;

  // The default dim of 150 / 255 comes to an alpha of about 130 here, and a dim of 1.0 to about
  // 221.
  backdrop_and_panel(f, std::min<u32>(255, static_cast<u32>(130.0f * ui->backdrop_dim / 0.5882353f)), l.panel, c.panel,
                     static_cast<u32>(238.0f * ui->menu_opacity));
  outline(f, px, py, pw, ph, s, c.accent);

  draw_text(f, px + 8 * s, py + 8 * s, s, c.accent, menu_title(ui), right);
  char second[192];
  menu_second_heading(ui, second, sizeof second);
  draw_text(f, std::max(px + 8 * s, right - text_width(second, s)), py + 8 * s + l.subtitle_drop, s, c.muted, second,
            right);
  rect(f, px + 8 * s, py + 24 * s + l.subtitle_drop, pw - 16 * s, s, c.line);

  const u64 selection = ui->in_section ? ui->row : ui->page;
  MenuRow selected_row{};
  bool selected_found = false;
  for (s32 k = 0; k < l.visible_rows && l.first_row + k < l.row_count; ++k) {
    const u64 index = l.first_row + static_cast<u64>(k);
    const bool selected = index == selection;
    const s32 ty = l.list_top + k * l.row_height, by = ty - s;
    if (selected) rect(f, px + 4 * s, ty - 3 * s, pw - 8 * s, l.row_height, c.highlight);
    MenuRow row{};
    std::string_view name;
    if (!ui->in_section) {
      name = ui->pages[index];
    } else if (menu_row_at(ui, index, &row)) {
      // Kept for the help line, which is drawn after the loop.
      if (selected) selected_row = row, selected_found = true;
      name = row.folder;
    } else {
      continue;
    }
    if (row.item == nullptr) {
      draw_text(f, px + 8 * s, ty, s, selected ? c.text : c.muted, name, right - 12 * s);
      draw_text(f, right - 5 * s, ty, s, selected ? c.accent : c.muted, ">", right);
      continue;
    }
    const bool enabled = trelk_runtime_ui_item_enabled(ui, row.item) != 0;
    const u32 colour = enabled && selected ? c.text : c.muted;
    char value[96];
    menu_value_text(ui, row.item, value, sizeof value);
    const s32 vw = text_width(value, s);
    const std::string_view label = row.item->label != nullptr ? row.item->label : "";
    if (l.touch && menu_has_value_boxes(*row.item)) {
      // These sums must stay equal to those in hit_test, down to the value text, or taps miss the
      // drawn boxes.
      const s32 plus_x = right - 22 * s, minus_x = right - 22 * s - 8 * s - vw - 22 * s;
      outline(f, minus_x, by, 22 * s, 22 * s, s, c.line);
      outline(f, plus_x, by, 22 * s, 22 * s, s, c.line);
      draw_text(f, px + 8 * s, ty, s, colour, label, minus_x - 4 * s);
      draw_text(f, minus_x + 22 * s + 4 * s, ty, s, colour, value, plus_x - 4 * s);
      draw_text(f, minus_x + 8 * s, by + 15 * s / 2, s, colour, "-", right);
      draw_text(f, plus_x + 8 * s, by + 15 * s / 2, s, colour, "+", right);
    } else {
      draw_text(f, px + 8 * s, ty, s, colour, label, right - vw - 8 * s);
      draw_text(f, right - vw, ty, s, enabled && selected ? c.accent : colour, value, right);
    }
  }

  rect(f, px + 8 * s, l.list_bottom - 4 * s, pw - 16 * s, s, c.line);
  if (l.touch) {
    for (s32 i = 0; i < 4; ++i) {
      const UiRect& b = l.buttons[i];
      outline(f, b.x, b.y, b.w, b.h, s, c.line);
      const std::string_view label = kTouchButtonLabels[i];
      draw_text(f, b.x + (b.w - text_width(label, s)) / 2, b.y + (b.h - 7 * s) / 2, s, c.text, label, right);
    }
  } else {
    // A selected folder gets its own help and an item its `help` text when it has one; the rest,
    // the page list included, shows the general keys.
    std::string_view help = kPageHelp;
    if (ui->in_section && selected_found && selected_row.item == nullptr) {
      help = kFolderHelp;
    } else if (ui->in_section && selected_found && selected_row.item->help != nullptr &&
               selected_row.item->help[0] != '\0') {
      help = selected_row.item->help;
    }
    draw_text(f, px + 8 * s, l.list_bottom + 3 * s, s, c.muted, help, right);
  }
  if (ui->status_ticks > 0) {
    // In the touch layout the status goes below the buttons, which end at list_bottom + 23 * s.
    draw_text(f, right - text_width(ui->status, s), l.touch ? l.list_bottom + 24 * s : py + ph - 12 * s, s, c.accent,
              ui->status, right);
    // One tick per drawn frame. At 0 the text goes and a pending confirmation lapses with it,
    // since run_action and trelk_runtime_ui_confirm both need ticks above 0.
    --ui->status_ticks;
  }
  if (trelk_runtime_ui_toast_visible(ui)) render_toast_argb(ui, f, c, s);
}
