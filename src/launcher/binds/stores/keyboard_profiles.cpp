/*
 * Saves, loads, lists, renames and deletes named keyboard profiles, one .ini file each, and tells
 * which profile a player's present keys match. The console's keys are reached through an adapter
 * of callbacks, whose optional file hooks take the place of the generic text form. "Default" is
 * not a file but the adapter's own defaults, so it can be loaded but not saved, renamed or
 * deleted. Saving, loading, renaming and deleting step a shared generation counter, which makes
 * the answers cached for each player stale.
 */
#include "launcher/binds/stores/keyboard_profiles.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fnv1a.hpp"
#include "launcher/binds/stores/kbp_generic_file.hpp"
#include "launcher/binds/stores/store_file.hpp"
#include "launcher/binds/stores/store_text.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = sablon::platform;

constexpr int kMaxPlayers = 8;
constexpr size_t kNameMax = 32;
constexpr size_t kPathMax = 1023;
// Limits listing and matching only. Looking up one profile by name goes through the whole folder.
constexpr size_t kListedMax = 128;
constexpr u64 kProfileFileMax = u64{1} << 20;
constexpr std::string_view kDefault = "Default";
// Profile folders and files are named with the system's own separator.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Part of the cache key in s_use: once this number moves, the stored answers no longer count and
// the folder is read again.
s32 s_generation = 0;

// The last answer for one player with everything it depended on. An empty profile beside a set
// valid is an answer too: no profile matches.
struct TkuiKbpUse {
  s32 valid = 0;
  s32 generation = 0;
  u32 keys_hash = 0;
  std::string system;
  std::string dir;
  std::string context;
  std::string profile;
};
std::array<TkuiKbpUse, kMaxPlayers> s_use;

using tkui_text::ascii_lower;

bool same_name(std::string_view a, std::string_view b) { return tkui_text::same_nocase(a, b); }

const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

// Folder and file names are UTF-8 text, which the system's calls take as a path.
// Text that is not UTF-8 names no file: the empty path, which every file call refuses.
fs::path as_path(std::string_view text) {
  std::error_code not_utf8;
  return platform::path_from_utf8(text, not_utf8);
}

// Checks the callbacks that are called without a test. The optional ones (is_default, reset,
// save_file, load_file, matches_file) may be null and are tested where they are used.
bool usable(const TkuiKbpAdapter* a) {
  return a != nullptr && a->system != nullptr && a->system[0] != '\0' && a->get != nullptr && a->def != nullptr &&
         a->apply != nullptr && a->key_ids != nullptr && a->key_count >= 1 && a->key_count <= 32 &&
         (a->slot_count == 1 || a->slot_count == 2);
}

bool usable_player(const TkuiKbpAdapter* a, int player) {
  // The second limit keeps the player inside s_use even when an adapter declares more players.
  return player >= 0 && player < a->player_count && player < kMaxPlayers;
}

std::vector<s32> current_codes(const TkuiKbpAdapter* a, const char* context, int player) {
  std::vector<s32> codes;
  codes.reserve(static_cast<size_t>(a->key_count * a->slot_count));
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) codes.push_back(a->get(a, context, player, k, s));
  }
  return codes;
}

std::vector<s32> default_codes(const TkuiKbpAdapter* a, int player) {
  std::vector<s32> codes;
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) codes.push_back(a->def(a, player, k, s));
  }
  return codes;
}

bool keys_are_default(const TkuiKbpAdapter* a, const char* context, int player) {
  // A console may judge this itself; otherwise all codes must equal the defaults, slot by slot.
  if (a->is_default != nullptr) return a->is_default(a, context, player);
  return current_codes(a, context, player) == default_codes(a, player);
}

// Profile order: letters compared without case, then ties broken byte by byte, so capitals come first.
bool profile_order(const std::string& x, const std::string& y) {
  const auto folded = [](const std::string& s) {
    std::string out = s;
    for (char& c : out) c = ascii_lower(c);
    return out;
  };
  const std::string fx = folded(x);
  const std::string fy = folded(y);
  const auto unsigned_less = [](const std::string& p, const std::string& q) {
    return std::lexicographical_compare(p.begin(), p.end(), q.begin(), q.end(),
                                        [](char c, char d) { return static_cast<u8>(c) < static_cast<u8>(d); });
  };
  // "arrows", "WASD" and "Arrows" come out as "Arrows", "arrows", "WASD".
  if (fx != fy) return unsigned_less(fx, fy);
  return unsigned_less(x, y);
}

// The profile names of every file in the folder, in the order the folder lists them.
std::vector<std::string> profile_files(const char* dir, size_t limit) {
  std::vector<std::string> names;
  if (dir == nullptr || dir[0] == '\0') return names;
  std::error_code error;
  const auto entries = platform::list_folder(as_path(dir), error);
  if (!entries) return names;
  for (const platform::FolderEntry& entry : *entries) {
    // The limit counts accepted names in folder order, before the caller sorts them. In a fuller
    // folder, which profiles make the list depends on that order.
    if (names.size() >= limit) break;
    const std::string& file = entry.name;
    // Four is the length of ".ini", so a file called just ".ini" has no name left and is skipped.
    if (entry.kind == platform::EntryKind::Directory || file.size() <= 4 || file.size() - 4 > kNameMax) continue;
    if (!same_name(std::string_view(file).substr(file.size() - 4), ".ini")) continue;
    std::string name = file.substr(0, file.size() - 4);
    // Files whose names could not be saved from here are passed over, "default.ini" among them, so
    // the lookups do not find them either.
    if (tkui_kbp_check_name(name.c_str()) == 0) names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::string> profile_path(const char* dir, std::string_view name) {
  std::string path = std::string(dir) + kSeparator + std::string(name) + ".ini";
  if (path.size() > kPathMax) return std::nullopt;
  return path;
}

// The path of the profile the folder holds under this name in any letter case, its exact spelling first
// where the folder holds several. Every entry is looked at, however many the folder holds.
std::optional<std::string> existing_profile(const char* dir, std::string_view name) {
  const std::vector<std::string> files = profile_files(dir, SIZE_MAX);
  if (std::find(files.begin(), files.end(), name) != files.end()) return profile_path(dir, name);
  for (const std::string& listed : files) {
    // A folder may hold both "Wasd.ini" and "WASD.ini" where the file system tells case apart; a
    // request for "wasd" then takes whichever is listed first.
    if (same_name(listed, name)) return profile_path(dir, listed);
  }
  return std::nullopt;
}

bool exists_on_disk(const std::string& path) {
  return platform::entry_kind(as_path(path), false) != platform::EntryKind::Missing;
}

// Every folder on the way to `dir`, split as the system splits paths (on Windows at either separator).
void make_folders(const std::string& dir) {
  if (dir.size() > kPathMax) return;
  std::error_code ignored;
  fs::path at;
  for (const fs::path& part : platform::path_from_utf8(dir)) {
    at /= part;
    // A bare root such as "/" or a drive has no relative part and is not created. Errors are
    // dropped here, because a folder that is really missing makes the write that follows fail.
    if (at.has_relative_path()) platform::make_folder(at, ignored);
  }
}

std::optional<std::string> read_text(const std::string& path) {
  std::error_code error;
  auto bytes = platform::read_file(as_path(path), error, kProfileFileMax);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<s32>> read_profile(const TkuiKbpAdapter* a, const std::string& path, int player) {
  const auto text = read_text(path);
  if (!text) return std::nullopt;
  return tkui_kbp::generic_read(*a, *text, player);
}

bool write_profile(const TkuiKbpAdapter* a, const char* context, int player, const std::string& path) {
  std::error_code error;
  // Without a save hook the generic text is written. Such a file has one [player1] section, which
  // the reader falls back to for the other players.
  if (a->save_file == nullptr) {
    return tkui_store::replace_file(path, tkui_kbp::generic_text(*a, current_codes(a, context, player)));
  }
  // The console writes its own form to a temporary, which then replaces the profile whole.
  const std::string temporary = path + ".tmp";
  // Each failure below returns through this, so no half-written temporary is left beside the
  // profiles and the old profile stays as it was.
  const auto discard = [&] {
    std::filesystem::remove(as_path(temporary), error);
    return false;
  };
  if (!a->save_file(a, context, player, temporary.c_str())) return discard();
  // The hook has closed its file, so it is opened again just to flush it to disk. Flushing must
  // come before the rename, or a crash could leave the profile's name on incomplete data.
  auto file = platform::File::open(as_path(temporary), {.mode = platform::OpenMode::ReadWrite}, error);
  if (!file || !file->sync(error) || !file->close(error)) return discard();
  if (!platform::rename_replace(as_path(temporary), as_path(path), error)) return discard();
  // The result is not checked: the new profile is already in place by now.
  platform::sync_folder(as_path(path).parent_path(), error);
  return true;
}

bool put_file_on_player(const TkuiKbpAdapter* a, const char* context, int player, const std::string& path) {
  if (a->load_file != nullptr) return a->load_file(a, context, player, path.c_str());
  const auto codes = read_profile(a, path, player);
  if (!codes) return false;
  // Reached only when the whole file has been read, so a file with no usable section leaves the
  // player's keys alone.
  a->apply(a, context, player, codes->data());
  return true;
}

bool file_matches(const TkuiKbpAdapter* a, const char* context, int player, const std::string& path,
                  const std::vector<s32>& current) {
  // With the hook, the console compares the file itself and the codes passed in `current` are not
  // used.
  if (a->matches_file != nullptr) return a->matches_file(a, context, player, path.c_str());
  const auto codes = read_profile(a, path, player);
  return codes && *codes == current;
}

// FNV-1a over the player's codes from `get`, each fed as its four bytes from the lowest up.
u32 keys_hash(const TkuiKbpAdapter* a, const char* context, int player) {
  u32 hash = sablon::kFnv1a32OffsetBasis;
  for (int k = 0; k < a->key_count; ++k) {
    for (int s = 0; s < a->slot_count; ++s) {
      // The cast to unsigned gives negative codes defined bytes. A code of 40 is fed as 40, 0, 0,
      // 0 on every machine, whatever its byte order.
      const u32 v = static_cast<u32>(a->get(a, context, player, k, s));
      const u8 bytes[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
                           static_cast<u8>(v >> 24)};
      hash = sablon::fnv1a32(bytes, hash);
    }
  }
  return hash;
}

void copy_out(std::string_view text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // One byte is kept for the terminator: with size 5, "Default" becomes "Defa". Text that is too
  // long is cut without notice, so callers that must not cut check first.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  text.copy(buffer, n);
  buffer[n] = '\0';
}

}  // namespace

bool tkui_kbp_dir(const TkuiKbpAdapter* a, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // Emptied before anything can fail, so after a false return past this point the buffer holds an
  // empty string.
  buffer[0] = '\0';
  if (a == nullptr || a->system == nullptr || a->system[0] == '\0') return false;
  // Read as UTF-8 text, which is what the folder's path is made of on every system.
  const auto set = [](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = name != nullptr ? platform::environment_variable(name) : std::nullopt;
    // A variable that is set but empty counts as not set, and the next source is tried.
    return value && !value->empty() ? value : std::nullopt;
  };
  std::string dir;
  // The adapter's own variable names the folder itself. The shared variable names a parent, to
  // which the system's name is added. Only when both are unset does the user's data folder serve.
  if (const auto outright = set(a->dir_env)) {
    dir = *outright;
  } else if (const auto all = set("TRELK_UI_KEYBOARD_PROFILES_DIR")) {
    dir = *all + kSeparator + a->system;
  } else {
    // The user's own application-data folder: the roaming one on Windows, the configuration one elsewhere.
    std::string base;
#ifdef _WIN32
    if (const auto data = set("APPDATA")) {
      base = *data;
    } else {
      return false;
    }
#else
    if (const auto config = set("XDG_CONFIG_HOME")) {
      base = *config;
    } else if (const auto home = set("HOME")) {
      base = *home + "/.config";
    } else {
      return false;
    }
#endif
    std::string sub = a->dir_default != nullptr && a->dir_default[0] != '\0'
                          ? std::string(a->dir_default)
                          : "trelk-ui/keyboard-profiles/" + std::string(a->system);
    if (sub.size() > 299) sub.resize(299);
    // Only the part added here has its slashes changed; the base from the environment keeps its
    // own.
    std::replace(sub.begin(), sub.end(), '/', kSeparator);
    dir = base + kSeparator + sub;
  }
  // A path that does not fit is refused instead of cut, since a cut path would name another
  // folder. The extra one is the terminator: 9 bytes fit a size of 10.
  if (dir.size() + 1 > static_cast<size_t>(size)) return false;
  copy_out(dir, buffer, size);
  return true;
}

int tkui_kbp_check_name(const char* name) {
  if (name == nullptr) return kKbpBadName;
  const std::string_view n = name;
  if (n.empty() || n.size() > kNameMax) return kKbpBadName;
  for (const char c : n) {
    // Neither slash nor backslash is allowed, so a name cannot carry a path. strchr also finds the
    // terminator of its list, which is why a zero byte is tested separately.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::strchr(" ()+-._", c) != nullptr;
    if (!allowed || c == '\0') return kKbpBadName;
  }
  // Windows drops trailing dots and spaces from file names, so such a name would not come back as
  // it was written.
  if (n.front() == ' ' || n.front() == '.' || n.back() == ' ' || n.back() == '.') return kKbpBadName;
  // Windows reserves device names even with an extension, so only the part before the first dot
  // counts: "con.old" is refused, "console" is not. The rule holds on every platform.
  const std::string_view stem = n.substr(0, n.find('.'));
  for (const char* device : {"con", "prn", "aux", "nul"}) {
    if (same_name(stem, device)) return kKbpBadName;
  }
  // "COM1" and "lpt9.bak" are refused, while "com" and "com10" pass because their stems are not
  // four characters long.
  if (stem.size() == 4 && (same_name(stem.substr(0, 3), "com") || same_name(stem.substr(0, 3), "lpt")) &&
      stem[3] >= '0' && stem[3] <= '9')
    return kKbpBadName;
  if (same_name(n, kDefault)) return kKbpDefault;
  return kKbpDone;
}

// Entry 0 is "Default" even when the folder is missing or empty, so the count returned is at least
// 1 once the arguments are valid. With capacity 1 it is the only entry.
int tkui_kbp_list(const char* dir, char (*names)[kTkuiKbpNameSize], int capacity) {
  if (names == nullptr || capacity < 1) return 0;
  copy_out(kDefault, names[0], kTkuiKbpNameSize);
  std::vector<std::string> files = profile_files(dir, kListedMax);
  std::sort(files.begin(), files.end(), profile_order);
  int filled = 1;
  for (const std::string& name : files) {
    if (filled >= capacity) break;
    copy_out(name, names[filled++], kTkuiKbpNameSize);
  }
  return filled;
}

int tkui_kbp_save_as(const TkuiKbpAdapter* a, const char* dir, const char* name, const char* context, int player,
                     int overwrite) {
  if (const int check = tkui_kbp_check_name(name); check != kKbpDone) return check;
  if (!usable(a) || !usable_player(a, player) || dir == nullptr || dir[0] == '\0') return kKbpFailed;
  // Overwriting goes to the file already there: saving "wasd" over "WASD.ini" replaces that file
  // and keeps its spelling, so no second profile differing only in case appears.
  std::optional<std::string> path = existing_profile(dir, name);
  if (path) {
    if (!overwrite) return kKbpExists;
  } else {
    path = profile_path(dir, name);
    if (!path) return kKbpFailed;
    // The lookup above skips folders, so something else holding this path is caught here.
    if (exists_on_disk(*path) && !overwrite) return kKbpExists;
    make_folders(dir);
  }
  if (!write_profile(a, context, player, *path)) return kKbpFailed;
  // Stepped only after a successful write, as a failed one has changed no profile.
  ++s_generation;
  return kKbpDone;
}

int tkui_kbp_load(const TkuiKbpAdapter* a, const char* dir, const char* name, const char* context, int player) {
  if (!usable(a) || !usable_player(a, player)) return kKbpFailed;
  // Must come before the name check, which refuses "Default".
  if (name != nullptr && same_name(name, kDefault)) {
    if (a->reset != nullptr) {
      a->reset(a, context, player);
    } else {
      const std::vector<s32> codes = default_codes(a, player);
      a->apply(a, context, player, codes.data());
    }
    ++s_generation;
    // Neither reset nor apply reports a result here, so the keys are read back and compared with
    // the defaults to tell whether it worked.
    return keys_are_default(a, context, player) ? kKbpDone : kKbpFailed;
  }
  if (tkui_kbp_check_name(name) != kKbpDone) return kKbpBadName;
  if (dir == nullptr || dir[0] == '\0') return kKbpMissing;
  const std::optional<std::string> path = existing_profile(dir, name);
  if (!path) return kKbpMissing;
  const bool loaded = put_file_on_player(a, context, player, *path);
  // Stepped even when loading failed, because a console's own load hook may have changed some keys
  // before giving up.
  ++s_generation;
  return loaded ? kKbpDone : kKbpNoKeys;
}

// Takes a full path from anywhere, with no name check and no search of the profile folder.
bool tkui_kbp_load_file(const TkuiKbpAdapter* a, const char* context, int player, const char* path) {
  if (!usable(a) || !usable_player(a, player) || path == nullptr || path[0] == '\0') return false;
  const bool loaded = put_file_on_player(a, context, player, path);
  ++s_generation;
  return loaded;
}

int tkui_kbp_rename(const char* dir, const char* from, const char* to) {
  if (from != nullptr && same_name(from, kDefault)) return kKbpDefault;
  if (const int check = tkui_kbp_check_name(to); check != kKbpDone) return check;
  if (tkui_kbp_check_name(from) != kKbpDone) return kKbpBadName;
  if (dir == nullptr || dir[0] == '\0') return kKbpMissing;
  const std::optional<std::string> old_path = existing_profile(dir, from);
  if (!old_path) return kKbpMissing;
  // For "wasd" to "WASD" the search for the new name would find the profile being renamed and
  // report a clash, so it is skipped.
  const bool case_only = same_name(from, to);
  if (!case_only && existing_profile(dir, to)) return kKbpExists;
  const std::optional<std::string> new_path = profile_path(dir, to);
  if (!new_path) return kKbpFailed;
  // Old and new spelling are the same, so nothing changes and the generation stays.
  if (*new_path == *old_path) return kKbpDone;
  std::error_code error;
  // Refusing to replace also covers a file that appeared after the search above, and one that
  // differs only in case from the old name.
  if (!platform::rename_no_replace(as_path(*old_path), as_path(*new_path), error)) {
    return error == std::errc::file_exists ? kKbpExists : kKbpFailed;
  }
  platform::sync_folder(as_path(dir), error);
  ++s_generation;
  return kKbpDone;
}

int tkui_kbp_delete(const char* dir, const char* name) {
  if (name != nullptr && same_name(name, kDefault)) return kKbpDefault;
  if (tkui_kbp_check_name(name) != kKbpDone) return kKbpBadName;
  if (dir == nullptr || dir[0] == '\0') return kKbpMissing;
  const std::optional<std::string> path = existing_profile(dir, name);
  if (!path) return kKbpMissing;
  std::error_code error;
  // remove returns false without an error when the file is already gone; that counts as a failure
  // as well.
  if (!fs::remove(as_path(*path), error) || error) return kKbpFailed;
  ++s_generation;
  return kKbpDone;
}

void tkui_kbp_invalidate() { ++s_generation; }

bool tkui_kbp_in_use(const TkuiKbpAdapter* a, const char* dir, const char* context, int player, char* buffer,
                     int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (!usable(a) || !usable_player(a, player)) return false;
  const std::string_view folder = text_or_empty(dir);
  const std::string_view ctx = text_or_empty(context);
  // The stored copy is cut at the same length, so the comparison below is between equal cuts.
  const std::string_view system = std::string_view(a->system).substr(0, 23);
  // Worked out on each call, so a changed key is noticed even when nothing stepped the generation.
  const u32 hash = keys_hash(a, context, player);
  TkuiKbpUse& use = s_use[static_cast<size_t>(player)];
  if (!(use.valid && use.generation == s_generation && use.keys_hash == hash && use.system == system &&
        use.dir == folder && use.context == ctx)) {
    const std::vector<s32> current = current_codes(a, context, player);
    std::string answer;
    // The defaults are asked about first, so a saved profile with the same keys is shown as
    // "Default".
    if (keys_are_default(a, context, player)) {
      answer = kDefault;
    } else {
      std::vector<std::string> files = profile_files(dir, kListedMax);
      std::sort(files.begin(), files.end(), profile_order);
      for (const std::string& name : files) {
        const auto path = profile_path(dir, name);
        if (path && file_matches(a, context, player, *path, current)) {
          // Where several profiles hold the same keys, the first in profile order is the answer.
          answer = name;
          break;
        }
      }
    }
    // "No match" is stored as well, so repeated calls with unchanged keys do not read the folder
    // and its files again.
    use = {
        1, s_generation, hash, std::string(system), std::string(folder), std::string(ctx), answer.substr(0, kNameMax)};
  }
  copy_out(use.profile, buffer, size);
  // The result comes from the stored name, so it is right even when the buffer is null or too
  // small for the whole name.
  return !use.profile.empty();
}
