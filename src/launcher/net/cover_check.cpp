// The cover fetch's checks that need no network: serials, address templates and their expansion, and
// the picture check of what came back.
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/big_endian.hpp"
#include "launcher/net/cover.hpp"
#include "launcher/net/cover_files.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kPlaceholder = "{serial}";
// One less than the 400-byte template field of the cover job, which leaves room there for the
// terminator.
constexpr std::size_t kTemplateRoom = 399;
constexpr u64 kSmallestPicture = 1024;
constexpr u64 kLargestPicture = 8u << 20;
constexpr int kSmallestSide = 64;
constexpr int kLargestSide = 4096;
// Bounds the walk through a JPEG's markers. A fill byte uses up a step as well, so a file of
// nothing but 0xFF after its start ends the walk here instead of costing a read for each of up to
// 8 MiB.
constexpr int kMarkerSteps = 4096;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_address_char(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '/' || c == '_'; }

constexpr u8 kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The frame header markers of JPEG that carry the picture's size, and those the launcher cannot show.
bool is_supported_frame(u8 marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
// 0xC4, 0xC8 and 0xCC lie inside the range but are no frame headers: 0xC4 holds Huffman tables,
// which ordinary files may place before the frame, so refusing it would turn good pictures away.
bool is_other_frame(u8 marker) {
  return marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Hops from segment to segment, reading only their headers, until a frame header gives the size.
// The walk starts at 2, behind the FF D8 the caller has checked; `width` and `height` are written
// only on success.
bool jpeg_size(const sablon::platform::File& file, u64 size, int& width, int& height) {
  std::error_code error;
  u64 offset = 2;
  for (int step = 0; step < kMarkerSteps; ++step) {
    u8 head[4];
    if (file.read_at(offset, {head, 2}, error) != 2 || error || head[0] != 0xFF) return false;
    const u8 marker = head[1];
    // Fill byte: any number of 0xFF may precede a marker. Moving on by one makes the second 0xFF
    // the possible prefix of the next pair.
    if (marker == 0xFF) {
      offset += 1;
      continue;
    }
    // These markers stand alone, with no length behind them; reading one would take the next
    // marker for a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      offset += 2;
      continue;
    }
    // Picture data or the end of the picture comes before any frame header, so there is no size to
    // find.
    if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;
    if (file.read_at(offset + 2, {head + 2, 2}, error) != 2 || error) return false;
    const u16 length = sablon::load_be16(head + 2);
    if (length < 2) return false;
    // The length counts its own two bytes but not the two of the marker: a segment at offset 2
    // with length 16 ends at 2 + 2 + 16 = 20.
    const u64 next = offset + 2 + length;
    if (next > size) return false;
    if (is_other_frame(marker)) return false;
    if (is_supported_frame(marker)) {
      u8 frame[6];
      if (file.read_at(offset + 4, frame, error) != 6 || error) return false;
      const int components = frame[5];
      // A frame header is 8 bytes plus 3 for each component, so a colour picture with 3 components
      // must state 17. The fields in `frame` are precision, height, width and component count,
      // with height before width.
      if (components < 1 || components > 4 || length != 8 + 3 * components) return false;
      height = sablon::load_be16(frame + 1);
      width = sablon::load_be16(frame + 3);
      return true;
    }
    offset = next;
  }
  return false;
}

}  // namespace

// Accepts four letters, an optional '-' or '_', then five digits with an optional '.' after the
// third: "slus_012.34" becomes "SLUS-01234". The result is built in a local buffer and copied at
// the end, which is why a refused text leaves `out` untouched.
bool launcher_cover_serial(const char* text, char* out) {
  if (!text || !out) return false;
  const std::string_view in{text};
  char serial[11];
  std::size_t i = 0;
  for (; i < 4; ++i) {
    if (i >= in.size() || !is_letter(in[i])) return false;
    // Clearing bit 0x20 makes an ASCII letter upper case; this holds only because `is_letter` has
    // passed the character.
    serial[i] = static_cast<char>(in[i] & ~0x20);
  }
  serial[4] = '-';
  if (i < in.size() && (in[i] == '-' || in[i] == '_')) ++i;
  for (int digit = 0; digit < 5; ++digit) {
    if (digit == 3 && i < in.size() && in[i] == '.') ++i;
    if (i >= in.size() || !is_digit(in[i])) return false;
    serial[5 + digit] = in[i++];
  }
  if (i != in.size()) return false;
  serial[10] = '\0';
  std::memcpy(out, serial, sizeof serial);
  return true;
}

bool launcher_cover_template_ok(const char* url_template) {
  if (!url_template) return false;
  const std::string_view text{url_template};
  if (text.size() > kTemplateRoom || text.substr(0, kHttps.size()) != kHttps) return false;
  std::string_view rest = text.substr(kHttps.size());
  // The host must begin with a letter or digit, so a template that opens with the placeholder or a
  // slash is refused.
  if (rest.empty() || !(is_letter(rest.front()) || is_digit(rest.front()))) return false;
  bool placeholder = false;
  while (!rest.empty()) {
    // Braces are not address characters, so they pass only as part of a whole "{serial}";
    // "{serial" or "{id}" ends in the refusal below.
    if (rest.substr(0, kPlaceholder.size()) == kPlaceholder) {
      placeholder = true;
      rest.remove_prefix(kPlaceholder.size());
    } else if (is_address_char(rest.front())) {
      rest.remove_prefix(1);
    } else {
      return false;
    }
  }
  return placeholder;
}

// Each placeholder swaps 8 characters for 10, so the address can outgrow the template: 399
// characters with 25 placeholders give 449, too many for a 448-byte buffer.
bool launcher_cover_url(const char* url_template, const char* serial_text, char* out, u64 size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  char serial[16];
  if (!launcher_cover_template_ok(url_template) || !launcher_cover_serial(serial_text, serial)) return false;
  std::string_view rest{url_template};
  u64 length = 0;
  const auto put = [&](std::string_view piece) {
    // The extra 1 keeps a byte free for the terminator, which is written only after the loop.
    if (length + piece.size() + 1 > size) return false;
    std::memcpy(out + length, piece.data(), piece.size());
    length += piece.size();
    return true;
  };
  while (!rest.empty()) {
    const bool is_placeholder = rest.substr(0, kPlaceholder.size()) == kPlaceholder;
    if (!put(is_placeholder ? std::string_view{serial} : rest.substr(0, 1))) {
      out[0] = '\0';
      return false;
    }
    rest.remove_prefix(is_placeholder ? kPlaceholder.size() : 1);
  }
  out[length] = '\0';
  return true;
}

// A template that still holds "{serial}" fails here on its braces, as does an address with a port,
// a query or a percent escape.
bool launcher_cover_address_ok(const char* url) {
  if (!url) return false;
  const std::string_view text{url};
  constexpr std::size_t kAddressRoom = 447;
  if (text.size() > kAddressRoom || text.substr(0, kHttps.size()) != kHttps || text.size() == kHttps.size()) {
    return false;
  }
  for (const char c : text.substr(kHttps.size())) {
    if (!is_address_char(c)) return false;
  }
  return true;
}

bool launcher_cover_fetch_offered(const char* url_template, bool cover_present) {
  return !cover_present && launcher_cover_template_ok(url_template);
}

// Judges the picture by its headers alone and decodes no pixels. Both sizes are zeroed first, so
// they stay 0 on every refusal.
bool launcher_cover_check_file(const char* path, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path || !*path) return false;
  std::error_code error;
  const auto file = sablon::platform::File::open(
      cover_files::path(path), {.mode = sablon::platform::OpenMode::Read, .follow_links = true}, error);
  if (!file) return false;
  const auto size = file->size(error);
  if (!size || *size < kSmallestPicture || *size > kLargestPicture) return false;
  u8 head[24];
  const std::size_t got = file->read_at(0, head, error);
  if (error) return false;
  int w = 0, h = 0;
  if (got == 24 && std::memcmp(head, kPngSignature, 8) == 0) {
    // The first PNG chunk must be a 13-byte IHDR: its length is at 8, its name at 12, the width at
    // 16 and the height at 20, which is why 24 bytes are read.
    if (sablon::load_be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const u32 png_width = sablon::load_be32(head + 16), png_height = sablon::load_be32(head + 20);
    // Compared while unsigned, so that the casts to int below cannot change the value.
    if (png_width > static_cast<u32>(kLargestSide) || png_height > static_cast<u32>(kLargestSide)) return false;
    w = static_cast<int>(png_width);
    h = static_cast<int>(png_height);
  } else if (got >= 4 && head[0] == 0xFF && head[1] == 0xD8) {
    if (!jpeg_size(*file, *size, w, h)) return false;
  } else {
    return false;
  }
  // Applies to both formats and also catches a JPEG whose frame states a height of 0. 64 by 64
  // passes, 63 by 64 does not.
  if (w < kSmallestSide || w > kLargestSide || h < kSmallestSide || h > kLargestSide) return false;
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

const char* launcher_cover_state_text(int code) {
  switch (code) {
    case kCoverRunning: return "Fetching the cover...";
    case kCoverSaved: return "Cover saved.";
    case kCoverNotFound: return "No cover for this disc at the source.";
    case kCoverNoNetwork: return "The cover could not be fetched (no network?).";
    case kCoverNotPicture: return "The file that came back is not a picture.";
    case kCoverNoSerial: return "This disc has no serial to look up.";
    case kCoverNoTool: return "This system has no curl to fetch the cover with.";
    case kCoverNotSaved: return "The cover could not be saved in the game folder.";
    case kCoverNoSource: return "This game does not name a place to fetch covers from.";
    default: return "";
  }
}
