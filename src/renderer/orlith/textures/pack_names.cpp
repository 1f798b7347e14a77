/*
 * Turns the name of a pack file into a texture key, with small ASCII text helpers that do not
 * depend on the locale. The parser checks the extension, splits the stem at underscores, then
 * finds the fields by position from both ends, since the ones in the middle are optional. One
 * field that does not parse makes the whole name yield nothing.
 */
#include "renderer/orlith/textures/pack_names.hpp"

#include <array>

namespace orlith::texture {
namespace {

constexpr std::size_t kMaxFields = 6;

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The caller passes the wildcard value, because "$" maps to a different one for content and for
// palette.
std::optional<u64> parse_hash_field(std::string_view field, u64 any) {
  if (field == "$") return any;
  return parse_hex(field);
}

}  // namespace

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// Takes bare digits in either case, with no sign or "0x" prefix: "1F" gives 1 * 16 + 15 = 31.
std::optional<u64> parse_hex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char c : text) {
    u64 digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<u64>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<u64>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<u64>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::optional<u32> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<u64>(c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<u32>(value);
}

bool is_mip_level_stem(std::string_view stem) {
  std::size_t end = stem.size();
  while (end > 0 && stem[end - 1] >= '0' && stem[end - 1] <= '9') --end;
  // For "a_mip12" the digits are stripped back to end = 5, and the four characters before that are
  // "_mip".
  if (end == stem.size() || end < 4) return false;
  return stem.substr(end - 4, 4) == "_mip";
}

std::optional<TextureSourceKey> parse_pack_file_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = file_name.substr(dot);
  if (!iequals_ascii(extension, ".dds") && !iequals_ascii(extension, ".png")) return std::nullopt;
  const std::string_view stem = file_name.substr(0, dot);
  if (stem.size() < 5 || stem.substr(0, 5) != "tex1_") return std::nullopt;

  std::array<std::string_view, kMaxFields> fields;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t underscore = stem.find('_', start);
    // Tested before the write, so a seventh field is refused and not stored past the array.
    if (count == kMaxFields) return std::nullopt;
    fields[count++] =
        stem.substr(start, underscore == std::string_view::npos ? std::string_view::npos : underscore - start);
    if (underscore == std::string_view::npos) break;
    start = underscore + 1;
  }
  if (count < 4 || fields[0] != "tex1") return std::nullopt;

  const std::size_t x = fields[1].find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = parse_u32(fields[1].substr(0, x));
  const auto height = parse_u32(fields[1].substr(x + 1));
  if (!width || !height) return std::nullopt;

  // An "m" field moves the content hash from index 2 to 3. What remains is hash and format, or
  // three fields with a palette hash or "arb". In "tex1_64x32_m_a1_b2_9", count is 6, h is 3 and
  // rest is 3: content 0xa1, palette 0xb2, format 9.
  const std::size_t h = fields[2] == "m" ? 3 : 2;
  const std::size_t rest = count - h;
  if (count <= h || (rest != 2 && rest != 3)) return std::nullopt;
  const auto content = parse_hash_field(fields[h], kAnyContentHash);
  if (!content) return std::nullopt;

  TextureSourceKey key;
  key.contentHash = *content;
  key.width = *width;
  key.height = *height;
  std::optional<u32> format;
  // A closing "arb" takes up the third field, so such a name has no palette hash and its format
  // stands just before: "tex1_64x32_a1_9_arb" has format 9.
  if (fields[count - 1] == "arb") {
    if (rest != 3) return std::nullopt;
    format = parse_u32(fields[count - 2]);
  } else {
    format = parse_u32(fields[count - 1]);
    if (rest == 3) {
      const auto tlut = parse_hash_field(fields[h + 1], kAnyTlutHash);
      if (!tlut) return std::nullopt;
      key.tlutHash = *tlut;
      key.palette = true;
    }
  }
  if (!format) return std::nullopt;
  key.format = *format;
  return key;
}

}  // namespace orlith::texture
