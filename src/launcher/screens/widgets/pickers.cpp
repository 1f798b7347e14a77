// File pick requests: the desktop's dialog when there is one, else (or when it fails) the built-in browser.
#include "launcher/screens/widgets/pickers.hpp"

#include <SDL3/SDL.h>

#include <cstring>

#include "launcher/shell/pickers.hpp"

// Turns a pick request into one native dialog call and the dialog's int answer into the request's
// callback. The ui_pick_* helpers fill a PickRequest and go through ui_pick, which reaches the
// dialogs and the message box only through the table g_ops points at. A result of 1 passes on the
// path, 0 passes null, and anything else sets this flag and hands the same request to the built-in
// browser. The name-matching functions stand apart from that flow and keep no state.
bool g_native_picker_failed = false;

namespace {

// The native answer. Paths the screens keep are at most 1023 bytes; a longer answer is refused rather
// than cut, which would name another file.
char g_pick_buf[4096];
constexpr u64 kPathLimit = 1023;

void show_message(const char* title, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr);
}

const PickerNativeOps kDesktopOps = {launcher_native_file_picker_available, launcher_try_pick_file,
                                     launcher_try_pick_save_file, launcher_try_pick_folder_in, show_message};
const PickerNativeOps* g_ops = &kDesktopOps;

// Changes A to Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through intact.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

}  // namespace

// Keeps the pointer, not a copy: the table must outlive its use here.
void picker_set_native_ops(const PickerNativeOps* ops) { g_ops = ops != nullptr ? ops : &kDesktopOps; }

bool picker_name_matches(std::string_view lowered_name, const std::vector<std::string>& lowered_filters) {
  if (lowered_filters.empty()) return true;
  for (const std::string& filter : lowered_filters) {
    // "*.*" is taken here because the suffix test below would demand a name that literally ends in
    // ".*".
    if (filter.empty() || filter == "*" || filter == "*.*") return true;
    if (filter[0] == '*') {
      const std::string_view rest = std::string_view(filter).substr(1);
      // The size test comes first so the subtraction cannot wrap. For "*.wad" and "doom.wad", the
      // last 4 of 8 characters are compared with ".wad".
      if (lowered_name.size() >= rest.size() && lowered_name.substr(lowered_name.size() - rest.size()) == rest) {
        return true;
      }
    } else if (lowered_name == filter) {
      return true;
    }
  }
  return false;
}

std::string picker_lowered(std::string text) { return lowered(std::move(text)); }

bool picker_matches(const std::filesystem::path& path, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  const std::u8string bytes = path.filename().u8string();
  std::vector<std::string> lowered_filters;
  for (const std::string& f : filters) lowered_filters.push_back(lowered(f));
  return picker_name_matches(lowered(std::string(bytes.begin(), bytes.end())), lowered_filters);
}

void ui_pick(LauncherModel* m, const PickRequest& request) {
  // The table has no call for picking many files, so that mode goes to the browser without asking
  // whether dialogs are available.
  if (request.mode == kPickManyFiles || !g_ops->available()) {
    open_builtin_picker(m, PickRequest(request));
    return;
  }
  // These pointers borrow from request.filters and hold only while the request is unchanged.
  std::vector<const char*> patterns;
  for (const std::string& f : request.filters) patterns.push_back(f.c_str());
  const char* const* list = patterns.empty() ? nullptr : patterns.data();
  const int count = static_cast<int>(patterns.size());
  const char* title = request.title.empty() ? nullptr : request.title.c_str();
  const char* label = request.filter_label.empty() ? nullptr : request.filter_label.c_str();
  std::memset(g_pick_buf, 0, sizeof g_pick_buf);
  // Stays -1 for a mode the switch doesn't handle, which then takes the browser path below.
  int result = -1;
  switch (request.mode) {
    case kPickOpenFile: result = g_ops->pick_file(title, list, count, label, g_pick_buf, sizeof g_pick_buf); break;
    case kPickSaveFile: result = g_ops->pick_save_file(title, list, count, label, g_pick_buf, sizeof g_pick_buf); break;
    case kPickFolder:
      result = g_ops->pick_folder(title, request.start_path.empty() ? nullptr : request.start_path.c_str(), g_pick_buf,
                                  sizeof g_pick_buf);
      break;
    default: break;
  }
  // Ends the text inside the buffer whatever the dialog wrote, so strlen below stops.
  g_pick_buf[sizeof g_pick_buf - 1] = '\0';
  // 1023 bytes pass and 1024 are refused; after the message, the caller sees a refusal as a
  // cancel.
  if (result == 1 && std::strlen(g_pick_buf) > kPathLimit) {
    g_ops->message(title != nullptr ? title : "Select file",
                   "The chosen path is too long. Choose a file or folder with a path of at most 1023 bytes.");
    if (request.on_pick) request.on_pick(nullptr);
    return;
  }
  if (result == 1) {
    // The callback gets the shared buffer itself, which the next native pick overwrites, so a path
    // to be kept must be copied.
    if (request.on_pick) request.on_pick(g_pick_buf);
  } else if (result == 0) {
    if (request.on_pick) request.on_pick(nullptr);
  } else {
    g_native_picker_failed = true;
    // The browser takes over the callbacks with its copy of the request, so none is called here.
    open_builtin_picker(m, PickRequest(request));
  }
}

namespace {

void pick_one(LauncherModel* m, s32 mode, const char* title, std::vector<std::string> filters, const char* filter_label,
              std::function<void(const char*)> on_pick) {
  PickRequest request;
  request.mode = mode;
  // A null title or label leaves the string empty, since a std::string cannot be assigned from
  // null.
  if (title != nullptr) request.title = title;
  request.filters = std::move(filters);
  if (filter_label != nullptr) request.filter_label = filter_label;
  request.on_pick = std::move(on_pick);
  ui_pick(m, request);
}

}  // namespace

void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> filters, const char* filter_label,
                  std::function<void(const char*)> on_pick) {
  pick_one(m, kPickOpenFile, title, std::move(filters), filter_label, std::move(on_pick));
}

void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> on_pick) {
  pick_one(m, kPickFolder, title, {}, nullptr, std::move(on_pick));
}

void ui_pick_save_file(LauncherModel* m, const char* title, std::vector<std::string> filters, const char* filter_label,
                       std::function<void(const char*)> on_pick) {
  pick_one(m, kPickSaveFile, title, std::move(filters), filter_label, std::move(on_pick));
}
