/*
 * Settles where the user folder is, makes it, and sends the program's output into it. The calls
 * build on each other: a folder is chosen, then prepared, and only then can the log be opened
 * inside it. Failures come back as false or nothing, with a sentence for the person that is
 * written only in that case. Unreadable files are reported on standard error instead, and so land
 * in the log once it has been redirected.
 */
#include "launch/user_folder.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "base/utf8.hpp"
#include "platform/c_file.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

// Accepts a folder that is already there as it stands: owner_only applies only to one made here.
bool make_if_missing(const fs::path& folder, bool owner_only, std::string& sentence) {
  const EntryKind kind = platform::entry_kind(folder, false);
  std::error_code error;
  if (kind == EntryKind::Directory) return true;
  if (kind == EntryKind::Missing && platform::make_folder(folder, error, owner_only)) return true;
  // For a missing folder this is reached only after make_folder failed, so the error holds its
  // reason; in the other cases the kind itself is the reason.
  sentence = fmt::format("The user folder {} cannot be made: {}.", folder.string(),
                         kind == EntryKind::Link      ? "it is a link"
                         : kind != EntryKind::Missing ? "something else is in its place"
                                                      : error.message());
  return false;
}

// The NAND profile below the user folder takes its paths as UTF-8 text, and would not mount otherwise.
bool utf8_path(const fs::path& folder) { return is_valid_utf8(platform::path_to_utf8(folder)); }

}  // namespace

std::optional<fs::path> choose_user_folder(const std::string& package_name, const PreferenceFolder& preference_folder,
                                           std::string& sentence) {
  // A variable set to nothing counts as not set. One with a value is final: if that value cannot
  // be used the choice fails, rather than falling back to the preference folder and quietly
  // playing with other saves.
  if (const auto chosen = platform::environment_variable(kUserFolderVariable); chosen && !chosen->empty()) {
    std::error_code error;
    const fs::path folder = platform::path_from_utf8(*chosen, error);
    if (error || !is_valid_utf8(*chosen)) {
      sentence = fmt::format("{} gives a folder that is not UTF-8 text.", kUserFolderVariable);
      return std::nullopt;
    }
    if (auto problem = platform::path_text_problem(*chosen)) {
      problem->pop_back();  // its full stop: it goes inside this sentence
      sentence =
          fmt::format("{} gives a folder that this system would read otherwise ({}).", kUserFolderVariable, *problem);
      return std::nullopt;
    }
    // A relative folder is taken from the working folder, whose path then counts too.
    const fs::path whole = fs::absolute(folder);
    // The absolute path is returned, so a later change of working folder does not move it: "play"
    // given in /home/a becomes /home/a/play.
    if (utf8_path(whole)) return whole;
    sentence =
        fmt::format("{} names a folder within the working folder, whose path is not UTF-8 text.", kUserFolderVariable);
    return std::nullopt;
  }
  // The function itself may be empty, and calling an empty one would throw. When it is empty or
  // names no folder, the sentence at the end applies.
  if (preference_folder) {
    if (auto folder = preference_folder(package_name)) {
      if (utf8_path(*folder)) return folder;
      sentence = fmt::format("The preference folder of {} has a path that is not UTF-8 text; set {} to another folder.",
                             package_name, kUserFolderVariable);
      return std::nullopt;
    }
  }
  sentence = fmt::format("No user folder can be found for {}: {} is not set and there is no preference folder.",
                         package_name, kUserFolderVariable);
  return std::nullopt;
}

bool prepare_user_folder(const fs::path& user_folder, std::string& sentence) {
  std::error_code error;
  if (user_folder.has_parent_path() && platform::entry_kind(user_folder.parent_path(), true) == EntryKind::Missing) {
    // Only folders above the user folder are made this way, without asking for owner-only access.
    fs::create_directories(user_folder.parent_path(), error);
    if (error) {
      sentence = fmt::format("The user folder {} cannot be made: {}.", user_folder.string(), error.message());
      return false;
    }
  }
  if (!make_if_missing(user_folder, true, sentence)) return false;
  // Needed even after the call above, since a folder from an earlier run or made by hand may be
  // open to others. It comes before the folders inside are made.
  if (!platform::restrict_to_owner(user_folder, error)) {
    sentence =
        fmt::format("The user folder {} cannot be kept to its owner: {}.", user_folder.string(), error.message());
    return false;
  }
  // Stops at the first failure, so the sentence names that folder; those made before it stay, and
  // a later call accepts them. Only nand asks to be owner-only itself, while data and cache have
  // just the restriction of the folder around them.
  return make_if_missing(user_folder / "nand", true, sentence) &&
         make_if_missing(user_folder / "data", false, sentence) &&
         make_if_missing(user_folder / "cache", false, sentence);
}

void report_unreadable(const fs::path& file, std::error_code error) {
  // A missing file is normal, as on a first run before any WAD was chosen, and is passed over in
  // silence.
  if (!error || error == std::errc::no_such_file_or_directory) return;
  std::fprintf(stderr, "sablon-native: %s cannot be read: %s.\n", file.string().c_str(), error.message().c_str());
}

bool redirect_to_game_log(const fs::path& user_folder, std::string& sentence) {
  const fs::path log = user_folder / kGameLogFile;
  const EntryKind kind = platform::entry_kind(log, false);
  // Checked before anything is opened, because emptying the log through a link would empty the
  // file it leads to.
  if (kind != EntryKind::Missing && kind != EntryKind::File) {
    sentence = fmt::format("The log {} cannot be written: something other than a file is in its place.", log.string());
    return false;
  }
  // Text still waiting in the buffers belongs to the old destination and is written there before
  // the streams change.
  std::fflush(stdout);
  std::fflush(stderr);
  // Emptied once, then both streams append, so that neither writes over what the other wrote.
  std::error_code error;
  const bool emptied = platform::File::open(log, {.mode = platform::OpenMode::CreateOrTruncate}, error).has_value();
  // Tried in order, so after a failure standard output may already lead to the log while standard
  // error does not.
  if (!emptied || !platform::reopen_c_file(log, "a", stdout) || !platform::reopen_c_file(log, "a", stderr)) {
    sentence = fmt::format("The log {} cannot be written.", log.string());
    return false;
  }
  // Whole lines reach the log as they are written, so that it shows how far a run came; reopening left
  // both streams fully buffered.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  // Unbuffered, so that the last message before a crash is in the log. A stream's buffering has to
  // be set after it is opened and before anything is written to it.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  return true;
}

}  // namespace sablon::launch
