/*
 * Walks INI text as views into the caller's buffer, copying nothing, so keys and values handed on
 * last only as long as that text. One line scanner tracks whether it is inside the wanted section,
 * and the [KeyMap] reader adds comment stripping on top.
 */
#include "launcher/binds/keymap.hpp"

#include "launcher/binds/adapter_state.hpp"

namespace launcher_binds {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view drop_trailing_blanks(std::string_view s) {
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view drop_trailing_line_end(std::string_view s) {
  while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value without an inline comment: a "#" counts only where a blank or tab comes before it.
std::string_view value_text(std::string_view raw) {
  std::string_view value = skip_blanks(raw);
  // Starting at 1 keeps a leading "#": "# # note" is cut at index 2 and trimmed to "#".
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '#' && blank(value[i - 1])) {
      value = value.substr(0, i);
      break;
    }
  }
  return drop_trailing_blanks(value);
}

}  // namespace

void read_section(std::string_view text, std::string_view name, std::string_view comment_starts,
                  const std::function<bool(std::string_view, std::string_view)>& line) {
  bool inside = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    // Adding 1 to npos would wrap to 0 and read the last line forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    current = drop_trailing_line_end(skip_blanks(current));
    if (current.empty() || comment_starts.find(current.front()) != std::string_view::npos) continue;
    if (current.front() == '[') {
      std::string_view header = current.substr(1);
      header = header.substr(0, header.find(']'));
      // A section that appears twice is read both times, since each header sets this anew.
      inside = same_text(header, name);
      continue;
    }
    if (!inside) continue;
    // The first "=" splits the line, so a value may itself contain "=".
    const size_t equals = current.find('=');
    if (equals == std::string_view::npos) continue;
    if (!line(drop_trailing_blanks(current.substr(0, equals)), skip_blanks(current.substr(equals + 1)))) return;
  }
}

void read_keymap(std::string_view text, const std::function<void(std::string_view, std::string_view)>& line) {
  read_section(text, "KeyMap", "#", [&line](std::string_view key, std::string_view value) {
    line(key, value_text(value));
    return true;
  });
}

}  // namespace launcher_binds
