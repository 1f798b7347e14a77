// One emoji sequence at 32 pixels against the 16.7 ms UI frame: drawn by the colour font the first time
// a text shows it, and afterwards taken from the frame's sprite cache.
#include <fmt/format.h>

#include <cstring>
#include <string>

#include "best_time.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "report.hpp"

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  constexpr double kFrameNs = 16.7e6;
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  if (trelk_emoji_backend_available() == 0) {
    fmt::print(stderr, "the colour emoji renderer is not available\n");
    return 1;
  }
  // The first draw of a sequence the font has not shaped yet, once.
  const double first_ns = sablon::bench::best_ns(1, [&] {
    TrelkEmojiBitmap bitmap{};
    if (trelk_emoji_render(family.data(), family.size(), 32, &bitmap) == 0) std::abort();
    trelk_emoji_free(&bitmap);
  });
  sablon::bench::report("emoji sequence at 32 px, first draw", fmt::format("{:.3f} ms", first_ns / 1e6), "<= 5 ms",
                        first_ns / kFrameNs);
  const int rounds = brief ? 3 : 50;
  const double render_ns = sablon::bench::best_ns(rounds, [&] {
    TrelkEmojiBitmap bitmap{};
    if (trelk_emoji_render(family.data(), family.size(), 32, &bitmap) == 0) std::abort();
    trelk_emoji_free(&bitmap);
  });
  sablon::bench::report("emoji sequence at 32 px, drawn again", fmt::format("{:.3f} ms", render_ns / 1e6), "<= 5 ms",
                        render_ns / kFrameNs);

  g_emoji_px = 32;
  const std::string text = "gg " + family;
  char shown[256];
  emoji_display(text.c_str(), shown, sizeof shown);  // draws the sprite
  const double cached_ns =
      sablon::bench::best_ns(rounds * 20, [&] { emoji_display(text.c_str(), shown, sizeof shown); });
  if (std::strlen(shown) != 7) std::abort();  // "gg " and one private-use character
  sablon::bench::report("emoji sequence at 32 px, from the sprite cache", fmt::format("{:.4f} ms", cached_ns / 1e6),
                        "<= 5 ms", cached_ns / kFrameNs);
  return 0;
}
