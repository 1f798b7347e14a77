// The memory card manager's file choices: open a card, save a card under a new name, export one save,
// import one save. Each kind has its title, filters and default extension; open kinds need an existing
// file, save kinds ask before replacing one (the file picker's save mode does).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/types.hpp"
#include "launcher/screens/widgets/pickers.hpp"

namespace cardpicker {

enum Kind : s32 {
  kOpenCard = 0,
  kSaveCardAs = 1,
  kExportSave = 2,
  kImportSave = 3,
};

struct Request {
  Kind kind = kOpenCard;
  std::filesystem::path start;  // a file to preselect, or a folder to start in; may be empty
};

struct Result {
  std::filesystem::path path;  // empty when nothing was chosen
  std::string error;           // empty unless the choice failed
};

struct KindInfo {
  const char* title;
  bool save;  // a save dialog: it may name a new file
  const char* extension;
};

// The row of a kind; any other value reads as opening a card.
const KindInfo& kind_info(s32 kind);
// The file request for a kind, starting at the request's file or folder; `done` gets the result.
PickRequest pick_request(const Request& request, std::function<void(const Result&)> done);
// What a chosen path becomes: the default extension added to a save name without one (refused when the
// name with it is a file that exists, since the picker asked only about the name as typed), and an open
// kind's missing file refused.
Result complete(s32 kind, const char* chosen);

}  // namespace cardpicker
