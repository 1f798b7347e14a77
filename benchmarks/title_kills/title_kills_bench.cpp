// The install of a game WAD killed again and again on one user folder: each run imports whichever of two
// WADs of the title is not installed over the one that is, and is killed either by strace at its n-th
// rename (n going round every rename an import makes) or by SIGKILL at a random moment, timed from the
// start of the import or from the moment its staging folder appears. After each kill the real program's
// "--launcher-check" must answer ok, and a run of the installed title (the one the check names, old or
// new) must boot it and find its mark in the memory dump. Prints the counts, and fails when any is a fault.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "import/wad_writer.hpp"
#include "launch/game_run.hpp"
#include "launch/installation.hpp"
#include "launch/package.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/random.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace sablon;
namespace fs = std::filesystem;

constexpr u64 kTitle = 0x000100015449544cull;
constexpr u32 kUser = 0x1000;
constexpr u16 kGroup = 0x3031;
constexpr u32 kMark = 0x7171E0A1;
// Enough for the program to start and leave its mark.
constexpr u64 kPlayCycles = 40'000'000;
constexpr const char* kRenames = "rename,renameat,renameat2";

int import_in_this_process(const std::vector<std::string>& arguments) {
  import::AesKey key{};
  if (arguments.size() != 4 || !import::decode_hex(arguments[3], key)) return 2;
  std::string sentence;
  const auto record = import::import_game_wad({.wad = platform::path_from_utf8(arguments[1]),
                                               .user_folder = platform::path_from_utf8(arguments[2]),
                                               .title_id = kTitle,
                                               .uid = kUser,
                                               .gid = kGroup},
                                              key, sentence);
  if (!record) std::fprintf(stderr, "%s\n", sentence.c_str());
  return record ? 0 : 1;
}

u32 symbol(const char* name) {
  std::ifstream in(TITLE_SYMBOLS);
  std::string address, found;
  while (in >> address >> found) {
    if (found == name) return static_cast<u32>(std::stoul(address, nullptr, 16));
  }
  return 0;
}

// A WAD of the title: the program, padded so that each WAD's boot content is its own, and a large content
// of random bytes, so that its commit has much to move.
std::vector<u8> title_wad(std::vector<u8> program, u32 padding, u64 data_bytes, const import::AesKey& common) {
  program.resize(program.size() + padding);
  std::vector<u8> data(static_cast<std::size_t>(data_bytes));
  platform::fill_random(data);
  import::WadTitle title{.title_id = kTitle, .group_id = kGroup, .title_version = 1, .boot_index = 0};
  title.contents.push_back({.id = 0, .index = 0, .shared = false, .data = std::move(program)});
  title.contents.push_back({.id = 1, .index = 1, .shared = false, .data = std::move(data)});
  import::AesKey title_key;
  platform::fill_random(title_key);
  return import::write_wad(title, common, title_key);
}

struct Counts {
  u32 runs = 0, strace_kills = 0, random_kills = 0, completed = 0, refused_checks = 0, failed_plays = 0, old_seen = 0,
      new_seen = 0, other = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (arguments.size() > 1 && arguments[1] == "--import")
    return import_in_this_process({arguments.begin() + 1, arguments.end()});
  const bool brief = bench::brief_run(argc, argv);
  const u32 target_kills = brief ? 16 : 1000;
  const u64 data_bytes = brief ? (1u << 20) : (48u << 20);
  std::error_code error;
  const std::string self = fs::read_symlink("/proc/self/exe", error).string();

  testing::TemporaryFolder folder("title-kills");
  const fs::path package = folder.path() / "package";
  const fs::path user = folder.path() / "user";
  fs::create_directories(package);
  fs::create_directories(user);
  const fs::path program = package / fs::path(SABLON_PROGRAM).filename();
  fs::copy_file(SABLON_PROGRAM, program);
  {
    std::ofstream ini(package / "game.ini");
    ini << fmt::format(
        "[Game]\nBoot={:016x}\nDspRom=@hle\nDspCoef=@hle\nUid=0x{:x}\nGid=0x{:x}\nIos=37\nImport=wad\nName=Title "
        "Kills\n",
        kTitle, kUser, kGroup);
  }
  import::AesKey common;
  platform::fill_random(common);
  const auto dol = platform::read_file(TITLE_DOL, error);
  if (!dol) {
    std::fprintf(stderr, "cannot read %s: %s\n", TITLE_DOL, error.message().c_str());
    return 1;
  }
  // The two WADs, told apart by their boot content's size.
  const fs::path wads[2] = {folder.path() / "old.wad", folder.path() / "new.wad"};
  const u64 boot_sizes[2] = {dol->size() + 64, dol->size() + 128};
  for (int i = 0; i < 2; ++i) {
    if (!platform::durable_replace(
            wads[i], title_wad(*dol, static_cast<u32>(boot_sizes[i] - dol->size()), data_bytes, common), error))
      return 1;
  }
  const std::string key_hex = import::encode_hex(common);
  const auto import_arguments = [&](int which) {
    return std::vector<std::string>{"--import", platform::path_to_utf8(wads[which]), platform::path_to_utf8(user),
                                    key_hex};
  };
  const platform::ProcessOptions plain{.environment = {{"SABLON_USER_DIR", platform::path_to_utf8(user)}}};
  const auto installed = [&]() -> int {
    std::string ignored;
    const auto record = import::read_boot_record(user, ignored);
    if (!record) return -1;
    for (int i = 0; i < 2; ++i) {
      if (record->wad_path == fs::absolute(wads[i]).string()) return i;
    }
    return -1;
  };

  // The first install, then one import timed from its start and from its staging folder, with its
  // renames counted.
  auto result = platform::run_process(self, import_arguments(0), {}, error);
  if (!result || result->status != 0) {
    std::fprintf(stderr, "the first import fails: %s\n", result ? result->err.c_str() : error.message().c_str());
    return 1;
  }
  const fs::path lock_folder = import::managed_profile(user, kTitle) / import::kImportLockFolder;
  const auto staging_appeared = [&] {
    std::error_code ignored;
    const auto entries = platform::list_folder(lock_folder, ignored);
    if (!entries) return false;
    for (const auto& entry : *entries) {
      if (entry.name.starts_with(import::kStagingPrefix)) return true;
    }
    return false;
  };
  // The renames of one import, counted by strace; then another, untraced, timed from its start and from
  // the moment its staging folder appears.
  // The leak checker of a sanitizer build cannot run under a tracer; the traced imports go without it.
  platform::ProcessOptions under_trace;
  under_trace.environment.emplace_back("ASAN_OPTIONS",
                                       platform::environment_variable("ASAN_OPTIONS").value_or("") + ":detect_leaks=0");
  const fs::path rename_log = folder.path() / "renames.log";
  std::vector<std::string> counted = {"-f", "-qq", "-o", rename_log.string(), "-e", std::string("trace=") + kRenames,
                                      self};
  const auto arguments_of_import = import_arguments(1);
  counted.insert(counted.end(), arguments_of_import.begin(), arguments_of_import.end());
  result = platform::run_process("/usr/bin/strace", counted, under_trace, error);
  if (!result || result->status != 0) {
    std::fprintf(stderr, "the traced import fails: %s\n", result ? result->err.c_str() : error.message().c_str());
    return 1;
  }
  u32 renames = 0;
  {
    std::ifstream log(rename_log);
    for (std::string line; std::getline(log, line);) renames += line.find("rename") != std::string::npos;
  }
  if (renames == 0) {
    std::fprintf(stderr, "strace saw no rename in an import\n");
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point staged = started;
  // The watch runs while a signal is due; this one never is.
  result = platform::run_process(self, import_arguments(0),
                                 {.signal_after_ms = 24 * 3600 * 1000,
                                  .signal = SIGKILL,
                                  .signal_clock_starts =
                                      [&] {
                                        if (staged == started && staging_appeared())
                                          staged = std::chrono::steady_clock::now();
                                        return false;
                                      }},
                                 error);
  const auto ended = std::chrono::steady_clock::now();
  if (!result || result->status != 0) {
    std::fprintf(stderr, "the timed import fails: %s\n", result ? result->err.c_str() : error.message().c_str());
    return 1;
  }
  const auto ms = [](auto span) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
  };
  const int whole_ms = std::max(ms(ended - started), 2);
  const int staged_ms = std::max(ms(ended - staged), 2);

  const u32 mark_at = symbol("title_mark");
  const u64 seed = std::random_device{}();
  std::mt19937_64 random(seed);
  Counts counts;
  const fs::path dump = folder.path() / "mem1.bin";
  // Runs until the kills are in: a kill at random may come too late, once the import has ended.
  for (u32 run = 0; counts.strace_kills + counts.random_kills < target_kills && run < 2 * target_kills; ++run) {
    const int was = installed();
    const int next = was == 0 ? 1 : 0;
    ++counts.runs;
    if (run % 2 == 0) {
      const u32 at = (run / 2) % renames + 1;
      std::vector<std::string> traced = {"-f", "-qq",
                                         "-o", "/dev/null",
                                         "-e", std::string("trace=") + kRenames,
                                         "-e", fmt::format("inject={}:signal=KILL:when={}", kRenames, at),
                                         self};
      const auto rest = import_arguments(next);
      traced.insert(traced.end(), rest.begin(), rest.end());
      result = platform::run_process("/usr/bin/strace", traced, under_trace, error);
      if (result && result->status == 128 + SIGKILL) ++counts.strace_kills;
    } else {
      const bool from_staging = random() % 2 == 0;
      const int delay = std::uniform_int_distribution<int>(1, from_staging ? staged_ms : whole_ms)(random);
      platform::ProcessOptions options{.signal_after_ms = delay, .signal = SIGKILL};
      if (from_staging) options.signal_clock_starts = staging_appeared;
      result = platform::run_process(self, import_arguments(next), options, error);
      if (result && result->status == 128 + SIGKILL) ++counts.random_kills;
    }
    if (!result) {
      std::fprintf(stderr, "cannot run the import: %s\n", error.message().c_str());
      return 1;
    }
    if (result->status == 0) ++counts.completed;
    if (result->status != 0 && result->status != 128 + SIGKILL)
      std::fprintf(stderr, "run %u: the import ends with status %d: %s\n", run, result->status, result->err.c_str());

    const auto check = platform::run_process(program.string(), {"--launcher-check"}, plain, error);
    if (!check || check->status != 0 || !check->out.starts_with("{\"launcher_check\":\"ok\"")) {
      ++counts.refused_checks;
      std::fprintf(stderr, "run %u: the check refuses: %s\n", run, check ? check->out.c_str() : "");
      continue;
    }
    std::string sentence;
    const auto title_package = launch::open_title_package(package, sentence);
    const auto game = title_package ? launch::verify_installation(*title_package, user, sentence) : std::nullopt;
    if (!game) {
      ++counts.failed_plays;
      std::fprintf(stderr, "run %u: Play refuses: %s\n", run, sentence.c_str());
      continue;
    }
    const u64 boot_size = fs::file_size(game->boot_content, error);
    if (boot_size == boot_sizes[0]) {
      ++counts.old_seen;
    } else if (boot_size == boot_sizes[1]) {
      ++counts.new_seen;
    } else {
      ++counts.other;
    }
    fs::remove(dump, error);
    const auto play = platform::run_process(
        program.string(),
        launch::game_run_arguments(*title_package, user, *game,
                                   {.cycles = kPlayCycles, .mem1_output = platform::path_to_utf8(dump)}),
        {.environment = {{"SABLON_USER_DIR", platform::path_to_utf8(user)}, {"GCN_AUDIO", "0"}}}, error);
    const auto memory = platform::read_file(dump, error);
    const bool marked = memory && mark_at >= 0x80000000 && mark_at - 0x80000000 + 4 <= memory->size() &&
                        load_be32(memory->data() + (mark_at - 0x80000000)) == kMark;
    if (!play || play->status != 0 || !marked) {
      ++counts.failed_plays;
      std::fprintf(stderr, "run %u: the title does not run (status %d): %s\n", run, play ? play->status : -1,
                   play ? play->err.c_str() : error.message().c_str());
    }
    if (run % 100 == 99)
      std::fprintf(stderr, "%u runs, %u kills, %u faults\n", run + 1, counts.strace_kills + counts.random_kills,
                   counts.refused_checks + counts.failed_plays + counts.other);
  }

  const u32 kills = counts.strace_kills + counts.random_kills;
  const u32 faults = counts.refused_checks + counts.failed_plays + counts.other;
  std::printf(
      "seed %llu: %u runs, %u renames an import, imports of %d ms (%d from staging), %u kills (%u at a rename, %u at "
      "random), %u imports completed; "
      "old title there %u times, new %u; %u refused checks, %u failed runs, %u other titles\n",
      static_cast<unsigned long long>(seed), counts.runs, renames, whole_ms, staged_ms, kills, counts.strace_kills,
      counts.random_kills, counts.completed, counts.old_seen, counts.new_seen, counts.refused_checks,
      counts.failed_plays, counts.other);
  bench::report(fmt::format("title installs killed {} times, faults found", kills), fmt::format("{}", faults), "0",
                faults == 0 ? 1.0 : 0.0);
  // Every run at a rename is a kill.
  return faults == 0 && kills >= target_kills && counts.strace_kills == (counts.runs + 1) / 2 ? 0 : 1;
}
