/*
 * Builds the start-from list from what lies on disk and passes the choice on through two
 * environment variables. psx_start_from_load runs psx_start_scan, which filters files by name,
 * then by size and header, and gives the sorted entries and a summary to the model. Later
 * psx_start_from_apply asks the model for its choice through psx_start_from_vars and sets or
 * withdraws the variables. A state or replay that fails a check is passed over without an error,
 * so one bad file costs its own row and not the list.
 */
#include "launcher/model/start_from_scan.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/formats/start_from_headers.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBios[2] = {"scph1001", "openbios"};
constexpr const char* kName = "PSX_OVERLAY_CODEGEN_HASH";
constexpr const char* kBoot = "-boot-";
constexpr const char* kExt = ".psxrpl";
// The limit counts for states and replays separately: 24 + 24 fills the 48 places of
// kLauncherStartEntries, so raising it means raising that constant too.
constexpr int kPerKind = 24;
// Which variables psx_start_from_apply has set in this process: index 0 is PSX_LOAD_SLOT and 1 is
// PSX_REPLAY_FILE, in the order of its pairs array.
bool g_set_by_us[2] = {false, false};

// A state file that passed the checks, held until the newest one is known. bios is an index into
// kBios.
struct StateFile {
  int bios;
  u32 game_id;
  s32 disc;
  s32 slot;
  s64 mtime;
  std::string path;
  u32 code_hash;
};

// A folder that can't be opened gives an empty list, and an error part-way ends the walk but keeps
// the names so far. Directory order is unspecified, so the scan sorts its entries afterwards.
std::vector<std::string> files_of(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
  }
  return names;
}

// A file's change time in seconds since 1970 and its size; links are followed.
bool stat_file(const std::string& path, s64* mtime, u64* size) {
  const auto where = sablon::platform::path_from_utf8(path);
  std::error_code error;
  const auto changed = fs::last_write_time(where, error);
  if (error) return false;
  const auto bytes = fs::file_size(where, error);
  if (error) return false;
  // The file clock may count from another epoch than 1970, so the time goes through the system
  // clock before it is cut to seconds.
  const auto since_epoch = std::chrono::file_clock::to_sys(changed).time_since_epoch();
  *mtime = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  *size = bytes;
  return true;
}

// Also false when the file holds fewer than n bytes, so a parser is handed a completely filled
// buffer.
bool read_head(const std::string& path, u8* out, u64 n) {
  std::FILE* file = lm_fopen_utf8(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool ok = std::fread(out, 1, n, file) == n;
  std::fclose(file);
  return ok;
}

// Looks through the first 2047 bytes for the macro name and reads the hexadecimal number behind
// it. *out is written on success alone.
bool codegen_hash_in(const fs::path& file, u32* out) {
  std::FILE* f = lm_fopen_utf8(sablon::platform::path_to_utf8(file).c_str(), "rb");
  if (f == nullptr) return false;
  char text[2048];
  const u64 n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  const std::string body(text, n);
  for (u64 at = body.find(kName); at != std::string::npos; at = body.find(kName, at + 1)) {
    const u64 after = at + std::strlen(kName);
    // A longer name that merely begins with this one is not the macro, so the search goes on one
    // character further.
    if (after >= body.size() || (body[after] != ' ' && body[after] != '\t')) continue;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text + after, &end, 16);
    // The distance includes the blank and any 0x: " 0x1F" takes 5 characters and passes, while
    // text that is no number leaves end where it started, a distance of 0.
    if (end - (text + after) > 2) {
      *out = static_cast<u32>(value);
      return true;
    }
  }
  return false;
}

// "state_%8X_disc%d_slot%2d.pst" (disc above 0) or "state_%8X_slot%2d.pst".
bool parse_state_name(const std::string& name, u32* game_id, s32* disc, s32* slot) {
  unsigned id = 0;
  int d = 0;
  int s = 0;
  int used = 0;
  // sscanf's count does not show whether ".pst" matched; %n does, as it is stored after that text.
  // So "state_1A_disc2_slot3.txt" leaves used at 0 and fails, a longer ending such as ".pst.bak"
  // fails on the length, and "state_0000001A_disc2_slot03.pst" gives id 0x1A, disc 2, slot 3.
  if (std::sscanf(name.c_str(), "state_%8X_disc%d_slot%2d.pst%n", &id, &d, &s, &used) == 3 &&
      static_cast<u64>(used) == name.size() && d > 0) {
    *game_id = id, *disc = d, *slot = s;
    return true;
  }
  // Cleared so that the second pattern is judged by its own %n and not by a length the first one
  // stored.
  used = 0;
  if (std::sscanf(name.c_str(), "state_%8X_slot%2d.pst%n", &id, &s, &used) == 2 &&
      static_cast<u64>(used) == name.size()) {
    *game_id = id, *disc = 0, *slot = s;
    return true;
  }
  return false;
}

bool digits(const std::string& s, u64 from, u64 n) {
  for (u64 i = from; i < from + n; ++i) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Takes letters, digits and underscores, then "-boot-", 8 digits, "-", 6 digits and "Z", with an
// optional counter. "game_1-boot-12345678-123456Z-12" has boot at 6 and leaves "-12" as rest.
bool parse_replay_name(const std::string& stem) {
  if (stem.size() < 6) return false;
  const u64 boot = stem.find(kBoot);
  if (boot == std::string::npos || boot == 0) return false;
  for (u64 i = 0; i < boot; ++i) {
    const unsigned char c = static_cast<unsigned char>(stem[i]);
    if (!(std::isalnum(c) && c < 0x80) && c != '_') return false;
  }
  const std::string stamp = stem.substr(boot + 6);
  if (stamp.size() < 16 || !digits(stamp, 0, 8) || stamp[8] != '-' || !digits(stamp, 9, 6) || stamp[15] != 'Z') {
    return false;
  }
  const std::string rest = stamp.substr(16);
  // The counter runs from -1 to -99 without a leading zero: -7 and -12 pass, -0, -07 and -123 do
  // not.
  if (rest.empty()) return true;
  if (rest.size() == 2) return rest[0] == '-' && rest[1] >= '1' && rest[1] <= '9';
  return rest.size() == 3 && rest[0] == '-' && rest[1] >= '1' && rest[1] <= '9' && digits(rest, 2, 1);
}

// Newest first. Equal times fall back to the path, so the order does not depend on how the folder
// was walked.
bool newer(const LauncherStartEntry& a, const LauncherStartEntry& b) {
  if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
  return std::strcmp(a.path, b.path) < 0;
}

// Without both hashes the answer is 0, unknown; a difference may be claimed as 2 only when both
// were really read.
s32 code_match(bool known, u32 build, bool has, u32 hash) {
  if (!known || !has) return 0;
  return hash == build ? 1 : 2;
}

}  // namespace

// The header in the toolchain folder wins over the one directly under root. On false *out keeps
// its old value, so callers must go by the result and not by the number.
bool psx_start_codegen_hash(const char* root, u32* out) {
  if (root == nullptr || out == nullptr) return false;
  const fs::path base = sablon::platform::path_from_utf8(root);
  return codegen_hash_in(base / "overlay_toolchain" / "include" / "overlay_codegen_hash.h", out) ||
         codegen_hash_in(base / "overlay_codegen_hash.h", out);
}

// Returns the number of entries written to out: states first, then replays, each group newest
// first.
int psx_start_scan(const char* saves, const char* root, LauncherStartEntry* out, int capacity,
                   LauncherStartScanSummary* summary) {
  u32 build = 0;
  const bool known = psx_start_codegen_hash(root != nullptr ? root : "", &build);
  LauncherStartScanSummary sum{known ? 1 : 0, 0, 0, 0};
  // Written before the early return, so the caller learns whether the build's hash is known even
  // when there is nothing to scan.
  if (summary != nullptr) *summary = sum;
  if (lm_empty(saves) || out == nullptr || capacity <= 0) return 0;
  std::vector<StateFile> states;
  for (int b = 0; b < 2; ++b) {
    const std::string folder = std::string(saves) + "/" + kBios[b];
    for (const std::string& name : files_of(sablon::platform::path_from_utf8(folder))) {
      StateFile s{b, 0, 0, 0, 0, folder + "/" + name, 0};
      u64 size = 0;
      u8 head[kStateHeaderSize];
      // The name is tested first, which spares opening unrelated files. The range test is needed
      // because %2d also reads "-1" and numbers up to 99.
      if (!parse_state_name(name, &s.game_id, &s.disc, &s.slot) || s.slot < 0 || s.slot > 11 ||
          !stat_file(s.path, &s.mtime, &size) || size == 0 || !read_head(s.path, head, sizeof head)) {
        continue;
      }
      const auto hash = parse_state_header(head);
      if (!hash) continue;
      s.code_hash = *hash;
      states.push_back(std::move(s));
    }
  }
  std::vector<LauncherStartEntry> state_entries;
  if (!states.empty()) {
    // The newest state decides which BIOS folder and game the list is for; states of another pair
    // are counted in other_states and not listed. With equal times the one found first stays. The
    // pointer holds because states no longer grows.
    const StateFile* newest = &states[0];
    for (const StateFile& s : states) {
      if (s.mtime > newest->mtime) newest = &s;
    }
    for (const StateFile& s : states) {
      if (s.bios != newest->bios || s.game_id != newest->game_id) {
        ++sum.other_states;
        continue;
      }
      LauncherStartEntry e{};
      e.kind = kStartState;
      e.slot = s.slot;
      e.disc = s.disc;
      e.timestamp = s.mtime;
      // People count slots from 1, the entry from 0: slot 0 reads "Slot 1" and slot 11 reads "Slot
      // 12".
      std::snprintf(e.label, sizeof e.label, "Slot %d", s.slot + 1);
      lm_copy(e.path, s.path.c_str());
      e.code_match = code_match(known, build, true, s.code_hash);
      // parse_state_name has made sure of the 4 characters ".pst", so the cut can't underflow:
      // "state_1A_slot3.pst" becomes "state_1A_slot3.thumb".
      const std::string thumb = s.path.substr(0, s.path.size() - 4) + ".thumb";
      u8 head[kPreviewHeaderSize];
      s64 mtime;
      u64 size;
      if (stat_file(thumb, &mtime, &size) && read_head(thumb, head, sizeof head)) {
        // A preview is optional: when it is bad, or its path would be cut and so name another
        // file, the state is still listed without a picture.
        if (const auto preview = parse_preview_header(head, size); preview && thumb.size() < sizeof e.image_path) {
          lm_copy(e.image_path, thumb.c_str());
          e.image_offset = 12;
          e.image_width = preview->width;
          e.image_height = preview->height;
        }
      }
      state_entries.push_back(e);
    }
  }
  // Sorting has to come before the cut, so that the oldest go: of 30 states the 24 newest stay and
  // states_dropped is 6.
  std::sort(state_entries.begin(), state_entries.end(), newer);
  if (state_entries.size() > kPerKind) {
    sum.states_dropped = static_cast<s32>(state_entries.size() - kPerKind);
    state_entries.resize(kPerKind);
  }
  // Saves whose folder text is not UTF-8 (which names no folder on Windows) have no replays to list.
  std::error_code error;
  fs::path replays = sablon::platform::path_from_utf8(saves, error);
  if (!error) {
    replays /= "replays";
    // An absolute path names the same file whatever the working folder is. If it can't be made,
    // the path stays as it was.
    const fs::path absolute = fs::absolute(replays, error);
    if (!error) replays = absolute;
  }
  std::vector<LauncherStartEntry> replay_entries;
  for (const std::string& name : files_of(replays)) {
    const u64 ext = std::strlen(kExt);
    // The extension has 7 characters; the length test keeps the subtraction from wrapping and
    // refuses a name that is nothing but the extension.
    if (name.size() <= 7 || name.compare(name.size() - ext, ext, kExt) != 0) continue;
    if (!parse_replay_name(name.substr(0, name.size() - ext))) continue;
    const std::string path = sablon::platform::path_to_utf8(replays / sablon::platform::path_from_utf8(name));
    s64 mtime;
    u64 size;
    // The path is what a replay is started by, so one that does not fit the entry's 511 characters
    // and terminator is skipped, not cut.
    if (path.size() > 511 || !stat_file(path, &mtime, &size) || size == 0) continue;
    u8 header[kReplayHeaderSize];
    if (!read_head(path, header, sizeof header)) continue;
    // Two reads: the fixed header tells how long the chunk area is, then header and area are read
    // together for parse_replay. A file too short for that area fails the second read and is
    // skipped.
    const auto area = replay_chunk_area(header, size);
    if (!area) continue;
    std::vector<u8> head(kReplayHeaderSize + *area);
    if (!read_head(path, head.data(), head.size())) continue;
    const auto info = parse_replay(head, size);
    if (!info) continue;
    LauncherStartEntry e{};
    e.kind = kStartReplay;
    e.slot = -1;
    e.timestamp = mtime;
    e.from_power_on = info->from_power_on ? 1 : 0;
    e.frame_count = info->frame_count;
    e.code_match = code_match(known, build, info->has_code_hash, info->code_hash);
    lm_copy(e.label, !info->title.empty()  ? info->title.c_str()
                     : info->from_power_on ? "Replay from power-on"
                                           : "Replay");
    lm_copy(e.path, path.c_str());
    // The picture lies inside the replay file itself, so image_path repeats path; offset 0 means
    // there is none.
    if (info->image_offset != 0) {
      lm_copy(e.image_path, path.c_str());
      e.image_offset = info->image_offset;
      e.image_width = info->image_width;
      e.image_height = info->image_height;
    }
    replay_entries.push_back(e);
  }
  std::sort(replay_entries.begin(), replay_entries.end(), newer);
  if (replay_entries.size() > kPerKind) {
    sum.replays_dropped = static_cast<s32>(replay_entries.size() - kPerKind);
    replay_entries.resize(kPerKind);
  }
  std::vector<LauncherStartEntry> all = state_entries;
  all.insert(all.end(), replay_entries.begin(), replay_entries.end());
  if (summary != nullptr) *summary = sum;
  // A smaller capacity cuts from the end, replays before states: with room for 30 and 24 of each
  // found, 24 states and 6 replays are returned.
  const int n = std::min(capacity, static_cast<int>(all.size()));
  std::copy_n(all.begin(), n, out);
  return n;
}

void psx_start_from_load(LauncherModel* m, const char* root, const char* saves) {
  if (!launcher_model_start_from_available(m)) return;
  // Static keeps about 56 KB off the stack. The buffer is shared between calls, so two loads must
  // not overlap; the model takes its own copy.
  static LauncherStartEntry entries[kLauncherStartEntries];
  const std::string base = root != nullptr ? root : "";
  // Without a saves folder the "saves" folder under root is used.
  const std::string folder = !lm_empty(saves)
                                 ? std::string(saves)
                                 : sablon::platform::path_to_utf8(sablon::platform::path_from_utf8(base) / "saves");
  LauncherStartScanSummary summary{};
  const int n = psx_start_scan(folder.c_str(), base.c_str(), entries, kLauncherStartEntries, &summary);
  launcher_model_set_start_entries(m, entries, n, &summary);
}

// Fills in at most one of the two values; an empty value means the variable is not wanted. clear
// leaves both empty whatever the model has chosen.
void psx_start_from_vars(const LauncherModel* m, bool clear, PsxStartFromVars* out) {
  if (out == nullptr) return;
  *out = PsxStartFromVars{{"PSX_LOAD_SLOT", {}}, {"PSX_REPLAY_FILE", {}}};
  if (clear) return;
  s32 slot = -1;
  const char* path = nullptr;
  const int kind = launcher_model_start_handover(m, &slot, &path);
  // The slot is handed over counted from 0, so the entry labelled "Slot 4" gives "3".
  if (kind == 1) std::snprintf(out->load_slot.value, sizeof out->load_slot.value, "%d", slot);
  if (kind == 2 && path != nullptr && std::strlen(path) <= 519) lm_copy(out->replay_file.value, path);
}

// Safe to repeat after a change of choice: going from a slot to a replay sets the second variable
// and withdraws the first, so the two don't stand together from here.
void psx_start_from_apply(const LauncherModel* m, bool clear) {
  PsxStartFromVars vars;
  psx_start_from_vars(m, clear, &vars);
  PsxStartFromVar* pairs[2] = {&vars.load_slot, &vars.replay_file};
  for (int i = 0; i < 2; ++i) {
    if (pairs[i]->value[0] != '\0') {
      sablon::platform::set_environment_variable(pairs[i]->name, std::string(pairs[i]->value));
      // Remembered so that a later call without a value withdraws this variable, while one that
      // came with the environment and was not set here is left alone.
      g_set_by_us[i] = true;
    } else if (g_set_by_us[i]) {
      sablon::platform::set_environment_variable(pairs[i]->name, std::nullopt);
      g_set_by_us[i] = false;
    }
  }
}
