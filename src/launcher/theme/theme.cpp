// The launcher's palettes by console id, and the per-game colours of theme_game.ini over them.
#include "launcher/theme/theme.hpp"

#include <strings.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/c_file.hpp"
#include "platform/path_text.hpp"

namespace {

using Colors = std::array<ZavColor, kThemeColorCount>;

// colors_of() hands out the address of the first colour as an array of sixteen, so focus_ring must
// lie exactly fifteen colours after background. A field put between them would shift the palette
// copy and the overrides.
static_assert(offsetof(LauncherTheme, focus_ring) == offsetof(LauncherTheme, background) + 15 * sizeof(ZavColor),
              "the sixteen colours sit side by side in the theme");

// Each value is an index into kPalettes, so the order here must match the order of the rows in
// palettes.inc.
enum Palette : int {
  kDefault,
  kGamecube,
  kSaturn,
  kVb,
  kPsp,
  kPs2,
  kPs,
  kCdi,
  kDreamcast,
  kNds,
  kN64,
  kNes,
  kGb,
  kGba,
  kGbc,
  kGenesis
};

constexpr Colors kPalettes[] = {
#include "launcher/theme/palettes.inc"
};
// Checks the number of rows only; two rows in the wrong order would still compile.
static_assert(std::size(kPalettes) == kGenesis + 1);

// A name's place is also its bit in the override mask and its place among the theme's colour
// fields, so all three orders must change together.
constexpr const char* kColorNames[kThemeColorCount] = {
    "background", "background2", "panel",      "panel_hovered", "control", "control_hovered",
    "border",     "accent",      "accent_dim", "accent_text",   "accent2", "text",
    "text_muted", "good",        "warn",       "focus_ring",
};

// Only this much of a theme file is read; whatever follows in a longer file is ignored.
constexpr u64 kMaxThemeFileBytes = 65536;

// Starts with an empty mask, so a theme built before any file is loaded keeps its plain palette.
LauncherThemeOverrides g_game_overrides;
bool g_game_overrides_loaded = false;

bool starts_nocase(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }

struct Choice {
  Palette palette;
  s32 background_kind;
  bool scanlines;
};

// The tests run from top to bottom and the first match wins, so a longer id must be tested before
// a prefix of it. A null id takes the same result as an unknown one.
Choice choose(const char* id) {
  if (id == nullptr) return {kDefault, kBackgroundGradient, true};
  if (std::strcmp(id, "gamecube") == 0) return {kGamecube, kBackgroundAnimatedScene, false};
  if (std::strcmp(id, "saturn") == 0) return {kSaturn, kBackgroundGradient, false};
  if (strcasecmp(id, "vb") == 0) return {kVb, kBackgroundGradient, false};
  if (strcasecmp(id, "psp") == 0) return {kPsp, kBackgroundAnimatedScene, false};
  if (std::strcmp(id, "ps2") == 0) return {kPs2, kBackgroundStartupScene, false};
  // A prefix test, so "psx" lands here too; "psp" and "ps2" have to be caught above it.
  if (starts_nocase(id, "ps")) return {kPs, kBackgroundGradient, false};
  if (strcasecmp(id, "cdi") == 0) return {kCdi, kBackgroundGradient, false};
  if (std::strcmp(id, "dreamcast") == 0 || std::strcmp(id, "DREAMCAST") == 0 || std::strcmp(id, "dc") == 0)
    return {kDreamcast, kBackgroundSwirl, false};
  if (starts_nocase(id, "nds")) return {kNds, kBackgroundGradient, false};
  if (std::strncmp(id, "n64", 3) == 0 || std::strncmp(id, "N64", 3) == 0) return {kN64, kBackgroundGradient, false};
  if (starts_nocase(id, "nes")) return {kNes, kBackgroundGradient, true};
  if (starts_nocase(id, "gba")) return {kGba, kBackgroundGradient, false};
  if (starts_nocase(id, "gbc")) return {kGbc, kBackgroundGradient, false};
  // "gba" and "gbc" also begin with "gb", so this line must stay below theirs.
  if (starts_nocase(id, "gb")) return {kGb, kBackgroundGradient, false};
  if (starts_nocase(id, "ge")) return {kGenesis, kBackgroundGradient, true};
  return {kDefault, kBackgroundGradient, true};
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

// Returns a view into the caller's text without copying; a text of blanks alone becomes empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RRGGBBAA".
bool parse_color(std::string_view value, ZavColor* out) {
  // The output is written only once every digit has been accepted, so a failed parse leaves it
  // untouched.
  if ((value.size() != 7 && value.size() != 9) || value[0] != '#') return false;
  f32 channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Each step takes one pair of digits after the "#". "#FF8000" gives 255/255, 128/255 and 0/255,
  // about 1.0, 0.5 and 0.0, and alpha keeps its preset 1.0 because there is no fourth pair.
  for (u64 i = 0; i + 1 < value.size(); i += 2) {
    const int hi = hex_digit(value[i + 1]), lo = hex_digit(value[i + 2]);
    if (hi < 0 || lo < 0) return false;
    channels[i / 2] = static_cast<f32>(hi * 16 + lo) / 255.0f;
  }
  *out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// The value without an inline comment: from the first ";", or a "#" after white space.
std::string_view strip_comment(std::string_view value) {
  for (u64 i = 0; i < value.size(); ++i) {
    // A "#" at the start or right after other text stays, since colours begin with one: "#102030 #
    // dark" is cut at the second "#" only. The blank left before the cut is for the caller to
    // trim.
    if (value[i] == ';' || (value[i] == '#' && i > 0 && is_blank(value[i - 1]))) return value.substr(0, i);
  }
  return value;
}

void report_skipped(std::string_view line) {
  std::fprintf(stderr, "trelk-ui: theme_game.ini: skipped \"%.*s\"\n", static_cast<int>(line.size()), line.data());
}

// Names match exactly, case included; -1 means no such colour.
int color_index(std::string_view key) {
  for (int i = 0; i < kThemeColorCount; ++i) {
    if (key == kColorNames[i]) return i;
  }
  return -1;
}

ZavColor* colors_of(LauncherTheme* theme) { return &theme->background; }

}  // namespace

int launcher_theme_overrides_parse(const char* text, LauncherThemeOverrides* out) {
  // With no output there is nothing to fill; otherwise the output is cleared first, so null or
  // empty text leaves no overrides from an earlier parse.
  if (out == nullptr) return 0;
  *out = {};
  if (text == nullptr || text[0] == '\0') return 0;
  std::string_view rest = text;
  bool in_colors = false;
  int accepted = 0;
  while (!rest.empty()) {
    const u64 feed = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, feed));
    // The last line may lack a line feed; the rest then becomes empty and ends the loop.
    rest = feed == std::string_view::npos ? std::string_view{} : rest.substr(feed + 1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Any other section header switches the colours off until "[colors]" comes again.
      in_colors = line.size() == 8 && line.substr(1, 6) == "colors";
      continue;
    }
    if (!in_colors || line[0] == ';') continue;
    const u64 equals = line.find('=');
    // A line without "=" is passed over silently, while an unknown name or a bad colour is
    // reported below. In both cases parsing goes on with the next line.
    if (equals == std::string_view::npos) continue;
    const int index = color_index(trim(line.substr(0, equals)));
    ZavColor color;
    if (index < 0 || !parse_color(trim(strip_comment(trim(line.substr(equals + 1)))), &color)) {
      report_skipped(line);
      continue;
    }
    // A colour given twice counts once, but the later value replaces the earlier one.
    if ((out->mask & (1u << index)) == 0) ++accepted;
    out->mask |= 1u << index;
    out->colors[index] = color;
  }
  return accepted;
}

int launcher_theme_load_game_overrides(const char* path) {
  // Set before the file is tried, so the flag tells that a load was attempted, not that a file was
  // found.
  g_game_overrides_loaded = true;
  std::string text;
  if (path != nullptr) {
    if (std::FILE* file = sablon::platform::open_regular_c_file(sablon::platform::path_from_utf8(path), "rb")) {
      text.resize(kMaxThemeFileBytes);
      // Shrinks the buffer to the bytes really read, so the unused part never reaches the parser.
      text.resize(std::fread(text.data(), 1, text.size(), file));
      std::fclose(file);
    }
  }
  // A NUL ends the text as it would end the file's contents read as one string.
  return launcher_theme_overrides_parse(text.c_str(), &g_game_overrides);
}

const LauncherThemeOverrides* launcher_theme_game_overrides() { return &g_game_overrides; }

bool launcher_theme_game_overrides_loaded() { return g_game_overrides_loaded; }

u32 launcher_theme_overrides_apply(const LauncherThemeOverrides* overrides, ZavColor* colors) {
  if (overrides == nullptr || colors == nullptr) return 0;
  for (int i = 0; i < kThemeColorCount; ++i) {
    // Colours whose bit is clear keep what the caller had in them.
    if (overrides->mask & (1u << i)) colors[i] = overrides->colors[i];
  }
  return overrides->mask;
}

u32 launcher_theme_apply_game_overrides(ZavColor* colors) {
  return launcher_theme_overrides_apply(&g_game_overrides, colors);
}

LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* console_id) {
  if (out == nullptr) return nullptr;
  const Choice choice = choose(console_id);
  *out = {};
  // Fills all sixteen colour fields in one copy, which relies on the layout asserted at the top.
  std::memcpy(colors_of(out), kPalettes[choice.palette].data(), sizeof(Colors));
  out->scanline_color = {0.0f, 0.0f, 0.0f, 0.18f};
  out->space_xs = 4;
  out->space_sm = 8;
  out->space_md = 16;
  out->space_lg = 24;
  out->radius_sm = 6;
  out->radius_lg = choice.palette == kPsp || choice.palette == kDreamcast ? 16 : 14;
  out->row_height = 44;
  out->font_size = 18;
  out->size_large = 34;
  out->size_small = 13;
  out->focus_ring_width = 2.5f;
  out->background_kind = choice.background_kind;
  out->scanlines = choice.scanlines ? 1 : 0;
  // Must come after the palette copy, which would otherwise overwrite the game's colours.
  launcher_theme_apply_game_overrides(colors_of(out));
  return out;
}
