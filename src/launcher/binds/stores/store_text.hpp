// The little text rules every binding file shares: blanks at a line's ends and ASCII letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tkui_text {

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Without white space at either end.
constexpr std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Equal ignoring ASCII letter case.
constexpr bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The lines of a file's text: split at line feeds, a carriage return before one removed, and the text after
// the last line feed a line only when it is not empty. Lines are kept whole, however long.
std::vector<std::string> split_lines(std::string_view text);
// The text with each carriage return and line feed made a blank, so that it stays on one line of a file.
std::string on_one_line(std::string_view s);
// The text of lines, each followed by a line feed.
std::string join_lines(const std::vector<std::string>& lines);
// True when the line, after spaces and tabs, is `key`, optional spaces or tabs and "=".
bool is_key_line(std::string_view line, std::string_view key);
// The leading decimal integer of a text after white space and an optional sign, 0 without digits; values
// beyond 32 bits are held at its ends.
int leading_int(std::string_view s);

}  // namespace tkui_text
