/*
 * Turns a card manager request into a file picker request, and the picked name into a path or an
 * error text. pick_request hands the picker a callback; when the picker answers, the callback runs
 * the name through complete and gives the outcome to the caller. The disk is only asked about
 * names here, never written.
 */
#include "launcher/screens/players/card_picker.hpp"

#include <system_error>

#include "launcher/screens/players/card_view.hpp"
#include "platform/path_text.hpp"

namespace cardpicker {

namespace {

// Indexed by Kind, so the rows must keep the order of the enum values.
constexpr KindInfo kKinds[] = {
    {"Open Card", false, "mcd"},
    {"Save Card As", true, "mcd"},
    {"Export PS1 save", true, "mcs"},
    {"Import PS1 save", false, "mcs"},
};

bool is_card_kind(s32 kind) { return kind != kExportSave && kind != kImportSave; }

}  // namespace

const KindInfo& kind_info(s32 kind) { return kKinds[kind >= 0 && kind <= 3 ? kind : 0]; }

PickRequest pick_request(const Request& request, std::function<void(const Result&)> done) {
  // Settled before the callback captures it, so a request of kind 9 is both shown and completed as
  // kOpenCard.
  const s32 kind = request.kind >= 0 && request.kind <= 3 ? request.kind : kOpenCard;
  const KindInfo& info = kind_info(kind);
  PickRequest pick;
  pick.mode = info.save ? kPickSaveFile : kPickOpenFile;
  pick.title = info.title;
  if (is_card_kind(kind)) {
    // Cards and saves come under other names too, so every file can also be chosen.
    pick.filters = {"*.mcd", "*.mcr", "*.mc", "*.srm", "*.*"};
    pick.filter_label = "PS1 memory cards";
  } else {
    pick.filters = {"*.mcs", "*.*"};
    pick.filter_label = "PS1 single saves";
  }
  pick.start_path = cardview::utf8_bytes(request.start);
  pick.in_card_manager = true;
  pick.on_pick = [kind, done = std::move(done)](const char* path) {
    // Null ends here without calling `done`; an empty name does reach it, as a Result with neither
    // path nor error.
    if (path == nullptr) return;
    if (done) done(complete(kind, path));
  };
  return pick;
}

Result complete(s32 kind, const char* chosen) {
  Result result;
  if (chosen == nullptr || chosen[0] == '\0') return result;
  std::filesystem::path path = cardview::from_utf8(chosen);
  const KindInfo& info = kind_info(kind);
  if (info.save) {
    if (!path.has_extension()) {
      // The file picker asked about replacing the name as typed; the name with its extension may be
      // another file, which is never replaced unasked.
      path += sablon::platform::path_from_utf8(std::string(".") + info.extension);
      std::error_code error;
      // With "game" typed, this asks about "game.mcd". symlink_status looks at the link itself, so
      // a link whose target is gone still counts as existing.
      if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        result.error = "A file named " + cardview::utf8_bytes(path.filename()) +
                       " already exists. Choose it by that name to replace it. No card was changed.";
        return result;
      }
    }
  } else {
    std::error_code error;
    // A folder is refused as well, and a check that fails reads as a missing file.
    if (!std::filesystem::is_regular_file(path, error)) {
      result.error = "The chosen file does not exist. No card was changed.";
      return result;
    }
  }
  result.path = std::move(path);
  return result;
}

}  // namespace cardpicker
