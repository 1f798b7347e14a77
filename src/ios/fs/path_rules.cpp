/*
 * Judges NAND paths and names by length and slashes alone, and translates names to their host form
 * and back without touching the disk. EscapePath handles a whole path component by component and
 * keeps the slashes, whereas UnescapeFileName expects a single name. Both rely on the same
 * six-character escape, so a pair of underscores in a NAND name has to be escaped as well, or it
 * could be mistaken for one on the way back.
 */
#include "ios/fs/path_rules.hpp"

#include <algorithm>

#include "base/types.hpp"

namespace sablon::nand {

bool IsValidNonRootPath(std::string_view path) {
  return path.size() >= 2 && path.size() <= kMaxPathLength && path.front() == '/' && path.back() != '/';
}

bool IsValidPath(std::string_view path) { return path == "/" || IsValidNonRootPath(path); }

bool IsValidFilename(std::string_view name) {
  return name.size() <= kMaxFilenameLength && name.find('/') == std::string_view::npos;
}

std::pair<std::string, std::string> SplitPathAndBasename(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Without a slash the whole text is returned as both halves. Below, the minimum length of 1
  // keeps "/" as the parent of "/a".
  if (slash == std::string_view::npos) return {std::string(path), std::string(path)};
  return {std::string(path.substr(0, std::max<std::size_t>(1, slash))), std::string(path.substr(slash + 1))};
}

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kHostReserved = "\"*/:<>?\\|";

void append_escape(std::string& out, u8 byte) {
  out += "__";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
  out += "__";
}

bool needs_escape(u8 byte) {
  return byte < 0x20 || byte == 0x7F || kHostReserved.find(char(byte)) != kHostReserved.npos;
}

void escape_component(std::string& out, std::string_view component) {
  // A host would take "." or ".." as a folder reference, so ".." becomes "__2e____2e__"; "a.b"
  // stays as it is.
  if (!component.empty() && component.find_first_not_of('.') == std::string_view::npos) {
    for (const char c : component) append_escape(out, u8(c));
    return;
  }
  for (std::size_t i = 0; i < component.size(); ++i) {
    const u8 byte = u8(component[i]);
    // "a__b" becomes "a__5f____5f__b"; a single underscore is left alone.
    if (byte == '_' && i + 1 < component.size() && component[i + 1] == '_') {
      append_escape(out, '_');
      append_escape(out, '_');
      ++i;
    } else if (needs_escape(byte)) {
      append_escape(out, byte);
    } else {
      out += char(byte);
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    escape_component(out, path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::string UnescapeFileName(std::string_view name) {
  std::string out(name);
  std::size_t p = 0;
  while (p + 1 < out.size()) {
    const std::size_t q = out.find("__", p);
    if (q == std::string::npos) break;
    if (q + 6 <= out.size() && out[q + 4] == '_' && out[q + 5] == '_') {
      const int high = hex_value(out[q + 2]);
      const int low = hex_value(out[q + 3]);
      if (high >= 0 && low >= 0) out.replace(q, 6, 1, char(high * 16 + low));
    }
    // Moves past the decoded character, so that an underscore just produced is not paired with the
    // start of the next escape. Text that is no valid escape stays as it is.
    p = q + 1;
  }
  return out;
}

}  // namespace sablon::nand
