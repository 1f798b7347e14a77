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
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '#' && blank(value[i - 1])) {
      value = value.substr(0, i);
      break;
    }
  }
  return drop_trailing_blanks(value);
}

}  // namespace

void read_keymap(std::string_view text, const std::function<void(std::string_view, std::string_view)>& line) {
  bool in_keymap = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    current = drop_trailing_line_end(skip_blanks(current));
    if (current.empty() || current.front() == '#') continue;
    if (current.front() == '[') {
      std::string_view name = current.substr(1);
      name = name.substr(0, name.find(']'));
      in_keymap = same_text(name, "KeyMap");
      continue;
    }
    if (!in_keymap) continue;
    const size_t equals = current.find('=');
    if (equals == std::string_view::npos) continue;
    line(drop_trailing_blanks(current.substr(0, equals)), value_text(current.substr(equals + 1)));
  }
}

}  // namespace launcher_binds
