// Rendering one emoji sequence: a flag the sheet holds comes from the sheet, everything else from the
// colour renderer once a probe render has shown that it works.
#include <algorithm>
#include <cstdlib>

#include "launcher/emoji/emoji.hpp"

namespace {

constexpr int kProbeSize = 16;
constexpr char kProbeFace[] = "\xF0\x9F\x98\x80";  // U+1F600
#if defined(_WIN32)
constexpr auto* kColourRenderer = trelk_emoji_render_win32;
constexpr char kColourRendererName[] = "directwrite";
#else
constexpr auto* kColourRenderer = trelk_emoji_render_pango;
constexpr char kColourRendererName[] = "pango";
#endif

struct Probe {
  bool done = false;
  bool works = false;
};

Probe& probe() {
  static Probe instance;
  return instance;
}

// The face is yellow: drawn white or grey, or not at all, it came from a plain font that the system put
// in the colour font's place, and the renderer draws no colour emoji.
bool has_colour(const TrelkEmojiBitmap& bitmap) {
  for (u64 i = 0; i < static_cast<u64>(bitmap.width) * bitmap.height; ++i) {
    const u8* p = bitmap.pixels + i * 4;
    if (p[3] > 0 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 32) return true;
  }
  return false;
}

bool probe_once() {
  Probe& p = probe();
  if (!p.done) {
    p.done = true;
    TrelkEmojiBitmap bitmap{};
    p.works = kColourRenderer(kProbeFace, sizeof kProbeFace - 1, kProbeSize, &bitmap) != 0 && has_colour(bitmap);
    trelk_emoji_free(&bitmap);
  }
  return p.works;
}

}  // namespace

void trelk_emoji_free(TrelkEmojiBitmap* bitmap) {
  if (bitmap == nullptr) return;
  std::free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
}

int trelk_emoji_render_freetype(const char*, u64, int, TrelkEmojiBitmap* out) {
  if (out != nullptr) *out = {};
  return 0;
}

const char* trelk_emoji_freetype_name() { return "none"; }

int trelk_emoji_backend_available() { return probe_once() ? 1 : 0; }

const char* trelk_emoji_backend_name() { return probe_once() ? kColourRendererName : "none"; }

int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = {};
  if (sequence == nullptr || length == 0 || pixel_size <= 0) return 0;
  char first = 0, second = 0;
  if (trelk_emoji_flags_code(sequence, length, &first, &second) && trelk_emoji_flags_has(first, second)) {
    return trelk_emoji_flags_render(first, second, pixel_size, out) ? 1 : 0;
  }
  if (!probe_once()) return 0;
  return kColourRenderer(sequence, length, pixel_size, out);
}
