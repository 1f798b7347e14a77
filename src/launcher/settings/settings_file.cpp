/*
 * Reads the host's settings file into a LauncherSettings record and writes changed fields back,
 * both driven by the kSettings table. Loading walks the file line by line, remembers the current
 * section, looks up the row for a section and key, and stores the parsed value at the row's byte
 * offset. Saving visits the same rows, turns fields that differ from the baseline into text, and
 * applies them to one copy of the lines. Both directions use setting_row_applies and the row's
 * limits, so a limit changed in the table changes loading and saving together.
 */
#include "launcher/settings/settings_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/ini/ini_kv.hpp"
#include "launcher/settings/settings_schema.hpp"

namespace {

using sablon::launcher::settings_equal;

// A line that does not fit the reader's 2048-byte buffer with its line feed is dropped whole.
constexpr std::size_t kLongestLine = 2046;
// A header's name is cut to this many characters before the lookup, so what follows the 63rd plays
// no part in the match.
constexpr std::size_t kSectionRoom = 63;

// A null or an empty path both fall back to a name relative to the working directory.
const char* settings_path(const TrelkLauncherCConfig& host) {
  return host.settings_path && *host.settings_path ? host.settings_path : "config.ini";
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed, so
// trimming removes the carriage return that a CRLF file leaves at a line's end.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the caller's text, so that text must outlive it. Blank text comes back
// empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The row's field is a byte offset into the record, which lets one table reach fields of different
// types.
char* field_of(LauncherSettings& settings, const LauncherSettingRow& row) {
  return reinterpret_cast<char*>(&settings) + row.field;
}
const char* field_of(const LauncherSettings& settings, const LauncherSettingRow& row) {
  return reinterpret_cast<const char*>(&settings) + row.field;
}

// For rows other than SETTING_STRING, whose field is a 4-byte integer.
s32 integer_of(const LauncherSettings& settings, const LauncherSettingRow& row) {
  s32 value;
  std::memcpy(&value, field_of(settings, row), sizeof value);
  return value;
}

bool is_resolution_value(const TrelkLauncherCConfig& host, long value) {
  for (s32 i = 0; i < host.internal_resolution_count; ++i)
    if (host.internal_resolution_values[i] == value) return true;
  return false;
}

// A base-10 integer filling the whole text.
std::optional<long> parse_decimal(std::string_view text) {
  // strtol needs a terminated string, which a view into the file's content is not.
  const std::string copy(text);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older ERANGE would refuse a good
  // number.
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 10);
  // Empty text leaves `end` at the start, and "12x" leaves it at the x; both are refused.
  if (errno == ERANGE || end == copy.c_str() || *end != '\0') return std::nullopt;
  return value;
}

// A word accepted in the file and the number stored for it.
struct Keyword {
  const char* word;
  s32 value;
};

constexpr Keyword kOutputMethods[] = {{"SDL", 0}, {"SDL-Software", 1}, {"OpenGL", 2}};
// The file's 0 is stored as 2, not 0: the field's range starts at 1. keyword_name turns 2 back
// into "0".
constexpr Keyword kVsyncWords[] = {{"adaptive", 3}, {"0", 2}, {"false", 2}, {"1", 1}, {"true", 1}};
// Several spellings share a number, but a save writes just one: "CRT" is read as 0, and a change
// back to 0 is written as "4:3".
constexpr Keyword kAspectWords[] = {{"4:3", 0}, {"CRT", 0}, {"0", 0}, {"8:7", 1},        {"SquarePixels", 1},
                                    {"1", 1},   {"1:1", 2}, {"2", 2}, {"SquareFrame", 2}};
// "1" and "0" are not listed because parse_value reads them as numbers.
constexpr Keyword kBoolWords[] = {{"true", 1}, {"false", 0}};

template <std::size_t N>
std::optional<s32> keyword(std::string_view value, const Keyword (&words)[N]) {
  for (const Keyword& each : words)
    if (settings_equal(value, each.word)) return each.value;
  return std::nullopt;
}

// The value a line gives the row's field, or nothing when the line is refused.
std::optional<s32> parse_value(const LauncherSettingRow& row, std::string_view value,
                               const TrelkLauncherCConfig& host) {
  // Only the non-text kinds come here, so "3 ; note" gives 3, while a text value keeps its '#' and
  // ';'.
  if (const auto comment = value.find_first_of("#;"); comment != std::string_view::npos)
    value = value.substr(0, comment);
  value = trim(value);
  // The first three kinds accept nothing but their words; a boolean that matches no word goes on
  // to the number path, where its row's limits admit 0 and 1.
  switch (row.kind) {
    case SETTING_OUTPUT_METHOD: return keyword(value, kOutputMethods);
    case SETTING_VSYNC: return keyword(value, kVsyncWords);
    case SETTING_DISPLAY_ASPECT: return keyword(value, kAspectWords);
    case SETTING_BOOL:
      if (const auto word = keyword(value, kBoolWords)) return word;
      break;
    default: break;
  }
  const auto number = parse_decimal(value);
  if (!number || *number < row.min) return std::nullopt;
  // The upper limit comes from the host, not the row: a view_mode_count of 3 admits 0 to 2.
  if (row.kind == SETTING_VIEW_MODE) {
    if (*number > static_cast<long>(host.view_mode_count) - 1) return std::nullopt;
  } else if (*number > row.max) {
    return std::nullopt;
  }
  if (row.kind == SETTING_INTERNAL_RESOLUTION && !is_resolution_value(host, *number)) return std::nullopt;
  // The limits were checked on the long. Narrowing first could turn 4294967297 into 1 where long
  // has 64 bits.
  return static_cast<s32>(*number);
}

// Null for an unknown pair, which load_line skips.
const LauncherSettingRow* find_row(std::string_view section, std::string_view key) {
  for (const LauncherSettingRow& row : kSettings)
    if (settings_equal(row.section, section) && settings_equal(row.key, key)) return &row;
  return nullptr;
}

void load_line(LauncherSettings& settings, const TrelkLauncherCConfig& host, std::string_view line,
               std::optional<std::string>& section) {
  line = trim(line);
  if (line.empty() || line.front() == '#' || line.front() == ';') return;
  if (line.front() == '[') {
    // Forgetting the section first means that keys below a header without ']' are ignored instead
    // of landing in the section before it.
    section.reset();
    if (const auto close = line.find(']'); close != std::string_view::npos)
      section = std::string(trim(line.substr(1, close - 1)).substr(0, kSectionRoom));
    return;
  }
  // The split is at the first '=', so a text value may contain more of them.
  const auto equals = line.find('=');
  if (equals == std::string_view::npos || !section) return;
  const LauncherSettingRow* row = find_row(*section, trim(line.substr(0, equals)));
  if (!row || !sablon::launcher::setting_row_applies(*row, host)) return;
  const std::string_view value = trim(line.substr(equals + 1));
  if (row->kind == SETTING_STRING) {
    // The terminator needs a byte, so a 64-byte field takes at most 63 characters; longer text is
    // refused, not cut.
    if (value.size() >= row->size) return;
    char* field = field_of(settings, *row);
    if (!value.empty()) std::memcpy(field, value.data(), value.size());
    field[value.size()] = '\0';
    return;
  }
  // A refused value leaves the field alone, so with a repeated key the last accepted line wins.
  if (const auto parsed = parse_value(*row, value, host)) std::memcpy(field_of(settings, *row), &*parsed, 4);
}

// A text field's content when it holds a terminator within its size.
std::optional<std::string_view> terminated(const char* field, u32 size) {
  // The search stops at the field's size, so a field without a terminator is not read past its
  // end.
  const void* end = std::memchr(field, '\0', size);
  if (!end) return std::nullopt;
  return std::string_view{field, static_cast<std::size_t>(static_cast<const char*>(end) - field)};
}

// The reverse of the keyword tables. saved_text checks the range first, so the last choice of each
// line stands for one value only.
const char* keyword_name(const LauncherSettingRow& row, s32 value) {
  if (row.kind == SETTING_OUTPUT_METHOD) return value == 1 ? "SDL-Software" : value == 2 ? "OpenGL" : "SDL";
  if (row.kind == SETTING_DISPLAY_ASPECT) return value == 1 ? "8:7" : value == 2 ? "1:1" : "4:3";
  return value == 2 ? "0" : value == 3 ? "adaptive" : "1";  // VSync
}

// The text the save writes for the row, or nothing when the row keeps its line.
std::optional<std::string> saved_text(const LauncherSettingRow& row, const LauncherSettings& settings,
                                      const LauncherSettings& baseline, const TrelkLauncherCConfig& host) {
  if (row.kind == SETTING_STRING) {
    const auto now = terminated(field_of(settings, row), row.size);
    const auto before = terminated(field_of(baseline, row), row.size);
    // A line break inside the value would split it into further lines of the file, so such text is
    // not written.
    if (!now || !before || *now == *before || now->find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    return std::string(*now);
  }
  const s32 value = integer_of(settings, row);
  // The checks mirror those of parse_value, so a value that loading would refuse is not written.
  if (value == integer_of(baseline, row) || value < row.min) return std::nullopt;
  if (row.kind == SETTING_VIEW_MODE ? value >= host.view_mode_count : value > row.max) return std::nullopt;
  if (row.kind == SETTING_INTERNAL_RESOLUTION && !is_resolution_value(host, value)) return std::nullopt;
  switch (row.kind) {
    case SETTING_OUTPUT_METHOD:
    case SETTING_DISPLAY_ASPECT:
    case SETTING_VSYNC: return keyword_name(row, value);
    case SETTING_BOOL: return value ? "1" : "0";
    default: return std::to_string(value);
  }
}

}  // namespace

bool launcher_settings_supported(const TrelkLauncherCConfig* host) {
  return host && sablon::launcher::settings_host_supported(*host);
}

void launcher_settings_load(LauncherSettings* settings, const TrelkLauncherCConfig* host) {
  if (!settings || !launcher_settings_supported(host)) return;
  bool missing = false;
  std::error_code failure;
  const char* path = settings_path(*host);
  const auto file = sablon::launcher::ini_read_file(path, missing, std::uint64_t{1} << 32, &failure);
  if (!file) {
    // The settings stay as they were; a file that is there but cannot be read is named, so that a person
    // knows why their settings were not taken.
    if (!missing) sablon::launcher::ini_report_unreadable(path, failure);
    return;
  }
  const std::string_view content = *file;
  std::optional<std::string> section;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t feed = content.find('\n', start);
    // A last line without a line feed still counts as a line.
    if (feed == std::string_view::npos) feed = content.size();
    const std::string_view line = content.substr(start, feed - start);
    if (line.size() <= kLongestLine) load_line(*settings, *host, line, section);
    start = feed + 1;
  }
}

void launcher_settings_save(const LauncherSettings* settings, const LauncherSettings* baseline,
                            const TrelkLauncherCConfig* host) {
  if (!settings || !baseline || !launcher_settings_supported(host)) return;
  using namespace sablon::launcher;
  const char* path = settings_path(*host);
  try {
    // The key writes go to one copy of the file in memory, which is written once.
    std::optional<IniLines> lines;
    bool changed = false;
    const auto write = [&](const char* section, const char* key, const std::string& value) {
      // The file is read at the first changed field, so a save without changes does not open it.
      if (!lines) lines = ini_read_lines(path);
      if (lines && ini_set_key(*lines, section, key, value.c_str())) changed = true;
    };
    for (const LauncherSettingRow& row : kSettings) {
      if (!setting_row_applies(row, *host)) continue;
      if (const auto text = saved_text(row, *settings, *baseline, *host)) write(row.section, row.key, *text);
    }
    // These two keys have no row in kSettings, so loading ignores them. They follow the source of
    // the first two players: 2 gives "true", 0 and 1 give "false".
    constexpr const char* kEnableKeys[] = {"EnableGamepad1", "EnableGamepad2"};
    for (int p = 0; p < 2; ++p)
      if (settings->controller_source[p] != baseline->controller_source[p])
        write("GamepadMap", kEnableKeys[p], settings->controller_source[p] == 2 ? "true" : "false");
    // `changed` is set only after the lines were read, so `lines` holds a value here.
    if (changed) launcher_file_replace(path, ini_join_lines(*lines));
  } catch (const std::bad_alloc&) {
    // Without memory for the file's lines config.ini stays as it was.
  }
}
