// The built-in browser's state and files: where a request opens it, what a folder lists and in which order,
// what a name typed to save as answers, and the answer given, once, to the request's callback.
#include "launcher/screens/widgets/builtin_browser_files.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <utility>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "platform/environment.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

// Holds the one picker state that the drawing code reads and changes every frame, together with
// the file-system work behind it. open_builtin_picker fills the state from a request; while the
// browser is shown, picker_rows lists the folder in its dir buffer and builtin_picker_save_answer
// judges a name to save as. The finish functions end a request: they take its callback out, empty
// the state, remember the folder, then call. Paths sit in the state as UTF-8 text and pass through
// path_of and utf8_of on the way to and from fs::path.
BuiltinPickerState g_picker;

namespace fs = std::filesystem;

namespace builtin_browser {

std::string utf8_of(const fs::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::optional<fs::path> environment_path(const char* name) {
  const auto text = sablon::platform::environment_variable(name);
  if (!text) return std::nullopt;
  std::error_code error;
  fs::path path = sablon::platform::path_from_utf8(*text, error);
  if (error) return std::nullopt;
  return path;
}

// Null reads as an empty path. Going through char8_t makes fs::path take the bytes as UTF-8 rather
// than in the platform's own narrow encoding.
fs::path path_of(const char* utf8) {
  const std::string_view text = utf8 != nullptr ? utf8 : "";
  return fs::path(std::u8string(text.begin(), text.end()));
}

// Cuts what does not fit and always ends the text: 10 bytes into a buffer of 8 leave 7 and the
// terminator. A size of 0 must return first, as size - 1 would wrap round.
void copy_text(char* out, u64 size, std::string_view text) {
  if (size == 0) return;
  const u64 n = std::min<u64>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Follows links, and answers false instead of throwing when the path cannot be examined.
bool is_dir(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// Reads the folder afresh at each call, and the browser calls it for every frame drawn.
std::vector<PickerRow> picker_rows(const char* dir, int mode, const std::vector<std::string>& filters, char* message,
                                   u64 message_size) {
  std::error_code ec;
  const fs::path folder = path_of(dir);
  std::optional<std::vector<sablon::platform::FolderEntry>> listed = sablon::platform::list_folder_kinds(folder, ec);
  if (!listed) {
    // A message already there is kept, so a listing that fails on every frame does not wipe a
    // warning still being shown. A folder refused for lack of permission lists as empty with no
    // message.
    if (ec != std::errc::permission_denied && message != nullptr && message_size > 0 && message[0] == '\0') {
      copy_text(message, message_size, "Unable to open this folder.");
    }
    return {};
  }
  std::vector<std::string> lowered_filters;
  for (const std::string& f : filters) lowered_filters.push_back(picker_lowered(f));
  std::vector<PickerRow> rows;
  rows.reserve(listed->size());
  for (sablon::platform::FolderEntry& entry : *listed) {
    if (entry.kind == sablon::platform::EntryKind::Missing) continue;
    bool folder_row = entry.kind == sablon::platform::EntryKind::Directory;
    if (entry.kind == sablon::platform::EntryKind::Link) {
      // A link lists as what it points to; a link to nowhere, or one that cannot be followed, is left out.
      std::error_code link_ec;
      const fs::file_status target = fs::status(folder / sablon::platform::path_from_utf8(entry.name), link_ec);
      if (link_ec || !fs::exists(target)) continue;
      folder_row = fs::is_directory(target);
    }
    if (mode == kPickFolder && !folder_row) continue;
    // Taken before the name is moved into the row. The lowered key serves both the filter match
    // and the sort, so no comparison has to lower names again.
    std::string key = picker_lowered(entry.name);
    // Folders pass whatever the filters say, or there would be no way to walk down to a matching
    // file.
    if (!folder_row && !picker_name_matches(key, lowered_filters)) continue;
    rows.push_back(PickerRow{std::move(entry.name), std::move(key), folder_row});
  }
  // Folders come first, then names without regard to case: a folder "Zed" stands above a file
  // "abc.iso".
  std::sort(rows.begin(), rows.end(), [](const PickerRow& a, const PickerRow& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.key < b.key;
  });
  return rows;
}

// One spelling for a folder, so that two can be compared: the added "x" gives a trailing separator
// or ".." something to normalize against. "/a/b/" becomes "/a/b/x" and then "/a/b"; "/a/b/.."
// becomes "/a/x" and then "/a". It works on the text alone and resolves no links.
fs::path plain_folder(const fs::path& folder) { return (folder / "x").lexically_normal().parent_path(); }

fs::path in_folder_shown(const fs::path& named, const char* dir) {
  return named.is_absolute() ? named : path_of(dir) / named;
}

}  // namespace builtin_browser

using namespace builtin_browser;

namespace {

// The folder of the browser's last answer in this run: where the next browser starts when its request
// names no start and no game file is chosen, as a desktop file dialog goes back to the folder just used.
fs::path s_last_folder;

// Changes ASCII letters only, so the bytes of a longer UTF-8 character pass through untouched.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Drops the callbacks too, without calling them; whoever still needs one moves it out beforehand.
void builtin_picker_reset() { g_picker = BuiltinPickerState{}; }

// Filters "*.iso", "*.ISO", "*.wad" and "*" with the label "Game" give "Game (.iso, .wad (other
// filenames also shown))"; with the label "Disc (*.iso, *.wad)" they give that label followed by
// the note alone.
std::string picker_filter_text(const std::vector<std::string>& filters, const std::string& label) {
  std::string list;
  std::vector<std::string_view> seen;
  bool others = false;
  for (const std::string& f : filters) {
    if (f.empty()) continue;
    if (f == "*" || f == "*.*") {
      others = true;
      continue;
    }
    if (std::any_of(seen.begin(), seen.end(), [&](std::string_view s) { return equal_ignoring_case(s, f); })) continue;
    seen.push_back(f);
    const std::string_view shown = f.size() > 1 && f[0] == '*' && f[1] == '.' ? std::string_view(f).substr(1) : f;
    if (!list.empty()) list += ", ";
    list += shown;
  }
  // Reached with no filters or only catch-all ones; the note about other names would add nothing
  // to "Any file".
  if (list.empty()) {
    list = "Any file";
  } else if (others) {
    list += " (other filenames also shown)";
  }
  if (list.size() > 511) list.resize(511);
  // A label that already names every extension ("WiiWare game (*.wad)") is not followed by the list again.
  const bool named = !label.empty() && !seen.empty() && std::all_of(seen.begin(), seen.end(), [&](std::string_view f) {
    if (f.size() < 3 || f.substr(0, 2) != "*.") return false;
    const std::string_view extension = f.substr(1);
    // Adding on the left keeps the unsigned sum from wrapping when the extension is longer than
    // the label.
    for (std::size_t at = 0; at + extension.size() <= label.size(); ++at)
      if (equal_ignoring_case(std::string_view(label).substr(at, extension.size()), extension)) return true;
    return false;
  });
  std::string text = label.empty() ? list
                     : named       ? label + (others ? " (other filenames also shown)" : "")
                                   : label + " (" + list + ")";
  if (text.size() > 767) text.resize(767);
  return text;
}

void open_builtin_picker(LauncherModel* m, PickRequest&& request) {
  builtin_picker_reset();
  BuiltinPickerState& p = g_picker;
  p.open = true;
  p.mode = request.mode;
  p.filters = std::move(request.filters);
  p.from_setup = request.from_setup;
  p.in_card_manager = request.in_card_manager;
  p.allow_folder = request.allow_folder;
  p.on_pick = std::move(request.on_pick);
  p.on_pick_many = std::move(request.on_pick_many);
  p.filter_text = picker_filter_text(p.filters, request.filter_label);
  const char* fallback = p.mode == kPickFolder     ? "Select folder"
                         : p.mode == kPickSaveFile ? "Save file"
                                                   : "Select file";
  copy_text(p.title, sizeof p.title, request.title.empty() ? fallback : request.title);

  fs::path start;
  const fs::path asked = path_of(request.start_path.c_str());
  // The first start that fits wins. It may be a file as well as a folder; the step after this
  // chain splits a file into the box's name and its folder.
  if (!request.start_path.empty() && (is_file(asked) || is_dir(asked))) {
    start = asked;
  } else if (p.mode == kPickSaveFile && !request.start_path.empty() && asked.has_filename() &&
             is_dir(asked.parent_path())) {
    // A save name that does not exist yet: its folder, with the name filled in.
    copy_text(p.name, sizeof p.name, utf8_of(asked));
    start = asked.parent_path();
  } else if (m != nullptr && m->rom_path[0] != '\0' && is_file(path_of(m->rom_path))) {
    start = path_of(m->rom_path);
  } else if (is_dir(s_last_folder)) {
    start = s_last_folder;
  } else if (const auto image = environment_path("TRELK_APPIMAGE_PATH"); image && is_dir(image->parent_path())) {
    start = image->parent_path();
  } else if (const auto home = environment_path("HOME")) {
    start = *home;
  } else {
    std::error_code ec;
    start = fs::current_path(ec);
  }
  if (is_file(start)) {
    if (p.mode != kPickFolder) copy_text(p.name, sizeof p.name, utf8_of(start));
    start = start.parent_path();
  }
  // Catches a HOME that is no folder, and a bare file name, whose parent path is empty.
  if (!is_dir(start)) {
    std::error_code ec;
    start = fs::current_path(ec);
  }
  copy_text(p.dir, sizeof p.dir, utf8_of(start));
  // Opened by a pad's press, the browser gives the focus to its list at the selected row: a pad cannot type
  // into the File box. By keys or the mouse the box takes the keys.
  const bool by_pad = GImGui != nullptr && GImGui->NavInputSource == ImGuiInputSource_Gamepad &&
                      GImGui->NavActivatePressedId != 0 && GImGui->NavCursorVisible;
  // Just one of the two is set, so the box and the list never both ask for the focus.
  p.focus_name = !by_pad;
  p.focus_list = by_pad;
}

bool builtin_picker_less(const PickerEntry& a, const PickerEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  std::string x = utf8_of(a.path.filename()), y = utf8_of(b.path.filename());
  for (char& c : x) c = lower(c);
  for (char& c : y) c = lower(c);
  return x < y;
}

// Decides only, and writes nothing. With "/saves" shown, "a.bin" means "/saves/a.bin"; if that
// exists the answer is kAskOverwrite, and kSave once the caller passes overwrite_asked. A name
// ending in a separator has no file name and answers kNoName.
SaveAnswer builtin_picker_save_answer(const char* name, const char* dir, bool overwrite_asked) {
  const fs::path named = path_of(name);
  if (name == nullptr || name[0] == '\0' || !named.has_filename()) return {SaveDecision::kNoName, {}};
  const fs::path target = in_folder_shown(named, dir);
  const fs::path folder = target.parent_path().empty() ? path_of(dir) : target.parent_path();
  if (!is_dir(folder)) return {SaveDecision::kNoFolder, target};
  std::error_code ec;
  // The link itself is looked at, not its target, so a link to nowhere still counts as existing
  // and is asked about.
  const bool exists = fs::exists(fs::symlink_status(target, ec));
  if (ec || !exists || overwrite_asked) return {SaveDecision::kSave, target};
  return {SaveDecision::kAskOverwrite, target};
}

std::vector<PickerEntry> builtin_picker_list(const char* dir, int mode, const std::vector<std::string>& filters,
                                             char* message, u64 message_size) {
  const fs::path folder = path_of(dir);
  std::vector<PickerEntry> entries;
  for (const PickerRow& row : picker_rows(dir, mode, filters, message, message_size))
    entries.push_back(PickerEntry{folder / path_of(row.name.c_str()), row.is_dir});
  return entries;
}

namespace {

// An answer's folder: the folder answered, else the one its file lies in (a file to save may not exist yet).
void remember_folder_of(const char* answer) {
  // An answer whose folder cannot be found leaves the remembered one as it was.
  const fs::path chosen = path_of(answer);
  if (is_dir(chosen)) {
    s_last_folder = chosen;
  } else if (is_dir(chosen.parent_path())) {
    s_last_folder = chosen.parent_path();
  }
}

}  // namespace

// An empty path is no folder to is_dir, so the next browser passes on to its later choices of
// start.
void builtin_picker_forget_folder() { s_last_folder.clear(); }

// The state is emptied before the callback runs, so a callback may open another browser without
// losing it afterwards. The path must not point into g_picker, whose buffers are cleared before it
// is read. Null means cancelled: it is passed on, and the remembered folder stays.
void builtin_picker_finish(const char* path) {
  std::function<void(const char*)> callback = std::move(g_picker.on_pick);
  builtin_picker_reset();
  if (path != nullptr) remember_folder_of(path);
  if (callback) callback(path);
}

// Taking the paths by value lets a caller pass g_picker.selected, which the reset empties. An
// empty list means cancelled; otherwise the first path decides the folder remembered.
void builtin_picker_finish_many(std::vector<std::string> paths) {
  std::function<void(std::vector<std::string>)> callback = std::move(g_picker.on_pick_many);
  builtin_picker_reset();
  if (!paths.empty()) remember_folder_of(paths.front().c_str());
  if (callback) callback(std::move(paths));
}
