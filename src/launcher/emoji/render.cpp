// Rendering one emoji sequence: a flag the sheet holds comes from the sheet, everything else from the
// colour renderer once a probe render has shown that it works.
#include <cstdlib>

#include "launcher/emoji/emoji.hpp"

namespace {

constexpr int kProbeSize = 16;
constexpr char kProbeFace[] = "\xF0\x9F\x98\x80";  // U+1F600

struct Probe {
  bool done = false;
  bool works = false;
};

Probe& probe() {
  static Probe instance;
  return instance;
}

bool probe_once() {
  Probe& p = probe();
  if (!p.done) {
    p.done = true;
    TrelkEmojiBitmap bitmap{};
    p.works = trelk_emoji_render_pango(kProbeFace, sizeof kProbeFace - 1, kProbeSize, &bitmap) != 0;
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

const char* trelk_emoji_backend_name() { return probe_once() ? "pango" : "none"; }

int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = {};
  if (sequence == nullptr || length == 0 || pixel_size <= 0) return 0;
  char first = 0, second = 0;
  if (trelk_emoji_flags_code(sequence, length, &first, &second) && trelk_emoji_flags_has(first, second)) {
    return trelk_emoji_flags_render(first, second, pixel_size, out) ? 1 : 0;
  }
  if (!probe_once()) return 0;
  return trelk_emoji_render_pango(sequence, length, pixel_size, out);
}
