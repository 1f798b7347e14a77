// The pickers that choose a game image, one of the host's image sources, or a save to import for one.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/game/system_media_text.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"

namespace {

namespace sm = launcher_system_media;

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

// A path that names a regular file; one whose status cannot be read counts as missing.
bool regular_file(const char* path) {
  // A null or empty path stops here, so the conversion below gets real text.
  if (!filled(path)) return false;
  std::error_code error;
  const auto named = sablon::platform::path_from_utf8(path, error);
  // The first test of error catches a failed conversion before the file query can overwrite it.
  // The query takes the error code too, so a status that cannot be read gives false instead of an
  // exception.
  return !error && std::filesystem::is_regular_file(named, error) && !error;
}

// Takes the request over by move, so a caller must have set every field, on_pick included, before
// the call and must not use the request afterwards.
void hand_over(LauncherModel* m, PickRequest&& request, bool builtin) {
  if (builtin) {
    open_builtin_picker(m, std::move(request));
  } else {
    ui_pick(m, request);
  }
}

// Null job pointers count as idle. Both a launch commit and a save import block a new import.
bool save_job_running() {
  return (s_launch_commit != nullptr && s_launch_commit->active) || (s_save_import != nullptr && s_save_import->active);
}

}  // namespace

// Fills in all but on_pick, which each caller must add before opening the request. The start path
// is the model's current image if it is still a regular file, else the file named by
// TRELK_DISC_HINT, else whatever the request holds by default. A null model just skips the first
// choice.
PickRequest rom_pick_request(const LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool from_setup) {
  PickRequest request;
  request.mode = kPickOpenFile;
  request.title = filled(title) ? title : "Select game file";
  request.filters = sm::patterns(patterns, count);
  if (filter_label != nullptr) request.filter_label = filter_label;
  if (m != nullptr && regular_file(m->rom_path)) {
    request.start_path = m->rom_path;
  } else if (const auto hint = sablon::platform::environment_variable("TRELK_DISC_HINT");
             hint && regular_file(hint->c_str())) {
    request.start_path = *hint;
  }
  request.from_setup = from_setup;
  return request;
}

void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool from_setup) {
  if (m == nullptr) return;
  PickRequest request = rom_pick_request(m, title, patterns, count, filter_label, from_setup);
  // The callback keeps the bare model pointer, so the model must outlive the open picker. A null
  // path leaves the current image as it was.
  request.on_pick = [m](const char* path) {
    if (path != nullptr) launcher_model_set_rom(m, path);
  };
  ui_pick(m, request);
}

void request_rom_source_picker(LauncherModel* m, int index, bool builtin) {
  // The source is filled into a local, so the callbacks below capture the model and the index and
  // never this record. An index the model refuses opens nothing.
  LauncherRomSourceInfo source;
  if (m == nullptr || !launcher_model_rom_source_get(m, index, &source)) return;
  PickRequest request;
  // The primary source is the game image itself, so its pick goes through launcher_model_set_rom
  // and not into a source slot.
  if (source.primary != 0) {
    const char* const* patterns = nullptr;
    int count = 0;
    const char* label = nullptr;
    if (m->image_filters != nullptr && m->image_filter_count > 0) {
      patterns = m->image_filters;
      count = m->image_filter_count;
      label = m->image_filter_text;
    } else if (const LauncherSystemProfile* profile = m->system_profile; profile != nullptr) {
      patterns = profile->patterns;
      count = profile->pattern_count;
      label = profile->filter_label;
    }
    // The source's own patterns win over the host's filters, which win over the system profile's.
    // Patterns, count and label change together: with three host filters and one source pattern,
    // the count is 1 and the label is the source's.
    if (source.pattern_count >= 1) {
      patterns = source.patterns;
      count = source.pattern_count;
      label = source.filter_label;
    }
    std::string title = std::string("Select ") + launcher_game_panel::noun(*m);
    if (m->sbi_lookup != nullptr) title += " / SBI";
    request = rom_pick_request(m, title.c_str(), patterns, count, label, false);
    request.on_pick = [m](const char* path) {
      if (path != nullptr) launcher_model_set_rom(m, path);
    };
  } else {
    const std::string title = std::string("Select ") + (source.label[0] != '\0' ? source.label : "game image");
    request = rom_pick_request(m, title.c_str(), source.patterns, source.pattern_count, source.filter_label, false);
    // This replaces the start path chosen by rom_pick_request. If the main image is loaded and
    // this source already has a path, the picker starts from the source's path.
    if (source.path[0] != '\0') request.start_path = source.path;
    request.on_pick = [m, index](const char* path) {
      if (path != nullptr) launcher_model_set_rom_source(m, index, path);
    };
  }
  hand_over(m, std::move(request), builtin);
}

void request_save_import_picker(LauncherModel* m, int index, bool builtin) {
  LauncherSaveImportInfo candidate;
  // The null test must come first, as the last call uses the model. A running save job refuses the
  // picker before the candidate is looked up.
  if (m == nullptr || save_job_running() || !launcher_model_save_import_get(m, index, &candidate)) return;
  PickRequest request;
  request.mode = kPickOpenFile;
  request.title = "Choose a native save";
  request.filters = sm::patterns(candidate.patterns, candidate.pattern_count);
  if (candidate.filter_label != nullptr) request.filter_label = candidate.filter_label;
  request.start_path = candidate.path;
  request.on_pick = [m, index](const char* path) {
    // A pick that comes back while a job runs would change the save under it.
    if (path == nullptr || save_job_running()) return;
    // The index was captured when the picker opened, so it must still mean the same candidate when
    // the path arrives.
    launcher_model_save_import_preview(m, index, path);
  };
  hand_over(m, std::move(request), builtin);
}
