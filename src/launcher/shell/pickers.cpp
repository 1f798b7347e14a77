/*
 * Puts SDL's asynchronous file and folder dialogs behind plain blocking calls. A picker empties
 * the caller's buffer, builds its filters, runs one dialog while pumping events until the callback
 * has answered, and copies the path out. The open-file picker then holds the answer against the
 * patterns once more. The bool variants reduce the three-way result to chosen or not. SDL wants
 * dialogs shown and events pumped on the main thread, so the pickers belong there.
 */
#include "launcher/shell/pickers.hpp"

#include <SDL3/SDL.h>
#ifndef _WIN32
#include <dbus/dbus.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "launcher/shell/picker_rules.hpp"
#include "platform/program_search.hpp"

namespace {

using sablon::launcher::picker_accepts;
using sablon::launcher::picker_dialog_extensions;
using sablon::launcher::picker_extension_list;
using sablon::launcher::picker_filter_text;

// One dialog's answer: the callback may come on any thread.
struct Answer {
  // Guards the path and the chosen flag; the done flag is atomic, so the waiting loop can poll it
  // without the lock.
  std::mutex mutex;
  std::string path;
  bool chosen = false;
  std::atomic<bool> done{false};
};

// SDL passes a null list on failure and an empty one on cancel; both leave the answer unchosen, so
// the waiter cannot tell them apart.
void SDLCALL on_answer(void* userdata, const char* const* files, int) {
  auto* answer = static_cast<Answer*>(userdata);
  {
    std::lock_guard lock(answer->mutex);
    if (files && files[0] && files[0][0]) {
      answer->path = files[0];
      answer->chosen = true;
    }
  }
  // Must stay the last touch of the answer, after the lock is released: once this is seen,
  // run_dialog may return and destroy it. The release pairs with the acquire in the waiting loop,
  // which makes the path visible there.
  answer->done.store(true, std::memory_order_release);
}

// Shows the dialog and pumps events until it answers; the chosen path, or nothing when cancelled.
bool run_dialog(SDL_FileDialogType type, const char* title, const char* location, const SDL_DialogFileFilter* filters,
                int filter_count, std::string& path) {
  // Lives on this stack while SDL holds its address, so no return or timeout may come between
  // showing the dialog and the end of the waiting loop.
  Answer answer;
  const SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title);
  if (location && *location) SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_LOCATION_STRING, location);
  if (filter_count > 0) {
    // SDL keeps the pointer, not a copy, so the filters must outlast the dialog; the caller's
    // Filters object does, since this call blocks.
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER, const_cast<SDL_DialogFileFilter*>(filters));
    SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, filter_count);
  }
  SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
  SDL_ShowFileDialogWithProperties(type, on_answer, &answer, props);
  while (!answer.done.load(std::memory_order_acquire)) {
    // On some systems the dialog's answer arrives only through event handling, so a loop that
    // merely slept could wait for good. Pumped events stay queued for whoever polls next.
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  SDL_DestroyProperties(props);
  std::lock_guard lock(answer.mutex);
  if (!answer.chosen) return false;
  // A path that cannot be used is explained to the user and then counts as a cancel.
  if (const auto problem = sablon::launcher::picked_path_problem(answer.path)) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, problem->c_str(), nullptr);
    return false;
  }
  path = answer.path;
  return true;
}

// Copies the chosen path whole; a path the buffer cannot hold is no choice at all.
int deliver(const std::string& path, char* out, u64 size) {
  // The size includes the terminator: 256 bytes hold a path of 255 and refuse one of 256. Callers
  // have already ruled out a size of zero, so the first byte can be written.
  if (path.size() >= size) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

// The dialog filters of a pattern list: one named by the filter text with every extension, and one for
// any file when the patterns accept any.
struct Filters {
  // The entries point into this object's own strings, so the joined text must be complete before
  // they are filled, and the object must not be copied or moved. "*.iso", "*.cue" and "*" give
  // "iso;cue" under the label, then "All files", with n at 2.
  Filters(const char* const* patterns, int count, const std::string& name) : label(name) {
    bool any = false;
    const auto extensions = picker_dialog_extensions(patterns, count, any);
    for (const auto& each : extensions) joined += (joined.empty() ? "" : ";") + each;
    if (!joined.empty()) list[n++] = {label.c_str(), joined.c_str()};
    if (any) list[n++] = {"All files", "*"};
  }
  std::string label, joined;
  SDL_DialogFileFilter list[2]{};
  int n = 0;
};

const char* or_default(const char* title, const char* fallback) { return title && *title ? title : fallback; }

#ifndef _WIN32
bool portal_on_session_bus() {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  DBusError error;
  dbus_error_init(&error);
  // A private connection, because libdbus forbids closing the shared one.
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (!bus) {
    dbus_error_free(&error);
    return false;
  }
  // A query that fails also answers false, and so counts as no portal.
  const bool owned = dbus_bus_name_has_owner(bus, "org.freedesktop.portal.Desktop", &error);
  dbus_error_free(&error);
  // A private connection must be closed before its last reference goes.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return owned;
}
#endif

}  // namespace

#ifdef _WIN32
// SDL shows the system's own dialogs there.
bool launcher_native_file_picker_available() { return true; }
#else
bool launcher_native_file_picker_available() {
  return portal_on_session_bus() || sablon::platform::find_program("zenity");
}
#endif

int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count, const char* filter_label,
                           char* out, u64 size) {
  if (!out || size == 0) return -1;
  out[0] = '\0';
  // A count without a list, or a list without a positive count, means no patterns: no filter is
  // set and any file is accepted.
  const int count = pattern_count > 0 && patterns ? pattern_count : 0;
  const char* const* list = count ? patterns : nullptr;
  const Filters filters(list, count, picker_filter_text(list, count, filter_label));
  std::string path;
  if (!run_dialog(SDL_FILEDIALOG_OPENFILE, or_default(title, "Select file"), nullptr, filters.list, filters.n, path))
    return 0;
  if (!deliver(path, out, size)) return 0;
  // A filter is only a hint to the dialog, and the user may still pick another file, so the name
  // is checked here as well.
  if (count == 0 || picker_accepts(out, list, count)) return 1;
  const std::string message = "This file type is not supported here.\nChoose a file with one of these extensions: " +
                              picker_extension_list(list, count);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, or_default(title, "Select file"), message.c_str(), nullptr);
  // The refused path was already copied, so it is wiped to keep the buffer empty whenever the
  // answer is 0.
  out[0] = '\0';
  return 0;
}

int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* out, u64 size) {
  if (!out || size == 0) return -1;
  out[0] = '\0';
  std::string path;
  if (!run_dialog(SDL_FILEDIALOG_OPENFOLDER, or_default(title, "Select folder"), start_folder, nullptr, 0, path))
    return 0;
  return deliver(path, out, size);
}

int launcher_try_pick_folder(const char* title, char* out, u64 size) {
  return launcher_try_pick_folder_in(title, nullptr, out, size);
}

// The label is shown as given, without the list of extensions, and the chosen name comes back as
// the dialog gave it, neither checked against the patterns nor given an extension.
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_label, char* out, u64 size) {
  if (!out || size == 0) return -1;
  out[0] = '\0';
  const int count = pattern_count > 0 && patterns ? pattern_count : 0;
  const Filters filters(count ? patterns : nullptr, count, filter_label ? filter_label : "");
  std::string path;
  if (!run_dialog(SDL_FILEDIALOG_SAVEFILE, or_default(title, "Save file"), nullptr, filters.list, filters.n, path))
    return 0;
  return deliver(path, out, size);
}

// A missing buffer and a cancel both read as false here.
bool launcher_pick_file(const char* title, const char* const* patterns, int pattern_count, const char* filter_label,
                        char* out, u64 size) {
  return launcher_try_pick_file(title, patterns, pattern_count, filter_label, out, size) == 1;
}

bool launcher_pick_rom(char* out, u64 size) {
  return launcher_pick_file("Select game file", nullptr, 0, nullptr, out, size);
}

bool launcher_pick_folder(const char* title, char* out, u64 size) {
  return launcher_try_pick_folder(title, out, size) == 1;
}

bool launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                             const char* filter_label, char* out, u64 size) {
  return launcher_try_pick_save_file(title, patterns, pattern_count, filter_label, out, size) == 1;
}

// Opens a real dialog and waits for it when the variable is set to anything but empty, "0" or
// "false"; the answer tells whether the test ran, not whether a file was chosen.
bool launcher_file_picker_selftest() {
  const char* value = std::getenv("TRELK_UI_PICKER_SELFTEST");
  if (!value || !*value || std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0) return false;
  std::printf("[picker-selftest] native_available=%d\n", 1);
  char path[4096];
  const int result = launcher_try_pick_file("Select game file", nullptr, 0, nullptr, path, sizeof path);
  std::printf("[picker-selftest] result=%d path=[%s]\n", result, path);
  std::printf("[picker-selftest] builtin_fallback=%s\n", "no");
  std::fflush(stdout);
  return true;
}
