#include "launcher/ini/ini_kv.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <span>
#include <system_error>

#include "base/types.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::launcher {
namespace {

// A key line "key = value" has room for 767 characters and a section header for 95.
constexpr std::size_t kLineRoom = 767;
constexpr std::size_t kHeaderRoom = 95;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The file that a path text names: the text is UTF-8, as every path handed to the launcher is. Nothing
// when it is not UTF-8 (Windows cannot name such a file).
std::optional<std::filesystem::path> path_of(const char* text) {
  std::error_code error;
  auto path = platform::path_from_utf8(text ? text : "", error);
  if (error) return std::nullopt;
  return path;
}

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

bool has_text(std::string_view line) { return !skip_blanks(line).empty(); }

bool is_header(std::string_view line) {
  const std::string_view rest = skip_blanks(line);
  return !rest.empty() && rest.front() == '[';
}

bool header_matches(std::string_view line, std::string_view section) {
  std::string_view name = skip_blanks(line).substr(1);
  if (const auto close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
  return name.size() == section.size() && starts_with_nocase(name, section);
}

// The key, then optional blanks, then "=".
bool key_then_equals(std::string_view text, std::string_view key) {
  if (!starts_with_nocase(text, key)) return false;
  const std::string_view rest = skip_blanks(text.substr(key.size()));
  return !rest.empty() && rest.front() == '=';
}

bool is_active_line(std::string_view line, std::string_view key) {
  const std::string_view rest = skip_blanks(line);
  return !rest.empty() && rest.front() != '#' && key_then_equals(rest, key);
}

bool is_commented_line(std::string_view line, std::string_view key) {
  const std::string_view rest = skip_blanks(line);
  return !rest.empty() && rest.front() == '#' && key_then_equals(skip_blanks(rest.substr(1)), key);
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The end (exclusive) of the body that starts at `first`.
std::size_t body_end(const IniLines& lines, std::size_t first) {
  std::size_t end = first;
  while (end < lines.size() && !is_header(lines[end])) ++end;
  return end;
}

}  // namespace

IniLines ini_split_lines(std::string_view content) {
  IniLines lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t feed = content.find('\n', start);
    if (feed == std::string_view::npos) {
      std::string_view last = content.substr(start);
      if (last.back() == '\r') last.remove_suffix(1);
      if (!last.empty()) lines.emplace_back(last);
      break;
    }
    std::string_view line = content.substr(start, feed - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = feed + 1;
  }
  return lines;
}

std::string ini_join_lines(const IniLines& lines) {
  std::size_t total = 0;
  for (const auto& line : lines) total += line.size() + 1;
  std::string out;
  out.reserve(total);
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

std::optional<std::string> ini_read_file(const char* path, bool& missing, std::uint64_t max_size,
                                         std::error_code* failure) {
  missing = false;
  std::error_code error;
  const auto fail = [&] {
    missing = error == std::errc::no_such_file_or_directory;
    if (failure) *failure = error;
    return std::nullopt;
  };
  const auto named = path_of(path);
  if (!named) {
    error = platform::path_text_not_utf8();
    return fail();
  }
  std::filesystem::path target = *named;
  if (platform::is_link(target)) {
    // A link is read through to the file it names; a dangling one names a file still to be made.
    const auto followed = platform::follow_link_chain(target, error);
    if (followed) target = *followed;
    if (error) return fail();
  }
  const auto bytes = platform::read_file(target, error, max_size);
  if (!bytes) return fail();
  if (failure) failure->clear();
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void ini_report_unreadable(const char* path, std::error_code error) {
  std::fprintf(stderr, "[launcher] %s cannot be read: %s.\n", path ? path : "", error.message().c_str());
}

std::optional<IniLines> ini_read_lines(const char* path) {
  bool missing = false;
  const auto content = ini_read_file(path, missing);
  // Only a file that is not there counts as missing: one that cannot be read is never replaced.
  if (!content) return missing ? std::optional<IniLines>{IniLines{}} : std::nullopt;
  return ini_split_lines(*content);
}

bool ini_equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

bool ini_set_key(IniLines& lines, std::string_view section, std::string_view key, const char* value) {
  const std::string_view text = value ? std::string_view{value} : std::string_view{};
  if (has_line_break(section) || has_line_break(key) || has_line_break(text)) return false;
  std::string line;
  line.reserve(key.size() + 3 + text.size());
  line.append(key).append(" = ").append(text);
  if (line.size() > kLineRoom || section.size() + 2 > kHeaderRoom) return false;

  std::size_t header = 0;
  while (header < lines.size() && !(is_header(lines[header]) && header_matches(lines[header], section))) ++header;
  std::size_t written;
  if (header == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    std::string head;
    head.append("[").append(section).append("]");
    lines.push_back(std::move(head));
    lines.push_back(line);
    written = lines.size() - 1;
  } else {
    const std::size_t first = header + 1;
    const std::size_t end = body_end(lines, first);
    std::size_t found = end;
    for (std::size_t i = first; i < end && found == end; ++i)
      if (is_active_line(lines[i], key)) found = i;
    for (std::size_t i = first; i < end && found == end; ++i)
      if (is_commented_line(lines[i], key)) found = i;
    if (found != end) {
      lines[found] = line;
      written = found;
    } else {
      std::size_t at = first;
      for (std::size_t i = first; i < end; ++i)
        if (has_text(lines[i])) at = i + 1;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
      written = at;
    }
  }
  // The reader takes the last line of a key, so later active lines of it, in this section and in later
  // sections of the same name, take the new value too.
  bool inside = true;
  for (std::size_t i = written + 1; i < lines.size(); ++i) {
    if (is_header(lines[i])) {
      inside = header_matches(lines[i], section);
    } else if (inside && is_active_line(lines[i], key)) {
      lines[i] = line;
    }
  }
  // What a reread of the written file would see: a carriage return left at a line's end goes.
  for (auto& each : lines)
    if (!each.empty() && each.back() == '\r') each.pop_back();
  return true;
}

bool launcher_file_replace(const char* path, std::string_view content) {
  if (!path || !*path) return false;
  std::error_code error;
  const std::span<const u8> bytes{reinterpret_cast<const u8*>(content.data()), content.size()};
  const auto target = path_of(path);
  return target && platform::durable_replace_through_links(*target, bytes, error);
}

}  // namespace sablon::launcher

void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
  using namespace sablon::launcher;
  if (!path || !*path || !section || !key) return;
  try {
    auto lines = ini_read_lines(path);
    if (!lines || !ini_set_key(*lines, section, key, value)) return;
    launcher_file_replace(path, ini_join_lines(*lines));
  } catch (const std::bad_alloc&) {
    // Without memory for the lines the file stays as it was.
  }
}
