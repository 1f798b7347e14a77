/*
 * Turns the picker's chosen paths into a file list for the model's import, and supplies the texts
 * and enabled states of the DLC block. A finished pick goes through complete, which expands it
 * with collect and then either starts the import or writes a failure into the model. The text
 * functions only read the model, so they show whatever the last pick left there.
 */
#include "launcher/screens/game/dlc_selection.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace launcher_dlc {

using sablon::platform::EntryKind;

Selection collect(const std::vector<std::string>& chosen, const NameTest& matches) {
  Selection out;
  for (const std::string& path : chosen) {
    std::error_code error;
    const std::filesystem::path fs_path = sablon::platform::path_from_utf8(path);
    const std::filesystem::file_status status = std::filesystem::status(fs_path, error);
    if (error) {
      out.outcome = Outcome::Unreadable;
      // Files gathered from earlier paths are dropped too, so a failed selection never carries a
      // partial list.
      out.paths.clear();
      return out;
    }
    if (!std::filesystem::is_directory(status)) {
      out.paths.push_back(path);
      continue;
    }
    const auto entries = sablon::platform::list_folder(fs_path, error);
    if (!entries) {
      out.outcome = Outcome::Unreadable;
      out.paths.clear();
      return out;
    }
    for (const auto& entry : *entries) {
      std::string full = path;
      // Adds the slash only when it is missing, so "dlc" and "dlc/" both yield "dlc/a.bin" and the
      // duplicate can be removed below.
      if (full.empty() || full.back() != '/') full += '/';
      full += entry.name;
      bool regular = entry.kind == EntryKind::File;
      if (entry.kind == EntryKind::Link)
        regular = sablon::platform::entry_kind(sablon::platform::path_from_utf8(full), true) == EntryKind::File;
      // An empty matches function lets no folder entry through, while directly chosen files are
      // never tested.
      if (regular && matches && matches(entry.name.c_str())) out.paths.push_back(std::move(full));
    }
  }
  if (out.paths.empty()) {
    out.outcome = Outcome::NoneFound;
    return out;
  }
  // Sorting comes first because unique removes only neighbouring duplicates.
  std::sort(out.paths.begin(), out.paths.end());
  out.paths.erase(std::unique(out.paths.begin(), out.paths.end()), out.paths.end());
  out.outcome = Outcome::Import;
  return out;
}

const char* failure_sentence(Outcome outcome) {
  switch (outcome) {
    case Outcome::Unreadable: return "Folder could not be read";
    case Outcome::NoneFound: return "No DLC files found";
    case Outcome::Import: break;
  }
  // Reached for Import; complete asks for a sentence only for the other outcomes, so null never
  // reaches its snprintf.
  return nullptr;
}

void complete(LauncherModel* m, const std::vector<std::string>& chosen, const NameTest& matches) {
  if (!m || chosen.empty()) return;
  const Selection selection = collect(chosen, matches);
  if (selection.outcome != Outcome::Import) {
    // The old report must be null or come from malloc. Clearing it matters as well:
    // failure_tooltip prefers a report, so a stale one would hide the sentence written below.
    std::free(m->dlc_report);
    m->dlc_report = nullptr;
    m->dlc_report_size = 0;
    m->dlc_failed = true;
    std::snprintf(m->dlc_status, sizeof m->dlc_status, "%s", failure_sentence(selection.outcome));
    return;
  }
  // These pointers borrow the strings in the selection, which must stay alive and unchanged until
  // the import call returns.
  std::vector<const char*> paths;
  paths.reserve(selection.paths.size());
  for (const std::string& path : selection.paths) paths.push_back(path.c_str());
  launcher_model_import_dlcs(m, paths.data(), paths.size());
}

std::string summary(const LauncherModel& m) {
  if (m.dlc_installed == 0) return {};
  if (m.dlc_installed == 1) return std::string(launcher_system_media::file_name(m.dlc_source));
  return std::to_string(m.dlc_installed) + " files";
}

const char* summary_tooltip(const LauncherModel& m) { return m.dlc_report != nullptr ? m.dlc_report : m.dlc_source; }

AddButton add_button(const LauncherModel& m) {
  AddButton button;
  button.enabled = !m.job_busy;
  // Tested after the busy check, so a missing key gives its tooltip even while a job runs; a
  // running job alone disables the button without one.
  if (m.media_key_required && !m.media_key_present) {
    button.enabled = false;
    button.tooltip = "Select the common key in Settings first.";
  }
  return button;
}

const char* failure_tooltip(const LauncherModel& m) { return m.dlc_report != nullptr ? m.dlc_report : m.dlc_status; }

PickText picker(const LauncherModel& m) {
  PickText pick;
  pick.title = "DLC";
  pick.filters = launcher_system_media::patterns(m.dlc_filters, m.dlc_filter_count);
  pick.filter_label = m.dlc_filter_text != nullptr ? m.dlc_filter_text : "DLC pack";
  pick.start_path = m.dlc_source;
  return pick;
}

bool picker_allowed(const LauncherModel* m) { return m != nullptr && m->dlc_import != nullptr && !m->job_busy; }

}  // namespace launcher_dlc
