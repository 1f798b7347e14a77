/*
 * Turns the mod provider's records and the stored settings values into what the launcher's pages
 * show: sorted and searched lists, clamped numbers, binding texts, file type texts and folder
 * URLs. The longest path is the feature list, which reads each feature from the provider, drops
 * those hosted by a settings page, applies the search, sorts the rest and then repairs the
 * selection. Folder URLs pass through three steps: checking that the folder exists, normalizing
 * its path, then escaping its bytes. Between calls only per-thread scratch buffers survive, and
 * their old contents are replaced before use.
 */
#include "launcher/screens/settings/mod_rules.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "platform/path_text.hpp"

namespace {

// A record field as text: providers may fill a field to its last byte without a terminator.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
  // The view points into the record itself, so it must not outlive the record or be kept while a
  // row is overwritten. Bytes after the first terminator are ignored.
  return {text, strnlen(text, N)};
}

// Locale plays no part, and bytes outside A to Z pass unchanged, so UTF-8 sequences have to match
// byte for byte.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `search` occurs in `haystack`, ASCII letters compared without case.
bool contains_nocase(std::string_view haystack, std::string_view search) {
  if (search.size() > haystack.size()) return false;
  // The bound is written as a sum because the sizes are unsigned. An empty search matches at
  // position 0, even in an empty haystack.
  for (std::size_t at = 0; at + search.size() <= haystack.size(); ++at) {
    std::size_t k = 0;
    while (k < search.size() && lower_ascii(haystack[at + k]) == lower_ascii(search[k])) ++k;
    if (k == search.size()) return true;
  }
  return false;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (lower_ascii(a[k]) != lower_ascii(b[k])) return false;
  }
  return true;
}

// `out` is cleared first, so no part may be a view into it. Clearing normally keeps the capacity,
// which is what makes the reused search buffers worthwhile. An empty part still gets its blank.
void join_into(std::string& out, std::initializer_list<std::string_view> parts) {
  out.clear();
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) out += ' ';
    out += part;
    first = false;
  }
}

// Splits at every ',' and hands each non-empty piece, after `trim`, to `take`.
template <typename Take>
void each_piece(const char* list, bool trim, Take take) {
  // A null list gives no pieces. The views handed to `take` point into `list`, so a caller may
  // keep them only while that text lives.
  if (list == nullptr) return;
  std::string_view rest(list);
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (trim) {
      while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    }
    // Tested after trimming, so a piece of blanks alone is dropped too: with `trim`, " *.bin ,
    // ,*.cue" gives "*.bin" and "*.cue".
    if (!piece.empty()) take(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

// A whole decimal number of at most three digits (binding slots name 1..511), else -1.
int small_number(std::string_view digits) {
  // Three digits keep the sum at 999 or less, so it cannot overflow. Signs and blanks are refused,
  // while leading zeros pass: "007" is 7.
  if (digits.empty() || digits.size() > 3) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// With both ends inside -2^62 .. 2^62 - 1, the width of a range still fits a signed 64-bit number.
constexpr s64 kSliderLimit = s64{1} << 62;
// Up to this magnitude a double holds every whole number exactly, so a raw value survives the trip
// through a floating-point slider.
constexpr s64 kExactDoubleLimit = (s64{1} << 53) - 1;

}  // namespace

// Each key decides only where the two sides differ, and the last is a plain less-than. Two equal
// rows therefore compare false both ways, the strict ordering `std::sort` requires.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b) {
  const std::string_view group_a = field(a.feature.group), group_b = field(b.feature.group);
  const bool advanced_a = group_a == "Advanced", advanced_b = group_b == "Advanced";
  // The flags differ here, so returning the flag of `b` says that `a` comes first exactly when `b`
  // is the "Advanced" one. The debug test below works the same way.
  if (advanced_a != advanced_b) return advanced_b;
  if (group_a != group_b) return group_a < group_b;
  const std::string_view id_a = field(a.feature.id), id_b = field(b.feature.id);
  const bool debug_a = id_a == "debug-server", debug_b = id_b == "debug-server";
  if (debug_a != debug_b) return debug_b;
  const std::string_view name_a = field(a.feature.name), name_b = field(b.feature.name);
  if (name_a != name_b) return name_a < name_b;
  const std::string_view package_a = field(a.feature.package_id), package_b = field(b.feature.package_id);
  if (package_a != package_b) return package_a < package_b;
  return id_a < id_b;
}

void mod_sort_feature_rows(std::vector<ModFeatureListItem>* rows) {
  // Rows are whole record copies of a few kilobytes: the order is found over their positions, and each
  // row then moves once. Rows are gathered by rising provider index, so ordering equal rows by index
  // makes the sort stable.
  thread_local std::vector<u32> order;
  std::vector<ModFeatureListItem>& r = *rows;
  // The buffer still holds the positions of the previous call, so each entry is written anew after
  // the resize.
  order.resize(r.size());
  for (u32 k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](u32 a, u32 b) {
    if (mod_feature_less(r[a], r[b])) return true;
    return !mod_feature_less(r[b], r[a]) && r[a].index < r[b].index;
  });
  // Position k takes the row at order[k]: each cycle of the permutation is walked with one spare row.
  for (u32 start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    // For order {2, 0, 1}, row 0 is set aside, row 2 moves to 0, row 1 moves to 2, and the spare
    // lands at 1.
    ModFeatureListItem spare = r[start];
    u32 at = start;
    while (order[at] != start) {
      const u32 from = order[at];
      r[at] = r[from];
      // A filled position is marked as its own source, so the outer loop skips it later and no
      // cycle is walked twice.
      order[at] = at;
      at = from;
    }
    r[at] = spare;
    order[at] = at;
  }
}

bool mod_feature_text_matches(const char* search, const TrelkLauncherCModFeature& f) {
  // Answered before the texts are joined, so an idle search box costs nothing per feature.
  if (search == nullptr || search[0] == '\0') return true;
  thread_local std::string haystack;  // reused: the list asks this for every feature every frame
  // All texts form one string, so a search may run across the blank between two fields, such as
  // the end of the name and the start of the id.
  join_into(haystack, {field(f.name), field(f.id), field(f.group), field(f.author), field(f.description),
                       field(f.package_name), field(f.package_id), field(f.status_text)});
  if (f.stability == 1) haystack += " EXPERIMENTAL";
  if (f.stability == 2) haystack += " DEVELOPER";
  return contains_nocase(haystack, search);
}

bool mod_text_matches(const char* search, const TrelkLauncherCModPackage& p) {
  if (search == nullptr || search[0] == '\0') return true;
  thread_local std::string haystack;
  join_into(haystack, {field(p.name), field(p.id), field(p.author), field(p.description)});
  return contains_nocase(haystack, search);
}

// Package ids are matched exactly, case included. A non-null answer also keeps the package's
// features out of the list built by `mod_feature_list`, so adding a row here moves them off the
// Mods page.
const char* launcher_settings_group(const char* package_id) {
  static constexpr struct {
    const char* package;
    const char* group;
  } kGroups[] = {
      {"psx.enhancement.crt-filter", "Display"},
      {"psx.enhancement.image-filtering", "Display"},
      {"psx.enhancement.internal-resolution", "Display"},
      {"psx.enhancement.pgxp", "Display"},
      {"psx.enhancement.enhanced-audio", "General"},
      {"psx.feature.rewind", "General"},
      {"psx.runtime.settings", "Runtime"},
  };
  if (package_id == nullptr) return nullptr;
  for (const auto& row : kGroups) {
    if (std::strcmp(row.package, package_id) == 0) return row.group;
  }
  return nullptr;
}

// Accepts one optional sign followed by digits only. Blanks, a decimal point or a number too large
// for 64 bits make the whole text unparsable, so an oversized positive number reads as `min`, not
// `max`.
s64 mod_number_value(const char* value, s64 min, s64 max) {
  s64 v = min;
  if (value != nullptr) {
    std::string_view text(value);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    // Accumulated as a negative number, whose range holds every 64-bit value.
    s64 n = 0;
    bool good = !text.empty();
    for (char c : text) {
      const int digit = c - '0';
      // Checks before multiplying that `n * 10 - digit` stays in range. The division truncates
      // toward zero, which for these negative numbers gives exactly the smallest `n` that still
      // fits.
      if (digit < 0 || digit > 9 || n < (INT64_MIN + digit) / 10) {
        good = false;
        break;
      }
      n = n * 10 - digit;
    }
    // 9223372036854775808 is reached as INT64_MIN and has no positive counterpart, so without a
    // minus sign it counts as unparsable. Negating it would overflow.
    if (good && (negative || n != INT64_MIN)) v = negative ? n : -n;
  }
  if (v < min) v = min;
  if (v > max) v = max;
  return v;
}

// With min 5, max 18 and step 5, a value of 18 lies 13 above `min`, leaves remainder 3 and becomes
// 15. A maximum off the grid is therefore never returned unless it equals `min`.
s64 mod_number_snap(s64 value, s64 min, s64 max, s64 step) {
  if (value > max) value = max;
  if (value < min) return min;
  // The distance from `min` and its remainder are taken unsigned: over a range wider than half the
  // 64-bit span the signed difference would overflow.
  const u64 distance = static_cast<u64>(value) - static_cast<u64>(min);
  // A step of zero or less counts as 1, which avoids a division by zero and leaves the value
  // unchanged.
  const u64 remainder = distance % static_cast<u64>(std::max<s64>(step, 1));
  // The remainder is at most the distance from `min`, so the result cannot fall below `min`.
  return static_cast<s64>(static_cast<u64>(value) - remainder);
}

int mod_slider_decimals(s64 scale) {
  int decimals = 1;
  // The limits run 20, 200, 2000, so a scale of 100 passes only the first and shows 2 decimals.
  for (s64 limit = 20; scale >= limit; limit *= 10) {
    ++decimals;
    // Stops before the next multiplication by ten would overflow; the scale may be any 64-bit
    // value.
    if (limit > INT64_MAX / 10) break;
  }
  return decimals;
}

ModNumberControl mod_number_control(const TrelkLauncherCModOption& o) {
  if (o.slider == 0) return ModNumberControl::kStepped;
  // A scale below 2 means the raw number is shown as it is. Either kind of slider falls back to
  // the stepped control when the option's range exceeds what it can handle.
  if (o.scale < 2) {
    return o.min >= -kSliderLimit && o.max <= kSliderLimit - 1 ? ModNumberControl::kIntegerSlider
                                                               : ModNumberControl::kStepped;
  }
  return o.min >= -kExactDoubleLimit && o.max <= kExactDoubleLimit ? ModNumberControl::kDecimalSlider
                                                                   : ModNumberControl::kStepped;
}

// "key:4,mouse:1" gives "key:4", "mouse:1" and "none". Text after a third comma is dropped, and a
// trailing comma leaves the next slot empty instead of "none".
ModBindingSlots mod_binding_slots(const char* value) {
  ModBindingSlots slots{{"none", "none", "none"}};
  std::string_view rest(value != nullptr ? value : "");
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = rest.find(',');
    slots.slot[k] = std::string(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return slots;
}

std::string mod_binding_join(const ModBindingSlots& s) {
  std::string value = s.slot[0];
  // The middle slot is written even when it is "none" if the third is in use, so the third keeps
  // its place: "key:4,none,key:5" splits back into the same slots.
  if (!(s.slot[1] == "none" && s.slot[2] == "none")) value += "," + s.slot[1];
  if (s.slot[2] != "none") value += "," + s.slot[2];
  if (value.size() > 127) value.resize(127);
  return value;
}

std::string mod_binding_button_text(const std::string& slot, const char* (*key_name)(int scancode)) {
  static constexpr const char* kMouse[] = {"Left mouse", "Middle mouse", "Right mouse", "Mouse X1", "Mouse X2"};
  const std::string_view text(slot);
  if (text.empty() || text == "none") return "Add...";
  if (text == "wheel:up") return "Wheel up";
  if (text == "wheel:down") return "Wheel down";
  // A prefix with a number out of range, or a key without a name, falls through to the end, where
  // the stored text itself is shown.
  if (text.starts_with("mouse:")) {
    const int button = small_number(text.substr(6));
    if (button >= 1 && button <= 5) return kMouse[button - 1];
  }
  if (text.starts_with("key:") && key_name != nullptr) {
    const int scancode = small_number(text.substr(4));
    const char* name = scancode >= 1 && scancode <= 511 ? key_name(scancode) : nullptr;
    if (name != nullptr && name[0] != '\0') return name;
  }
  return slot;
}

std::string mod_binding_key_text(int scancode) {
  return scancode >= 1 && scancode <= 511 ? "key:" + std::to_string(scancode) : std::string();
}

std::string mod_binding_mouse_text(int button) {
  return button >= 1 && button <= 5 ? "mouse:" + std::to_string(button) : std::string();
}

std::string mod_binding_wheel_text(float vertical, bool flipped) {
  // Written as two comparisons so that NaN, like zero, gives no text.
  if (!(vertical > 0.0f || vertical < 0.0f)) return {};
  // A flipped event has its sign reversed first, so -1 with `flipped` set reads as "wheel:up".
  return (flipped ? -vertical : vertical) > 0.0f ? "wheel:up" : "wheel:down";
}

std::vector<std::string> mod_extension_patterns(const char* extensions) {
  std::vector<std::string> patterns;
  each_piece(extensions, false, [&](std::string_view piece) { patterns.emplace_back(piece); });
  return patterns;
}

std::vector<std::string> trimmed_extension_patterns(const char* extensions) {
  std::vector<std::string> patterns;
  each_piece(extensions, true, [&](std::string_view piece) { patterns.emplace_back(piece); });
  return patterns;
}

// "*.bin,*.BIN,*" becomes ".bin (other filenames also shown)": the second piece repeats the first
// apart from case, and the wildcard only sets the flag. A list of wildcards alone reads "Any
// file".
std::string mod_file_types_text(const char* extensions) {
  std::vector<std::string_view> seen;
  std::string list;
  bool others = false;
  each_piece(extensions, false, [&](std::string_view piece) {
    if (piece == "*" || piece == "*.*") {
      others = true;
      return;
    }
    for (std::string_view earlier : seen) {
      // Leaves the lambda only, so the remaining pieces are still visited. The first spelling of a
      // repeated type is the one shown.
      if (equal_nocase(earlier, piece)) return;
    }
    seen.push_back(piece);
    if (!list.empty()) list += ", ";
    list += piece.starts_with("*.") ? piece.substr(1) : piece;
  });
  if (list.empty()) {
    list = "Any file";
  } else if (others) {
    list += " (other filenames also shown)";
  }
  if (list.size() > 511) list.resize(511);
  return list;
}

bool mod_resource_is_directory(const TrelkLauncherCModResource& r) {
  const std::string_view mode = field(r.mode);
  return mode == "directory" || mode == "folder";
}

// Only the scheme before the first colon is examined, without regard to case. Text without a colon
// is refused, and so are schemes such as "file".
bool mod_link_openable(const char* url) {
  if (url == nullptr) return false;
  const std::string_view text(url);
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos &&
         (equal_nocase(text.substr(0, colon), "http") || equal_nocase(text.substr(0, colon), "https"));
}

std::string launcher_directory_path_url(const std::filesystem::path& path) {
#ifdef _WIN32
  // Windows separates with either slash, and a drive leads the path.
  return launcher_directory_text_url(sablon::platform::path_to_utf8(path.lexically_normal()),
                                     sablon::platform::path_to_utf8(path), true);
#else
  // Here only '/' separates; a backslash is a byte of a folder's name.
  return launcher_directory_text_url(path.lexically_normal().string(), path.string(), false);
#endif
}

std::string launcher_directory_text_url(std::string s, std::string_view r, bool backslash_separates) {
  if (backslash_separates) std::replace(s.begin(), s.end(), '\\', '/');
  const auto separator = [&](char c) { return c == '/' || (backslash_separates && c == '\\'); };
  // Two leading separators in the text as given mark a network-style path. Normalizing may have
  // reduced them to one or none, so they are put back before the prefix is chosen.
  if (r.size() >= 2 && separator(r[0]) && separator(r[1])) {
    if (s.empty()) {
      s = "//";
    } else if (!s.starts_with("//")) {
      s.insert(0, s.front() == '/' ? "/" : "//");
    }
  }
  std::string url = s.starts_with("//") ? "file:" : s.starts_with("/") ? "file://" : "file:///";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t k = 0; k < s.size(); ++k) {
    // Must be unsigned: a byte of 0x80 or more in a signed char would give a negative index into
    // `kHex`.
    const unsigned char c = static_cast<unsigned char>(s[k]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    // Only the colon of a leading drive such as "C:/" stays bare; any other colon is escaped as
    // %3A.
    const bool drive = c == ':' && k == 1 && s.size() > 2 && s[2] == '/';
    if (plain || drive) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// Both outputs are cleared first, so `error` is empty after success and `url` is empty after
// failure. Exceptions from the path code end as an error text instead of leaving the function.
bool launcher_directory_url(const char* folder, std::string* url, std::string* error) {
  url->clear();
  error->clear();
  if (folder == nullptr || folder[0] == '\0') {
    *error = "No folder selected.";
    return false;
  }
  try {
    std::error_code ec;
    const std::filesystem::path named = sablon::platform::path_from_utf8(folder, ec);
    // A failed conversion skips this call so that its error code survives for the test below. A
    // relative folder is resolved against the current directory.
    const std::filesystem::path absolute = ec ? named : std::filesystem::absolute(named, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    const std::filesystem::file_status status = std::filesystem::status(absolute, ec);
    // An error code is reported with its own message. The fixed sentence covers a path whose
    // status was read but which is no directory, a plain file included.
    if (!ec && std::filesystem::is_directory(status)) {
      *url = launcher_directory_path_url(absolute);
      return true;
    }
    *error = ec ? ec.message() : "The selected folder does not exist.";
    return false;
  } catch (const std::exception& e) {
    url->clear();
    *error = std::string("Invalid folder path: ") + e.what();
    return false;
  }
}

std::string launcher_directory_utf8_bytes(const char* path) { return path != nullptr ? path : ""; }

// The inverse of `audio_buffer_ms`: 20 ms is position 0, 70 ms is 10 and 180 ms is 32. Values
// between steps round down, so 74 ms is also position 10. Change the two together.
int audio_buffer_position(int ms) {
  if (ms <= 19) return 0;
  if (ms > 180) return 32;
  return ms / 5 - 4;
}

const char* audio_buffer_word(int ms) {
  // Tested ahead of the wider range below, which would otherwise claim 20 ms as well.
  if (ms == 20) return "Experimental / Unstable";
  if (ms < 70) return "Experimental";
  if (ms == 70) return "Recommended";
  return "More reserve";
}

// Scans from left to right, taking the linked name that occurs earliest each time. "Art by Foo"
// with a link for "Foo" gives the plain piece "Art by " and then "Foo" with its URL. Joined in
// order, the pieces give back the author text.
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const TrelkLauncherCModAuthorLink* links, int count) {
  std::vector<ModAuthorPiece> pieces;
  if (author == nullptr || author[0] == '\0') return pieces;
  const std::string_view text(author);
  // At most the first 8 links are read. A null table or a count of zero or less leaves the whole
  // text plain.
  const int used = links != nullptr ? std::min(count, 8) : 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t best = std::string_view::npos;
    const TrelkLauncherCModAuthorLink* chosen = nullptr;
    for (int k = 0; k < used; ++k) {
      const std::string_view name = field(links[k].name), url = field(links[k].url);
      // An empty name would be found at once with length zero, and the scan would never advance.
      if (name.empty() || url.empty()) continue;
      const std::size_t found = text.find(name, at);
      // The strict comparison lets the earlier link win when two names start at the same place. A
      // name that does not occur gives `npos`, which is never below `best`.
      if (found < best) {
        best = found;
        chosen = &links[k];
      }
    }
    if (chosen == nullptr) {
      pieces.push_back({std::string(text.substr(at)), {}});
      break;
    }
    if (best > at) pieces.push_back({std::string(text.substr(at, best - at)), {}});
    const std::string name(field(chosen->name)), url(field(chosen->url));
    pieces.push_back({name, mod_link_openable(url.c_str()) ? url : std::string()});
    at = best + name.size();
  }
  return pieces;
}

std::string content_pick_default_name(const char* path, bool folder) {
  if (path == nullptr) return "Custom content";
  std::filesystem::path p = sablon::platform::path_from_utf8(path);
  // A path ending in a separator has an empty filename, so its parent is used: "games/disc/"
  // proposes "disc".
  if (p.filename().empty()) p = p.parent_path();
  // The stem drops only the last extension, so "game.v1.bin" becomes "game.v1". A folder keeps its
  // dots.
  const std::string name = folder ? p.filename().string() : p.stem().string();
  return name.empty() || name == "/" ? "Custom content" : name;
}

bool settings_two_columns(float available, float gap, float widest_label) {
  // With a gap of 10 and a widest label of 120, each half needs 120 + 150 + 30 = 300, so two
  // columns begin at a width of 610.
  return (available - gap) * 0.5f >= widest_label + 150.0f + 3.0f * gap;
}

int psx_settings_columns(float available) { return available >= 1500.0f ? 3 : available >= 840.0f ? 2 : 1; }

const char* window_scale_preview(int scale) {
  static constexpr const char* kScales[] = {"1x", "2x", "3x", "4x", "5x", "6x"};
  // Scales below 2, including zero and negative values, preview as "1x", which keeps the index
  // below in range. Anything above 6 previews as empty text.
  if (scale < 2) return kScales[0];
  return scale <= 6 ? kScales[scale - 1] : "";
}

const char* settings_label_tooltip(const char* label) {
  static constexpr struct {
    const char* label;
    const char* tooltip;
  } kTips[] = {
      {"Volume", "Adjust output volume without changing game speed."},
      {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
      {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
      {"VSync",
       "Synchronize presentation with the display to reduce tearing. This does not increase game simulation speed."},
      {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
      {"Internal resolution", "Choose the resolution used to draw the game; higher settings require more GPU work."},
      {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
      {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
      {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
      {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
      {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
  };
  if (label == nullptr) return nullptr;
  // Labels are compared byte for byte, so rewording a row's label without changing this table
  // loses its tooltip.
  for (const auto& row : kTips) {
    if (std::strcmp(row.label, label) == 0) return row.tooltip;
  }
  return nullptr;
}

// `selected` holds a provider index, not a position in `rows`, so it keeps its meaning when the
// search or the sorting moves the rows.
void mod_feature_list(const TrelkLauncherCModProvider* p, const char* search,
                      bool (*listed)(const TrelkLauncherCModProvider*, const TrelkLauncherCModFeature*), s32* selected,
                      ModFeatureList* out) {
  out->rows.clear();
  out->listed = 0;
  out->first_listed = -1;
  const int n = p->feature_count(p->context);
  if (n < 1) {
    *selected = 0;
    return;
  }
  if (*selected >= n) *selected = n - 1;
  bool selection_listed = false;
  ModFeatureListItem row{};
  for (int i = 0; i < n; ++i) {
    // Cleared on each pass so that nothing from the previous feature remains in fields the
    // provider leaves unwritten.
    row = ModFeatureListItem{};
    row.index = i;
    if (p->feature_get(p->context, i, &row.feature) == 0) continue;
    if (listed != nullptr && !listed(p, &row.feature)) continue;
    // The "inputs" feature shows its package's "osd" switch in its own detail pane.
    if (field(row.feature.id) == "osd" && diagnostic_sibling(p, row.feature, "inputs", nullptr)) continue;
    // Copied into a string because the field may lack a terminator, which the lookup below relies
    // on.
    const std::string package(field(row.feature.package_id));
    if (launcher_settings_group(package.c_str()) != nullptr) continue;
    // Counted before the search is applied, so the caller can tell an empty list from a search
    // without hits.
    ++out->listed;
    if (out->first_listed < 0) out->first_listed = i;
    if (i == *selected) selection_listed = true;
    if (mod_feature_text_matches(search, row.feature)) out->rows.push_back(row);
  }
  mod_sort_feature_rows(&out->rows);
  // A selection hidden only by the search is kept. One that is no longer listed moves to the first
  // sorted row, or to the first listed feature when the search leaves no rows.
  if (out->listed > 0 && !selection_listed) {
    *selected = out->rows.empty() ? out->first_listed : out->rows.front().index;
  }
}
