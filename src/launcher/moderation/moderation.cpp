/*
 * Keeps the list of ignored and blocked players in memory and mirrors it in moderation.ini.
 * trelk_moderation_load fixes the path and replaces the list, so it has to run before a save can
 * succeed. trelk_moderation_set changes one entry and rewrites the file at once, while the queries
 * read memory alone. Players are matched by account id; the label is carried along for display.
 */
#include "launcher/moderation/moderation.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/ini/ini_kv.hpp"

namespace {

constexpr int kMaxEntries = 512;
// The three room constants leave out the terminator, which is why the arrays are one larger.
constexpr std::size_t kIdRoom = 39;
constexpr std::size_t kLabelRoom = 63;
constexpr std::size_t kPieceRoom = 511;

struct Entry {
  char id[kIdRoom + 1];
  char label[kLabelRoom + 1];
  s32 level;
};

// The process's list: the UI thread alone uses it.
struct ModerationList {
  std::string path;
  bool path_known = false;
  std::array<Entry, kMaxEntries> entries{};
  int count = 0;
};
ModerationList s_list;

// Goes out at the top of each save, which builds the file anew, so remarks added by hand do not
// survive. A new line here must start with "#", or the reader takes it for an entry.
constexpr const char* kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same text. Dropping the carriage return lets files with Windows line
// ends read the same.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// out needs room + 1 bytes. The copy is skipped for an empty view, whose data pointer may be null.
void copy_cut(char* out, std::size_t room, std::string_view text) {
  const std::size_t n = std::min(text.size(), room);
  if (n) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The pointer is good until the list changes, since a removal moves another entry into the gap.
Entry* find(std::string_view id) {
  for (int i = 0; i < s_list.count; ++i)
    if (id == s_list.entries[i].id) return &s_list.entries[i];
  return nullptr;
}

// An id the file gives back as it was: no control characters or "=", nothing at its start that makes a
// comment or a section, no blanks at its ends, and room in the entry.
bool id_survives_the_file(std::string_view id) {
  if (id.empty() || id.size() > kIdRoom) return false;
  if (id.front() == '#' || id.front() == ';' || id.front() == '[') return false;
  if (is_blank(id.front()) || is_blank(id.back())) return false;
  for (const char c : id)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '=') return false;
  return true;
}

// level carries the current section from line to line. It starts at 0, and an unknown section sets
// it back to 0, so entries outside the two known sections are dropped.
void read_line(std::string_view line, int& level) {
  // A zero byte ends the text of a line.
  line = line.substr(0, line.find('\0'));
  line = trim(line);
  if (line.empty() || line.front() == '#' || line.front() == ';') return;
  if (line.front() == '[') {
    level = line == "[ignored]" ? kModerationIgnored : line == "[blocked]" ? kModerationBlocked : 0;
    return;
  }
  if (level == 0 || s_list.count >= kMaxEntries) return;
  // The first "=" divides the line: "abc = Bob=1" gives id "abc" and label "Bob=1". Without one
  // the whole line is the id and the label is empty.
  const auto equals = line.find('=');
  const std::string_view id = trim(line.substr(0, equals));
  const std::string_view label = equals == std::string_view::npos ? std::string_view{} : trim(line.substr(equals + 1));
  // An id that is too long is dropped, not cut, because a cut id could match another account.
  if (id.empty() || id.size() > kIdRoom) return;
  Entry& entry = s_list.entries[s_list.count++];
  copy_cut(entry.id, kIdRoom, id);
  copy_cut(entry.label, kLabelRoom, label);
  entry.level = level;
}

void append_section(std::string& out, const char* name, s32 level) {
  bool any = false;
  for (int i = 0; i < s_list.count; ++i) {
    const Entry& entry = s_list.entries[i];
    if (entry.level != level) continue;
    // The heading waits for the first entry of its level, so a level without entries leaves no
    // empty section.
    if (!any) out.append("\n[").append(name).append("]\n");
    any = true;
    // A label is only for reading: its control characters go out as blanks, so it stays on its line.
    std::string label = entry.label;
    for (char& c : label)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    out.append(entry.id).append(" = ").append(label).append("\n");
  }
}

}  // namespace

// The path is set before the read, so when there is no file yet the list is simply empty and a
// later save has a place to write to.
void trelk_moderation_load(const char* folder) {
  s_list.count = 0;
  s_list.path = std::string(folder && *folder ? folder : ".") + "/moderation.ini";
  s_list.path_known = true;
  bool missing = false;
  const auto content = sablon::launcher::ini_read_file(s_list.path.c_str(), missing);
  if (!content) return;
  int level = 0;
  std::string_view rest = *content;
  while (!rest.empty() && s_list.count < kMaxEntries) {
    const auto feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view{} : rest.substr(feed + 1);
    // The reader takes a long line in pieces, each read as a line of its own.
    while (line.size() > kPieceRoom) {
      // A line of 1200 bytes is read as pieces of 511, 511 and 178; a section heading in one piece
      // would count for the next.
      read_line(line.substr(0, kPieceRoom), level);
      line.remove_prefix(kPieceRoom);
    }
    read_line(line, level);
  }
}

// Returns 0 on success and -1 on failure or before a load. Ignored entries are written before
// blocked ones, so a reload may order the list differently from memory.
int trelk_moderation_save() {
  if (!s_list.path_known) return -1;
  std::string out = kHeader;
  append_section(out, "ignored", kModerationIgnored);
  append_section(out, "blocked", kModerationBlocked);
  return sablon::launcher::launcher_file_replace(s_list.path.c_str(), out) ? 0 : -1;
}

void trelk_moderation_set(const char* account_id, const char* label, int level) {
  if (!account_id || !*account_id) return;
  // The file has a section for each of the two levels only: an entry at any other level would be held
  // for this run and dropped by the save, an existing entry with it.
  if (level != kModerationNone && level != kModerationIgnored && level != kModerationBlocked) return;
  const std::string_view id{account_id};
  const std::string_view name = label ? std::string_view{label} : std::string_view{};
  if (Entry* entry = find(id)) {
    // Removal fills the gap with the last entry instead of shifting the rest, so indexes used with
    // trelk_moderation_get are out of date afterwards.
    if (level == 0) {
      *entry = s_list.entries[s_list.count - 1];
      --s_list.count;
    } else {
      entry->level = level;
      // An empty name keeps the old label, so a caller that knows just the id does not wipe it.
      if (!name.empty()) copy_cut(entry->label, kLabelRoom, name);
    }
    trelk_moderation_save();
    return;
  }
  // A new entry is refused without notice when the list is full or when its id would not read back
  // from the file unchanged.
  if (level == 0 || s_list.count >= kMaxEntries || !id_survives_the_file(id)) return;
  Entry& entry = s_list.entries[s_list.count++];
  copy_cut(entry.id, kIdRoom, id);
  copy_cut(entry.label, kLabelRoom, name);
  entry.level = level;
  trelk_moderation_save();
}

int trelk_moderation_level(const char* account_id) {
  if (!account_id || !*account_id) return 0;
  const Entry* entry = find(account_id);
  return entry ? entry->level : 0;
}

// Blocked players count as ignored too, since any level other than 0 hides them.
bool trelk_moderation_is_ignored(const char* account_id) { return trelk_moderation_level(account_id) != 0; }
bool trelk_moderation_is_blocked(const char* account_id) {
  return trelk_moderation_level(account_id) == kModerationBlocked;
}
int trelk_moderation_count() { return s_list.count; }

// Each output may be null if it is not wanted; texts are cut to the given size and terminated.
bool trelk_moderation_get(int index, char* id, u64 id_size, char* label, u64 label_size, s32* level) {
  if (index < 0 || index >= s_list.count) return false;
  const Entry& entry = s_list.entries[index];
  if (id && id_size) std::snprintf(id, id_size, "%s", entry.id);
  if (label && label_size) std::snprintf(label, label_size, "%s", entry.label);
  if (level) *level = entry.level;
  return true;
}

// Joins the blocked ids with ";" and returns the full length without terminator, even if out is
// null or too small. A result of size or more means the list was cut. For "abc" and "de" the
// result is 6, so 7 bytes are needed; with 6 bytes out holds "abc".
u64 trelk_moderation_blocked_list(char* out, u64 size) {
  if (out && size >= 1) out[0] = '\0';
  u64 total = 0;
  u64 written = 0;
  bool stopped = false;
  for (int i = 0; i < s_list.count; ++i) {
    const Entry& entry = s_list.entries[i];
    if (entry.level != kModerationBlocked) continue;
    const u64 length = std::strlen(entry.id);
    // total can stand in for written here: until the first id that does not fit, both are equal.
    const u64 separator = total ? 1 : 0;
    total += separator + length;
    if (!out || size < 1 || stopped) continue;
    if (written + separator + length + 1 > size) {
      // Ids go in whole or not at all. After the first that does not fit, later ones are just
      // counted, even if shorter, so out holds an unbroken start of the list.
      stopped = true;
      continue;
    }
    if (separator) out[written++] = ';';
    std::memcpy(out + written, entry.id, length);
    written += length;
    out[written] = '\0';
  }
  return total;
}
