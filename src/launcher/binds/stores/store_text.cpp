/*
 * Turns the text of a binding file into lines and back, and picks keys and numbers out of a line.
 * split_lines drops the line ends and join_lines puts a plain line feed after each line, so
 * "a\r\nb" comes back from the pair as "a\nb\n".
 */
#include "launcher/binds/stores/store_text.hpp"

#include <algorithm>

namespace tkui_text {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    lines.emplace_back(line);
  }
  return lines;
}

std::string on_one_line(std::string_view s) {
  std::string out(s);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

bool is_key_line(std::string_view line, std::string_view key) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Rejects a longer name that only begins with the key: for "up", the line "upper=1" leaves
  // "per=1" here.
  return !line.empty() && line.front() == '=';
}

int leading_int(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  // The cap at 2^40 keeps v * 10 from overflowing on a long run of digits, yet stays beyond 32
  // bits, so the clamp below still gives the end value.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 1ll << 40);
  return static_cast<int>(std::clamp(negative ? -v : v, -(1ll << 31), (1ll << 31) - 1));
}

}  // namespace tkui_text
