/*
 * Turns the record a build left in the package folder into a second, guided build of the same
 * game. The job checks that record and the installed title first, then goes through instrument,
 * train and use, and stops at the first step that gives it nothing to go on. The steps hand over
 * through files in the package folder: the training program, the count files below page-profile,
 * and a scratch copy of the title. Child programs' output goes to one log, emptied when the job
 * starts and appended to from then on.
 */
#include "launch/page_profile.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include "launch/game_run.hpp"
#include "launch/host_state.hpp"
#include "launch/installation.hpp"
#include "launch/text_fields.hpp"
#include "launch/user_folder.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/program_search.hpp"

namespace sablon::launch {

namespace {

namespace fs = std::filesystem;

// The count files below the package's profile folder, with when each was last written.
std::map<fs::path, fs::file_time_type> count_files(const fs::path& folder) {
  // Stays empty when the folder cannot be opened, for example before a first training; every count
  // file found later is then new.
  std::map<fs::path, fs::file_time_type> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Keyed by the path as walked, so two snapshots compare only when both start from the same
    // folder path.
    if (it->path().extension() == ".gcda") files[it->path()] = it->last_write_time(error);
  }
  return files;
}

// Whether a count file is new or written again since `before` was taken.
bool counts_written(const std::map<fs::path, fs::file_time_type>& before,
                    const std::map<fs::path, fs::file_time_type>& after) {
  // Looks only at files present afterwards, so one that disappeared does not count as written. An
  // instrumented program adds to a count file it finds, so a second training rewrites the same
  // paths: the time stamp, not the name, shows that it ran.
  return std::any_of(after.begin(), after.end(), [&](const auto& file) {
    const auto was = before.find(file.first);
    return was == before.end() || was->second != file.second;
  });
}

void append_log(const fs::path& log, const std::string& heading, const platform::ProcessResult& run) {
  std::ofstream out(log, std::ios::app | std::ios::binary);
  out << "== " << heading << " (status " << run.status << ")\n" << run.out << run.err << "\n";
}

// Runs `program` with `arguments`, its output appended to the log; true when it ended with status 0.
bool run_logged(const fs::path& program, const std::vector<std::string>& arguments,
                const platform::ProcessOptions& options, const fs::path& log, const std::string& heading) {
  std::error_code error;
  const auto run = platform::run_process(platform::path_to_utf8(program), arguments, options, error);
  if (!run) {
    // A program that could not be run has no output of its own, so a made-up result with status -1
    // carries the system's reason into the log, where the job's messages send the reader.
    append_log(log, heading, platform::ProcessResult{-1, "", program.string() + ": " + error.message() + "\n"});
    return false;
  }
  append_log(log, heading, *run);
  return run->status == 0;
}

// The installed title copied for the training run, which may write into it as the game does.
std::optional<InstalledGame> training_copy(const InstalledGame& game, const fs::path& scratch) {
  std::error_code error;
  // A copy left by an interrupted job is cleared first, because the copy below does not overwrite
  // files and would report them as an error.
  fs::remove_all(scratch, error);
  fs::create_directories(scratch.parent_path(), error);
  fs::copy(game.profile, scratch, fs::copy_options::recursive, error);
  // Holds the outcome of the copy alone, each call having replaced the error before it. A parent
  // folder that could not be made still shows up here, as the copy then fails.
  if (error) return std::nullopt;
  InstalledGame copy{scratch, game.boot_content};
  // Boot content inside the profile must be taken from the copy, and content elsewhere stays where
  // it is. With profile /u/nand, /u/nand/title/a.app gives title/a.app and becomes
  // scratch/title/a.app, while /pkg/a.app gives ../../pkg/a.app and is kept. The result is empty
  // when the two have no relative path, as on different Windows drives.
  const fs::path inside = game.boot_content.lexically_relative(game.profile);
  if (!inside.empty() && *inside.begin() != "..") copy.boot_content = scratch / inside;
  return copy;
}

}  // namespace

// Asked twice: by the descriptor, to decide whether the launcher offers the job, and again as the
// job starts, since the tools may have gone in between. A later line with the same key replaces
// the earlier one, and unknown keys are passed over.
std::optional<PageRebuild> page_rebuild(const fs::path& package_folder) {
  std::ifstream in(package_folder / kRebuildFile, std::ios::binary);
  if (!in) return std::nullopt;
  PageRebuild rebuild;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first equals sign, so a value may hold more of them: "program=/g/a=b" gives
    // the key "program" and the value "/g/a=b". A line with none makes the whole record unusable.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "translate") {
      rebuild.translate = platform::path_from_utf8(value);
    } else if (key == "program") {
      rebuild.program = platform::path_from_utf8(value);
    } else if (key == "hooks") {
      if (!value.empty() && value != "menu" && value != "game") return std::nullopt;
      rebuild.hooks = value;
    } else if (key == "compiler") {
      // The build's compiler as CMake was given it: a path, or a bare name ("g++") that its build found on
      // PATH, and which the rebuild finds there again.
      const auto found = platform::find_program(value);
      if (!found) return std::nullopt;
      rebuild.compiler = *found;
    }
  }
  std::error_code error;
  // Keys that never appeared are caught here too, as their fields are still empty. Only hooks may
  // stay empty.
  if (!platform::runnable_file(rebuild.translate) || rebuild.compiler.empty() ||
      !fs::is_regular_file(rebuild.program, error))
    return std::nullopt;
  return rebuild;
}

std::vector<std::string> translate_arguments(const PageRebuild& rebuild, const fs::path& package_folder,
                                             const std::string& step) {
  // With program /g/a, folder /g/out, hooks "menu" and step "use" this gives: /g/a /g/out --hooks
  // menu --profile use. Without hooks that pair is left out altogether.
  std::vector<std::string> arguments{platform::path_to_utf8(rebuild.program), platform::path_to_utf8(package_folder)};
  if (!rebuild.hooks.empty()) arguments.insert(arguments.end(), {"--hooks", rebuild.hooks});
  arguments.insert(arguments.end(), {"--profile", step});
  return arguments;
}

int optimize_pages_job(const char*, char* result, int result_size, char* error, int error_size,
                       TrelkLauncherCProgressFn progress, void* job) {
  // Copied out in one visit to the host state, so the minutes of work below use the job's own
  // values and do not go back to it.
  std::optional<TitlePackage> package;
  fs::path user_folder;
  with_host_state([&](HostState& state) {
    package = state.package;
    user_folder = state.user_folder;
  });
  // Returns the job's failure value, so that each early exit is a single statement; success
  // returns 1.
  const auto fail = [&](const std::string& sentence) {
    put_text(error, static_cast<std::size_t>(error_size), sentence);
    return 0;
  };
  if (!package) return fail("No game package is open to optimize.");
  const fs::path folder = package->folder;
  const auto rebuild = page_rebuild(folder);
  if (!rebuild)
    return fail("The tools that built this game are no longer on this computer, so it cannot be optimized here.");
  const auto report = [&](float fraction, const char* text) {
    if (progress) progress(job, fraction, text);
  };
  const fs::path log = user_folder / kOptimizeLog;
  const std::string see_log = " The file " + platform::path_to_utf8(log) + " says why.";
  {
    // Opened only to empty it, and closed again before the first step appends.
    std::ofstream truncate(log, std::ios::trunc);
  }

  std::string sentence;
  const auto game = verify_installation(*package, user_folder, sentence);
  if (!game) return fail("Install the game before optimizing it: " + sentence);

  report(0.05f, "Building a training copy of the game (several minutes)...");
  if (!run_logged(rebuild->translate, translate_arguments(*rebuild, folder, "instrument"), {}, log,
                  "building the training copy"))
    return fail("The training copy of the game could not be built." + see_log);

  report(0.4f, "Training: the game's first half-minute runs unseen (a few minutes)...");
  // Lies below the folder searched for count files, but is gone again before the second search.
  const fs::path scratch = folder / "page-profile" / "training-title";
  const auto copy = training_copy(*game, scratch);
  if (!copy) {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return fail("The installed game could not be copied for the training run; make room on its disk and try again.");
  }
  LaunchOptions options;
  // 30 times 729,000,000, or 21,870,000,000 cycles. The limit is in the console's time, so the run
  // may take longer than half a minute here.
  options.cycles = kTrainingCycles;
  options.hidden = true;
  options.volume = 0;
  // Taken after the training build and just before the run, so that a change found later is the
  // run's doing and not the build's.
  const auto before = count_files(folder / "page-profile");
  platform::ProcessOptions training;
  training.environment = game_run_environment(*package, options);
  // The launcher holds the user folder; the training run keeps to its copy.
  training.environment.emplace_back(kUserFolderVariable, "");
  // The status goes to the log but decides nothing: whether count files were written is what tells
  // if the training was of use.
  run_logged(folder / kTrainingProgram, game_run_arguments(*package, user_folder, *copy, options), training, log,
             "the training run");
  std::error_code ignored;
  // Removed before the outcome is judged, so that the copied title does not stay on the disk after
  // a failed training either.
  fs::remove_all(scratch, ignored);
  if (!counts_written(before, count_files(folder / "page-profile")))
    return fail("The training run ended without writing what it learnt." + see_log);

  report(0.6f, "Rebuilding the game with what the training learnt (several minutes)...");
  if (!run_logged(rebuild->translate, translate_arguments(*rebuild, folder, "use"), {}, log, "rebuilding the game"))
    return fail("The optimized game could not be built; the game is as it was." + see_log);
  // Reached only after a successful rebuild; after a failed one the training program stays. Not
  // being able to remove it does not fail the job.
  fs::remove(folder / kTrainingProgram, ignored);
  report(1.0f, "Optimized.");
  put_text(result, static_cast<std::size_t>(result_size), platform::path_to_utf8(folder / "sablon-native"));
  return 1;
}

}  // namespace sablon::launch
