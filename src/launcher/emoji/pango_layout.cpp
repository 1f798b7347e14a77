// The colour renderer: a sequence laid out with Pango in the colour-emoji font, drawn white with Cairo onto
// a premultiplied ARGB surface, and handed out as straight RGBA.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <string>

#include "launcher/emoji/emoji.hpp"
#include "launcher/emoji/premultiplied.hpp"

namespace {

constexpr const char* kEmojiFamily = "Noto Color Emoji";
constexpr int kLargestSide = 1024;
constexpr int kProbeSize = 16;

// The Pango context lives for the process once made; `ready` is false when the colour font is missing.
struct PangoRenderer {
  bool tried = false;
  bool ready = false;
  PangoContext* context = nullptr;
};

PangoRenderer& renderer() {
  static PangoRenderer instance;
  return instance;
}

PangoFontDescription* emoji_font(double pixels) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family_static(description, kEmojiFamily);
  pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
  return description;
}

// Starts the renderer once: a context on the Cairo font map with grey-scale antialiasing, and the colour
// font really there (fontconfig would otherwise hand out any font for the family).
bool start_renderer() {
  PangoRenderer& r = renderer();
  if (r.tried) return r.ready;
  r.tried = true;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (map == nullptr) return false;
  r.context = pango_font_map_create_context(map);
  if (r.context == nullptr) return false;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(r.context, options);
  cairo_font_options_destroy(options);
  PangoFontDescription* description = emoji_font(kProbeSize);
  PangoFont* font = pango_font_map_load_font(map, r.context, description);
  pango_font_description_free(description);
  if (font == nullptr) return false;
  PangoFontDescription* loaded = pango_font_describe(font);
  const char* family = pango_font_description_get_family(loaded);
  r.ready = family != nullptr && std::strcmp(family, kEmojiFamily) == 0;
  pango_font_description_free(loaded);
  g_object_unref(font);
  return r.ready;
}

}  // namespace

int trelk_emoji_render_pango(const char* text, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  if (out == nullptr || text == nullptr || length == 0 || pixel_size <= 0) return 0;
  *out = {};
  if (length > 1u << 16 || !start_renderer()) return 0;
  const std::string sequence(text, length);
  if (!g_utf8_validate(sequence.data(), static_cast<gssize>(length), nullptr)) return 0;
  PangoLayout* layout = pango_layout_new(renderer().context);
  PangoFontDescription* description = emoji_font(pixel_size / 1.33);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, sequence.data(), static_cast<int>(length));
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  const double width_px = std::ceil(static_cast<double>(logical.width) / PANGO_SCALE);
  const double height_px = std::ceil(static_cast<double>(logical.height) / PANGO_SCALE);
  int result = 0;
  if (width_px >= 1 && width_px <= kLargestSide && height_px >= 1 && height_px <= kLargestSide) {
    const int width = static_cast<int>(width_px), height = static_cast<int>(height_px);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    pango_cairo_update_layout(cr, layout);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is a native-endian word, premultiplied: B, G, R, A in memory here.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
        emoji_bitmap_from_bgra(cairo_image_surface_get_data(surface),
                               static_cast<u64>(cairo_image_surface_get_stride(surface)), width, height, out)) {
      result = 1;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  g_object_unref(layout);
  return result;
}
