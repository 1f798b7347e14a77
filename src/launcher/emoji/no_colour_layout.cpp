// The colour renderer where Pango is not part of the build: it draws nothing, so the probe finds no colour
// renderer and only the flag sheet draws.
#include "launcher/emoji/emoji.hpp"

int trelk_emoji_render_pango(const char*, u64, int, TrelkEmojiBitmap* out) {
  if (out != nullptr) *out = {};
  return 0;
}
