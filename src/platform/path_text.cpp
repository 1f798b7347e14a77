#include "platform/path_text.hpp"

#include <algorithm>
#include <cctype>

#include "base/utf8.hpp"

#ifdef _WIN32
#include "platform/win32/errors.hpp"
#endif

namespace sablon::platform {

namespace {

class PathTextCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "path text"; }
  std::string message(int) const override { return "The path is not valid UTF-8 text."; }
  std::error_condition default_error_condition(int) const noexcept override {
    return std::make_error_condition(std::errc::illegal_byte_sequence);
  }
};

}  // namespace

std::error_code path_text_not_utf8() {
  static const PathTextCategory category;
  return {1, category};
}

std::filesystem::path path_from_utf8(std::string_view text, std::error_code& error) {
  error.clear();
#ifdef _WIN32
  // The library's own narrow conversion would throw on some bad text and let an encoded surrogate through
  // as a lone UTF-16 unit, so the text is checked here and converted by the system.
  if (!is_valid_utf8(text)) {
    error = path_text_not_utf8();
    return {};
  }
  return std::filesystem::path(win32::to_utf16(text));
#else
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#endif
}

std::filesystem::path path_from_utf8(std::string_view text) {
  std::error_code error;
  std::filesystem::path path = path_from_utf8(text, error);
  if (error) throw std::system_error(error);
  return path;
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

constexpr std::size_t kLongestWindowsPath = 260;  // UTF-16 units, as Windows counts them without long-path support

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// A device name is reserved with any extension, and with the dots and blanks that Windows drops.
bool is_reserved_device(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view name : {"CON", "PRN", "AUX", "NUL"}) {
    if (equal_ignoring_case(stem, name)) return true;
  }
  if (stem.size() < 4 ||
      !(equal_ignoring_case(stem.substr(0, 3), "COM") || equal_ignoring_case(stem.substr(0, 3), "LPT")))
    return false;
  // The number is a digit from 1 to 9, or one of Latin-1's superscripts one to three, which Windows reads
  // as digits there.
  const std::string_view number = stem.substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
         number == "\xC2\xB3";
}

// The UTF-16 units of a UTF-8 text: one per character, two for one beyond the Basic Multilingual Plane
// (a four-byte sequence).
std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

}  // namespace

std::optional<std::string> windows_path_text_problem(std::string_view text) {
  if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1]))
    return "\"" + std::string(text) + "\" is a network or device path, which is not accepted here.";
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])) &&
      (text.size() == 2 || !is_separator(text[2])))
    return "\"" + std::string(text) + "\" is relative to the current folder of its drive; give the whole path.";
  if (utf16_units(text) > kLongestWindowsPath)
    return "The path is longer than the " + std::to_string(kLongestWindowsPath) + " characters Windows allows.";
  std::size_t start = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    const std::string_view component = text.substr(start, end - start);
    if (!component.empty() && component != "." && component != "..") {
      if (is_reserved_device(component))
        return "\"" + std::string(component) + "\" is the name of a Windows device and cannot name a file.";
      if (component.back() == '.' || component.back() == ' ')
        return "\"" + std::string(component) + "\" ends in a dot or a blank, which Windows would drop.";
      // A colon would name a hidden stream of the file before it; the others Windows refuses in a name.
      if (std::any_of(component.begin(), component.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 ||
                   std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
          }))
        return "\"" + std::string(component) + "\" holds a character that Windows does not allow in a name.";
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> path_text_problem([[maybe_unused]] std::string_view text) {
#ifdef _WIN32
  return windows_path_text_problem(text);
#else
  return std::nullopt;
#endif
}

}  // namespace sablon::platform
