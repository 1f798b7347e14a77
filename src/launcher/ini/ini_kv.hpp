// The INI key writer: sets one key of one section and leaves every other line of the file as it was, so
// that keys the launcher does not know, the user's comments and the order of the file survive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Sets `key` in `section` of the file at `path`, adding the section or the key when missing; a null
// value is written as an empty text. A file that exists but cannot be read is left alone, and so is one
// whose new line would hold a line break or pass the line's room.
void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

namespace sablon::launcher {

// A file's lines as the writer sees them: split at line feeds, a carriage return before each removed.
using IniLines = std::vector<std::string>;

IniLines ini_split_lines(std::string_view content);
// Every line followed by one line feed.
std::string ini_join_lines(const IniLines& lines);

// The whole file at `path`, read through links; nothing, with `missing` set when no file is there, when
// it cannot be read or holds more than `max_size` bytes, and with the reason in `failure` when given. A
// pipe, a device or a socket in the file's place is refused at once, never waited on.
std::optional<std::string> ini_read_file(const char* path, bool& missing,
                                         std::uint64_t max_size = std::uint64_t{1} << 32,
                                         std::error_code* failure = nullptr);
// One line on standard error: the file at `path` exists but cannot be read, and why.
void ini_report_unreadable(const char* path, std::error_code error);

// Whole-text equality ignoring the case of A to Z, as section, key and keyword names compare.
bool ini_equal_nocase(std::string_view a, std::string_view b);

// The file's lines, an empty list when there is no file, or nothing when it exists but cannot be read.
std::optional<IniLines> ini_read_lines(const char* path);

// One key write applied to the lines in memory; false, with the lines unchanged, when the write is
// refused. After a write the lines are as a reread of the written file would give them.
bool ini_set_key(IniLines& lines, std::string_view section, std::string_view key, const char* value);

// Replaces the whole file at `path` (through links, keeping its permission bits) with `content`.
bool launcher_file_replace(const char* path, std::string_view content);

}  // namespace sablon::launcher
