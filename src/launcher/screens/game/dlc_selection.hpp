// What the DLC picker's chosen paths become: the files handed to the import, or the sentence that says why
// none are.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct LauncherModel;

namespace launcher_dlc {

// True when a file name passes the picker's patterns.
using NameTest = std::function<bool(const char* name)>;

enum class Outcome { Import, Unreadable, NoneFound };

struct Selection {
  Outcome outcome = Outcome::NoneFound;
  std::vector<std::string> paths;  // sorted byte-wise, without duplicates
};

// A chosen folder contributes its regular files (a link counts when it leads to one) whose names pass
// `matches`, without entering subfolders; any other chosen path is taken as it stands. A path that cannot be
// queried or a folder that cannot be read spoils the whole selection.
Selection collect(const std::vector<std::string>& chosen, const NameTest& matches);

// The sentence for an outcome that imports nothing; null for Import.
const char* failure_sentence(Outcome outcome);

// Applies a finished pick to the model: starts the import, or records why nothing was imported. An empty
// list is a cancelled pick and changes nothing, so the last import's report stays.
void complete(LauncherModel* m, const std::vector<std::string>& chosen, const NameTest& matches);

// The block's texts. The summary names the one file, or counts several; empty with none.
std::string summary(const LauncherModel& m);
// Hovering the summary shows the last import's per-file lines, else the current file.
const char* summary_tooltip(const LauncherModel& m);

struct AddButton {
  bool enabled = false;
  const char* tooltip = nullptr;  // shown also while disabled; null for none
};
// "Add DLC packs...": disabled while a job runs, and while a required key is missing.
AddButton add_button(const LauncherModel& m);
// Hovering "Some files could not be added" shows the per-file lines, else the status sentence.
const char* failure_tooltip(const LauncherModel& m);

// The picker: several files or a folder, filtered by the host's DLC patterns.
struct PickText {
  std::string title;
  std::vector<std::string> filters;
  std::string filter_label;
  std::string start_path;
};
PickText picker(const LauncherModel& m);
// The picker opens only for a host that imports DLC, and not while a job runs.
bool picker_allowed(const LauncherModel* m);

}  // namespace launcher_dlc
