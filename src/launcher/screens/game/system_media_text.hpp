// The system section's texts and picker requests: the system media key block, the system media picker and
// the "Show original system options" switch. The screens draw what these answer.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct LauncherModel;

namespace launcher_system_media {

// Picker modes, as the pick request numbers them.
inline constexpr int kOpenFile = 0;
inline constexpr int kFolder = 3;

struct PickText {
  int mode = kOpenFile;
  std::string title;
  std::vector<std::string> filters;
  std::string filter_label;  // empty with no filters
};

// The launcher's translation of a text it shows (`launcher_i18n_text` on screen): the texts below that a
// person reads are built from translated forms.
using Translate = const char* (*)(const char*);
// `form` with each "%s" in turn replaced by the next of `words`, taken as text, never as a format.
std::string fill(std::string_view form, std::initializer_list<std::string_view> words);

// The file name of a path: what follows its last "/". A backslash is part of a file name here.
std::string_view file_name(std::string_view path);

// The key block is drawn only when the host gave a key buffer with room in it.
bool key_block_shown(const LauncherModel& m);
const char* key_heading(const LauncherModel& m);
const char* key_help(const LauncherModel& m);
const char* key_button(const LauncherModel& m);
// The key file's name, or "Not selected".
std::string key_file_text(const LauncherModel& m);
PickText key_picker(const LauncherModel& m);

// A required key's state beside its buttons: "Ready", "Required", or, once a preparation found that the key
// does not open the chosen media, that fact with the preparation's reason as its help.
struct KeyState {
  std::string word;
  bool ready = false;
  std::string help;  // empty: no help marker
};
KeyState key_state(const LauncherModel& m);

// What a person can do about a refused file, written under the refusal: the host's sentence whole when it
// names no path; else its sentences after the first, which give the action; else the sentence with the
// refused file's path cut to its name. The whole sentence stays in the refusal's "(?)".
std::string refusal_action(std::string_view error, std::string_view refused_path);
// That of the key file the host refused last, translated; empty without a refusal.
std::string key_refusal_action(const LauncherModel& m, Translate tr);

// The host's name of its media as a sentence goes on with it ("game WAD").
std::string media_in_sentence(const LauncherModel& m);
// Why the host's optimisation is dim, written under it: it builds the game again, so it waits for the
// game's media. Empty once there is a game.
std::string optimize_blocked(const LauncherModel& m, Translate tr);
// Why the game's files and key cannot change now, written under their dim controls: the launcher runs over
// the game; empty otherwise. `what` is the thing the controls change ("game WAD", "Wii common key").
std::string in_game_blocked(const LauncherModel& m, const char* what, Translate tr);

// The import a key change began by itself (the file chosen before the key, or the one the key before did
// not open): shown beside the key, where the person chose it, while it runs and once it has ended.
struct KeyImport {
  enum State { None, Running, Done, Failed } state = None;
  std::string line;
  std::string reason;  // a failure's own sentence
};
KeyImport key_import(const LauncherModel& m);

// The system media picker: the game panel's main import (false, false), "Import system backup..."
// (false, true) and "Import extracted folder..." (true, false).
PickText media_picker(const LauncherModel& m, bool folder, bool system_backup);

// The switch changed to `on`: the host saves it through its setter when it has one, else its value is
// written directly.
void set_system_options(LauncherModel* m, bool on);

// The non-null entries of a host pattern list; a null list or a negative count gives none.
std::vector<std::string> patterns(const char* const* list, int count);

}  // namespace launcher_system_media
