#include "launch/folder_owner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "launch/user_folder.hpp"
#include "platform/folder.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;

struct Wanted {
  fs::path folder;
  std::string busy;  // the sentence when another holder has it
  // A profile on a medium that takes no new file goes unheld: nothing else can write it either.
  bool read_only_unheld = false;
};

// Takes every wanted folder that is there, each once; false with the sentence of the first that fails.
bool take_all(const std::vector<Wanted>& wanted, HeldFolders& held, std::string& sentence) {
  std::vector<fs::path> taken;
  for (const Wanted& want : wanted) {
    if (platform::entry_kind(want.folder, true) != platform::EntryKind::Directory) continue;
    std::error_code error;
    const fs::path same = fs::weakly_canonical(want.folder, error);
    if (std::find(taken.begin(), taken.end(), same) != taken.end()) continue;
    bool busy = false;
    auto lock = platform::FolderLock::take(want.folder, busy, error);
    if (!lock && want.read_only_unheld && !busy &&
        (error == std::errc::permission_denied || error == std::errc::read_only_file_system))
      continue;
    if (!lock) {
      sentence =
          busy ? want.busy
               : fmt::format("The folder {} cannot be locked for this run: {}.", want.folder.string(), error.message());
      return false;
    }
    held.locks.push_back(std::move(*lock));
    taken.push_back(same);
  }
  return true;
}

// A profile the launcher manages: "nand/" and the title id in 16 hexadecimal digits, in a user folder.
std::optional<fs::path> managing_user_folder(const fs::path& profile) {
  const std::string name = profile.filename().string();
  if (name.size() != 16 || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  if (profile.parent_path().filename() != "nand") return std::nullopt;
  return profile.parent_path().parent_path();
}

}  // namespace

std::optional<HeldFolders> hold_launcher_folders(const TitlePackage& package, const fs::path& user_folder,
                                                 bool make_missing, std::string& sentence) {
  // Two first starts at once may both find the folder missing; the one whose making fails because the
  // other made it first goes on to the lock.
  if (make_missing && platform::entry_kind(user_folder, false) == platform::EntryKind::Missing &&
      !prepare_user_folder(user_folder, sentence) &&
      platform::entry_kind(user_folder, false) != platform::EntryKind::Directory)
    return std::nullopt;
  const std::string running = fmt::format("{} is already running.", package.name);
  std::vector<Wanted> wanted{{user_folder, running}};
  if (package.nand) wanted.push_back({*package.nand, running, true});
  HeldFolders held;
  if (!take_all(wanted, held, sentence)) return std::nullopt;
  return held;
}

std::optional<HeldFolders> hold_run_folders(const std::optional<fs::path>& profile,
                                            const std::optional<fs::path>& user_folder, std::string& sentence) {
  // User folders first: a launcher holds its user folder alone, and a run it refuses so makes no lock file
  // in the profile.
  std::vector<Wanted> wanted;
  if (user_folder) {
    wanted.push_back(
        {*user_folder, fmt::format("the user folder {} is already in use by another run.", user_folder->string())});
  }
  if (profile) {
    fs::path absolute = fs::absolute(*profile).lexically_normal();
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const std::string busy = fmt::format("the NAND profile {} is already in use by another run.", absolute.string());
    if (const auto managing = managing_user_folder(absolute)) wanted.push_back({*managing, busy});
    wanted.push_back({absolute, busy, true});
  }
  HeldFolders held;
  if (!take_all(wanted, held, sentence)) return std::nullopt;
  return held;
}

}  // namespace sablon::launch
