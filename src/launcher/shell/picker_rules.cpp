/*
 * Turns a caller's pattern list into the text a picker shows, the filters a dialog takes and the
 * verdict on a chosen name. Two helpers sort the patterns first: any-file ones, "*.ext" ones, and
 * other forms, which the public functions treat each in its own way. The readable list feeds the
 * filter text. Nothing is kept between calls, and a null list or a count of zero leaves the loops
 * with nothing to do.
 */
#include "launcher/shell/picker_rules.hpp"

#include <cstring>
#include <string_view>

#include "launcher/ini/ini_kv.hpp"
#include "platform/path_text.hpp"

namespace sablon::launcher {
namespace {

constexpr std::size_t kListRoom = 511;
constexpr std::size_t kFilterRoom = 767;

bool is_any_file(std::string_view pattern) { return pattern == "*" || pattern == "*.*"; }

// The extension of "*.ext" with its dot, or empty for any other pattern.
std::string_view pattern_extension(std::string_view pattern) {
  // "*.iso" gives ".iso"; "*." is too short and gives nothing. The result is a view into the
  // pattern, so it lives no longer than the caller's text.
  if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return {};
  return pattern.substr(1);
}

std::string cut(std::string text, std::size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

// Whether the description already names every extension in the list ("WiiWare game (*.wad)"), so that the
// list need not follow it a second time.
bool names_every_extension(std::string_view description, const char* const* patterns, int count) {
  // Stays false when the list holds no "*.ext" pattern, so that the caller then adds the list.
  bool named = false;
  for (int i = 0; patterns && i < count; ++i) {
    const std::string_view wanted = patterns[i] ? pattern_extension(patterns[i]) : std::string_view{};
    if (wanted.empty()) {
      // A form such as "disc.*" has no extension to look for, so the list must be shown; any-file,
      // null and empty entries are passed over.
      if (patterns[i] && *patterns[i] && !is_any_file(patterns[i])) return false;
      continue;
    }
    bool found = false;
    for (std::size_t at = 0; !found && at + wanted.size() <= description.size(); ++at)
      found = ini_equal_nocase(description.substr(at, wanted.size()), wanted);
    if (!found) return false;
    named = true;
  }
  return named;
}

}  // namespace

// "*.iso", "*.ISO", "*.cue" and "*" give ".iso, .cue (other filenames also shown)".
std::string picker_extension_list(const char* const* patterns, int count) {
  std::string list;
  bool any = false;
  std::vector<std::string_view> shown;
  for (int i = 0; patterns && i < count; ++i) {
    if (!patterns[i] || !*patterns[i]) continue;
    const std::string_view pattern{patterns[i]};
    if (is_any_file(pattern)) {
      any = true;
      continue;
    }
    bool repeated = false;
    for (std::string_view earlier : shown) repeated |= ini_equal_nocase(earlier, pattern);
    if (repeated) continue;
    shown.push_back(pattern);
    if (!list.empty()) list += ", ";
    list += pattern.substr(0, 2) == "*." ? pattern.substr(1) : pattern;
  }
  if (list.empty())
    list = "Any file";
  else if (any)
    list += " (other filenames also shown)";
  // Cut last, so in a very long list the closing note is lost before the extensions.
  return cut(std::move(list), kListRoom);
}

std::string picker_filter_text(const char* const* patterns, int count, const char* description) {
  const std::string list = picker_extension_list(patterns, count);
  if (!description || !*description) return list;
  if (names_every_extension(description, patterns, count)) {
    bool any = false;
    for (int i = 0; patterns && i < count; ++i) any |= patterns[i] && is_any_file(patterns[i]);
    return cut(std::string(description) + (any ? " (other filenames also shown)" : ""), kFilterRoom);
  }
  return cut(std::string(description) + " (" + list + ")", kFilterRoom);
}

// Only the part from the last dot counts: "disc.v2.ISO" is compared as ".ISO" and passes "*.iso".
// An empty list accepts nothing, so a caller without patterns must not ask.
bool picker_accepts(const char* path, const char* const* patterns, int count) {
  if (!path) return false;
  std::string_view name{path};
  // The folders go first, or the dot in "/games.iso/readme" would pass for the start of an
  // extension.
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);
  const auto dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  for (int i = 0; patterns && i < count; ++i) {
    if (!patterns[i]) continue;
    if (is_any_file(patterns[i])) return true;
    const std::string_view wanted = pattern_extension(patterns[i]);
    if (!wanted.empty() && !extension.empty() && ini_equal_nocase(wanted, extension)) return true;
  }
  return false;
}

std::vector<std::string> picker_dialog_extensions(const char* const* patterns, int count, bool& any_file) {
  any_file = false;
  std::vector<std::string> out;
  for (int i = 0; patterns && i < count; ++i) {
    if (!patterns[i]) continue;
    if (is_any_file(patterns[i])) {
      any_file = true;
      continue;
    }
    const std::string_view extension = pattern_extension(patterns[i]);
    // The dialog takes letters, digits, "-", "_" and "." in an extension.
    if (extension.size() < 2 ||
        extension.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.", 1) !=
            std::string_view::npos)
      continue;
    std::string plain(extension.substr(1));
    bool repeated = false;
    for (const auto& earlier : out) repeated |= ini_equal_nocase(earlier, plain);
    if (!repeated) out.push_back(std::move(plain));
  }
  return out;
}

std::optional<std::string> picked_path_problem(std::string_view path) {
  std::error_code error;
  // Only the error matters here; the converted path is dropped. Text that fails to convert never
  // reaches the check of names below.
  platform::path_from_utf8(path, error);
  if (error) return "This path cannot be used here: it is not valid UTF-8 text.";
  if (auto problem = platform::path_text_problem(path)) return "This path cannot be used here: " + *problem;
  return std::nullopt;
}

}  // namespace sablon::launcher
