/*
 * Turns the model's raw media and key fields into the strings, states and picker requests that the
 * screens show. Texts with a variable part can go through `fill`, and key paths are cut by
 * `file_name` before a person reads them. `key_state` and `key_import` look at the same key from
 * two sides, whether it opens the media and how the import begun with it went, and both take a
 * failure's reason from `failed_disc_error`. Character arrays are copied out with `strnlen`, so
 * one that is full and has no terminator is not read past its end. `set_system_options` is the one
 * function here that changes the model.
 */
#include "launcher/screens/game/system_media_text.hpp"

#include <cstring>

#include "launcher/model/model_record.hpp"

namespace launcher_system_media {

namespace {

constexpr const char* kBackupFilter = "*.bin";
constexpr const char* kBackupLabel = "Original BootMii NAND backup (nand.bin)";

}  // namespace

// Copies the text up to each mark, then the next word, and goes on behind the mark. An inserted
// word is not searched again, so a "%s" inside a file name stays as it is. Marks left over when
// the words run out are copied unchanged, and surplus words are dropped.
std::string fill(std::string_view form, std::initializer_list<std::string_view> words) {
  std::string out;
  const std::string_view* word = words.begin();
  for (std::size_t at = 0; at < form.size();) {
    const std::size_t mark = form.find("%s", at);
    if (mark == std::string_view::npos || word == words.end()) {
      out += form.substr(at);
      break;
    }
    out += form.substr(at, mark - at);
    out += *word++;
    at = mark + 2;
  }
  return out;
}

// The result is a view into `path` and lives no longer than the caller's text. A path that ends
// with its separator gives an empty name.
std::string_view file_name(std::string_view path) {
#ifdef _WIN32
  // Windows separates with either slash.
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> patterns(const char* const* list, int count) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  for (int i = 0; i < count; ++i) {
    if (list[i] != nullptr) out.emplace_back(list[i]);
  }
  return out;
}

// Tests the buffer, not its content: a key path that is still empty shows the block, with "Not
// selected" as its file.
bool key_block_shown(const LauncherModel& m) { return m.media_key_path != nullptr && m.media_key_path_size != 0; }

const char* key_heading(const LauncherModel& m) {
  return m.media_key_title != nullptr ? m.media_key_title : "Console keys (optional)";
}

const char* key_help(const LauncherModel& m) {
  return m.media_key_help != nullptr ? m.media_key_help
                                     : "Select matching keys.bin for an encrypted NAND backup without embedded "
                                       "keys. Extracted folders do not need it.";
}

const char* key_button(const LauncherModel& m) {
  return m.media_key_required ? "Select key file..." : "Select keys backup...";
}

std::string key_file_text(const LauncherModel& m) {
  if (!key_block_shown(m)) return "Not selected";
  const std::string_view path(m.media_key_path, ::strnlen(m.media_key_path, m.media_key_path_size));
  return path.empty() ? std::string("Not selected") : std::string(file_name(path));
}

// With the path "/a/J. Smith/k.bin", the error "/a/J. Smith/k.bin is too short. Choose another
// file." gives "Choose another file.", since the search starts behind the path. With no second
// sentence, "/a/J. Smith/k.bin is too short." becomes "k.bin is too short."
std::string refusal_action(std::string_view error, std::string_view refused_path) {
  if (error.find_first_of("/\\") == std::string_view::npos) return std::string(error);
  // The first sentence tells what is wrong with the file and where it lies; the action follows it. A ". "
  // inside the file's own path ("J. Smith") ends no sentence.
  const std::size_t at = refused_path.empty() ? std::string_view::npos : error.find(refused_path);
  const std::size_t from = at == std::string_view::npos ? 0 : at + refused_path.size();
  // Something must follow the ". ": an error that merely ends with a full stop and a space has no
  // action to cut out and is shown as a whole.
  if (const std::size_t stop = error.find(". ", from); stop != std::string_view::npos && stop + 2 < error.size())
    return std::string(error.substr(stop + 2));
  std::string shown(error);
  if (at != std::string_view::npos) shown.replace(at, refused_path.size(), file_name(refused_path));
  return shown;
}

std::string key_refusal_action(const LauncherModel& m, Translate tr) {
  const std::string action = refusal_action(
      std::string_view(m.media_key_error, ::strnlen(m.media_key_error, sizeof m.media_key_error)),
      std::string_view(m.media_key_error_path, ::strnlen(m.media_key_error_path, sizeof m.media_key_error_path)));
  // An empty action is returned as it is, without asking the translation for an empty text.
  return action.empty() ? action : tr(action.c_str());
}

std::string media_in_sentence(const LauncherModel& m) {
  // "Game WAD" reads "game WAD", "ROM" stays.
  std::string media = m.media_name != nullptr && m.media_name[0] != '\0' ? m.media_name : "game";
  // A capital followed by another capital marks an abbreviation and is kept; a one-letter name is
  // left alone too.
  if (media.size() > 1 && media[0] >= 'A' && media[0] <= 'Z' && !(media[1] >= 'A' && media[1] <= 'Z'))
    media[0] = static_cast<char>(media[0] - 'A' + 'a');
  return media;
}

std::string optimize_blocked(const LauncherModel& m, Translate tr) {
  // Both the loaded flag and a path are needed before the optimisation counts as possible.
  if (m.rom_loaded && m.rom_path[0] != '\0') return {};
  return fill(tr("Import the %s first."), {tr(media_in_sentence(m).c_str())});
}

std::string in_game_blocked(const LauncherModel& m, const char* what, Translate tr) {
  if (!m.in_game) return {};
  return fill(tr("The game is running: quit it to change the %s."), {tr(what)});
}

// The order decides: a missing key reads "Required" even if a refusal is still flagged, and a key
// that is present counts as ready until a refusal is recorded.
KeyState key_state(const LauncherModel& m) {
  if (!m.media_key_present) return {"Required"};
  if (!m.media_key_refused) return {"Ready", true};
  // The refusal's own sentence: the last error may since be another job's.
  const std::string reason(m.failed_disc_error, ::strnlen(m.failed_disc_error, sizeof m.failed_disc_error));
  return {"Does not open the chosen " + media_in_sentence(m), false,
          reason.empty() ? "Choose the key that belongs to it." : reason};
}

KeyImport key_import(const LauncherModel& m) {
  const std::string_view path(m.key_started_path, ::strnlen(m.key_started_path, sizeof m.key_started_path));
  // Without a path noted at the start of the import there is no file to name, so the state stays
  // `None` whatever `key_import` says.
  if (path.empty()) return {};
  const std::string name(file_name(path));
  switch (m.key_import) {
    case LauncherKeyImport::kRunning: return {KeyImport::Running, "Importing " + name + " with this key..."};
    case LauncherKeyImport::kDone: return {KeyImport::Done, name + " was imported with this key."};
    case LauncherKeyImport::kFailed:
      // The key's state above already says that it does not open the file, with the reason.
      if (m.media_key_present && m.media_key_refused) return {KeyImport::Failed, name + " was not imported."};
      return {KeyImport::Failed, name + " was not imported:",
              std::string(m.failed_disc_error, ::strnlen(m.failed_disc_error, sizeof m.failed_disc_error))};
    case LauncherKeyImport::kNone: break;
  }
  return {};
}

PickText key_picker(const LauncherModel& m) {
  PickText pick;
  pick.title = m.media_key_required ? "Wii common key" : "Console keys";
  pick.filters = patterns(m.media_key_filters, m.media_key_filter_count);
  // An empty list from the host would leave the picker without a pattern, so the backup pattern
  // stands in.
  if (pick.filters.empty()) pick.filters.emplace_back(kBackupFilter);
  pick.filter_label = m.media_key_filter_text != nullptr ? m.media_key_filter_text : "Console keys backup (keys.bin)";
  return pick;
}

PickText media_picker(const LauncherModel& m, bool folder, bool system_backup) {
  PickText pick;
  if (folder) {
    pick.mode = kFolder;
    pick.title = "Select extracted system folder";
    if (system_backup) {
      pick.filters.emplace_back(kBackupFilter);
      pick.filter_label = kBackupLabel;
    }
    return pick;
  }
  if (system_backup) {
    pick.title = "Select original system NAND backup";
    pick.filters.emplace_back(kBackupFilter);
    pick.filter_label = kBackupLabel;
    return pick;
  }
  pick.title = m.media_key_required ? "Select original game WAD" : "Select system NAND backup";
  pick.filters = patterns(m.image_filters, m.image_filter_count);
  pick.filter_label = m.image_filter_text != nullptr ? m.image_filter_text : "System backup";
  return pick;
}

void set_system_options(LauncherModel* m, bool on) {
  if (m == nullptr || m->advanced_flag == nullptr) return;
  // A host setter answers zero when it could not save, which is kept in `advanced_save_failed`. In
  // that case the flag is left to the setter and not written here.
  if (m->set_advanced != nullptr) {
    m->advanced_save_failed = m->set_advanced(on ? 1 : 0) == 0;
  } else {
    *m->advanced_flag = on ? 1 : 0;
  }
}

}  // namespace launcher_system_media
