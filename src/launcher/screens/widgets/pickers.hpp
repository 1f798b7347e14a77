// File picks: native dialogs when available, else the built-in browser. Each calls its completion once,
// with the chosen path or null when cancelled.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

struct LauncherModel;
struct LauncherTheme;

enum PickMode : s32 {
  kPickOpenFile = 0,
  kPickManyFiles = 1,
  kPickSaveFile = 2,
  kPickFolder = 3,
};

// What a screen asks for: the answer comes through `on_pick` (modes 0, 2, 3) or `on_pick_many` (mode 1,
// an empty list for a cancel); an empty callback is not called.
struct PickRequest {
  s32 mode = kPickOpenFile;
  std::string title;                 // empty: the mode's default title
  std::vector<std::string> filters;  // "*.wad", ...; empty: any file
  std::string filter_label;
  std::string start_path;        // a folder, or a file whose folder is used
  bool from_setup = false;       // drawn inside the first-run setup's window
  bool in_card_manager = false;  // drawn inside the memory card manager's window
  std::function<void(const char*)> on_pick;
  bool allow_folder = false;  // mode 1 also offers "Use this folder"
  std::function<void(std::vector<std::string>)> on_pick_many;
};

// The built-in browser; its first byte is non-zero while it is open.
struct BuiltinPickerState {
  bool open = false;
  bool from_setup = false;
  bool in_card_manager = false;
  bool focus_name = false;
  s32 mode = kPickOpenFile;
  char title[96] = "Select file";
  char dir[1024] = {};
  char name[1024] = {};
  char message[256] = {};
  bool overwrite_armed = false;  // save mode warned about the existing file named in `name` in `dir`
  std::vector<std::string> filters;
  std::string filter_text;
  std::function<void(const char*)> on_pick;
  bool allow_folder = false;
  std::vector<std::string> selected;
  std::function<void(std::vector<std::string>)> on_pick_many;
  // The `name` and `dir` the overwrite warning was given for; a change of either disarms it.
  std::string armed_name, armed_dir;
  // The list is one stop, entered by Tab, the arrows or the d-pad at the row named here (the last that had
  // the focus in this folder), else the file in `name`, else the first. Inside it the arrows, the d-pad,
  // Page Up, Page Down, Home and End move.
  std::string list_focus;
  bool focus_list = false;   // a folder opened by keys or a pad: the focus goes to the new folder's list,
  bool focus_up = false;     // or to "Up" when that folder lists nothing
  bool select_name = false;  // the File box's text is selected as the box next takes the keys
};

extern BuiltinPickerState g_picker;

// One listed entry of the built-in browser.
struct PickerEntry {
  std::filesystem::path path;
  bool is_dir = false;
};

// Set the first time a native dialog reported that it cannot run; never cleared.
extern bool g_native_picker_failed;

void ui_pick(LauncherModel* m, const PickRequest& request);
void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> filters, const char* filter_label,
                  std::function<void(const char*)> on_pick);
void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> on_pick);
void ui_pick_save_file(LauncherModel* m, const char* title, std::vector<std::string> filters, const char* filter_label,
                       std::function<void(const char*)> on_pick);
// The one file-name test against a request's patterns: "*suffix", "*", "*.*" or a whole name, ignoring
// ASCII case; an empty list matches every name.
bool picker_matches(const std::filesystem::path& path, const std::vector<std::string>& filters);
// The same test on a file name and filters already lowered.
bool picker_name_matches(std::string_view lowered_name, const std::vector<std::string>& lowered_filters);
std::string picker_lowered(std::string text);

// The built-in browser.
void open_builtin_picker(LauncherModel* m, PickRequest&& request);
void draw_builtin_rom_picker_contents(LauncherModel* m, const LauncherTheme& theme, bool in_popup);
void builtin_picker_finish(const char* path);
void builtin_picker_finish_many(std::vector<std::string> paths);
bool builtin_picker_less(const PickerEntry& a, const PickerEntry& b);
// The entries of a folder as the browser lists them, in its order.
std::vector<PickerEntry> builtin_picker_list(const char* dir, int mode, const std::vector<std::string>& filters,
                                             char* message, u64 message_size);
// What the Save as box's Enter or main button does with the name it holds, from the folder shown: no file
// named, a folder that does not exist, a file already there whose overwrite is not yet asked for, or the
// file to save as.
enum class SaveDecision { kNoName, kNoFolder, kAskOverwrite, kSave };
struct SaveAnswer {
  SaveDecision decision;
  std::filesystem::path target;
};
SaveAnswer builtin_picker_save_answer(const char* name, const char* dir, bool overwrite_asked);
// "Showing: " text of a filter list and its label.
std::string picker_filter_text(const std::vector<std::string>& filters, const std::string& label);
// Closes the browser without calling its callbacks.
void builtin_picker_reset();
// Forgets the folder of the browser's last answer, where the next browser would start.
void builtin_picker_forget_folder();

// The desktop's dialogs and message box; tests put their own in place.
struct PickerNativeOps {
  bool (*available)();
  int (*pick_file)(const char* title, const char* const* patterns, int count, const char* label, char* out, u64 size);
  int (*pick_save_file)(const char* title, const char* const* patterns, int count, const char* label, char* out,
                        u64 size);
  int (*pick_folder)(const char* title, const char* start, char* out, u64 size);
  void (*message)(const char* title, const char* text);
};
// Null puts the desktop's own back.
void picker_set_native_ops(const PickerNativeOps* ops);
