// The real program, on a guest of ours that keeps changing the NAND namespace, killed with SIGKILL at
// random moments, again and again on one profile that lives on a small disk of its own, which is now and
// then filled while the guest runs. After each kill the next mount must succeed, and host tree and table
// must agree: no entry lost, none torn, none on one side only, nothing left behind. Prints the counts,
// and fails when any of them is not zero.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ios/fs/wii_fs.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/process_faults.hpp"
#include "report.hpp"
#include "support/nand_profile.hpp"
#include "support/nand_state.hpp"

namespace {

using namespace sablon;
namespace fs = std::filesystem;

constexpr u64 kDiskBytes = 4u << 20;
// Each kill falls this long after the guest's first change of the run, whatever the machine's speed; a
// run in which the guest makes none (its disk is full) is killed this long after a few seconds. Until the
// guest's kept entries all exist, each run's clock waits for them instead, however long the guest takes.
constexpr int kLatestKillMs = 300;
constexpr auto kLongestWaitForAChange = std::chrono::seconds(5);

// Entries the guest keeps in place once they first exist; a check that misses one has lost it.
constexpr const char* kKept[] = {"/shared2/k/cur", "/shared2/k/cur/mark", "/shared2/k/d/f"};

struct Counts {
  u32 runs = 0, kills = 0, failed_mounts = 0, lost = 0, torn = 0, mismatches = 0, leftovers = 0, full_disk = 0;
};

// Writes until the disk refuses: the guest's next changes meet a full disk.
void fill(const fs::path& filler) {
  std::error_code error;
  auto file = platform::File::open(filler, {.mode = platform::OpenMode::CreateOrTruncate}, error);
  if (!file) return;
  const std::vector<u8> block(64 << 10, 0x5A);
  for (u64 at = 0;; at += block.size()) {
    if (file->write_at(at, block, error) != block.size() || error) break;
  }
}

std::filesystem::file_time_type changed_at(const fs::path& table) {
  std::error_code ignored;
  return fs::last_write_time(table, ignored);
}

std::string last_word(const std::string& text) { return text.substr(text.rfind(' ') + 1); }

void check(const fs::path& profile, Counts& counts, bool (&kept_seen)[std::size(kKept)]) {
  char why[256] = {};
  WiiFs* nand = wii_fs_mount_explained(profile.c_str(), 0, 0, why, sizeof why);
  if (!nand) {
    ++counts.failed_mounts;
    std::fprintf(stderr, "mount failed: %s\n", why);
    return;
  }
  wii_fs_unmount(nand);
  const auto state = testing::read_nand_state(profile);
  counts.mismatches += state.mismatches();
  counts.leftovers += static_cast<u32>(state.leftovers.size());
  for (const auto& leftover : state.leftovers) std::fprintf(stderr, "left over: %s\n", leftover.c_str());
  for (std::size_t i = 0; i < std::size(kKept); ++i) {
    const auto found = state.entries.find(kKept[i]);
    const bool there = found != state.entries.end() && !found->second.starts_with("host: none");
    if (there) kept_seen[i] = true;
    if (!there && kept_seen[i]) {
      ++counts.lost;
      std::fprintf(stderr, "lost: %s\n", kKept[i]);
    }
  }
  for (const auto& [path, line] : state.entries) {
    if (!path.starts_with("/shared2/k")) continue;
    const bool unwritten = line.find("| table: none") == std::string::npos && last_word(line) == "0";
    const bool cut = (path.ends_with("/mark") || path == "/shared2/k/d/f") && path.find("/new/") == std::string::npos &&
                     line.starts_with("host: file") && !line.starts_with("host: file 4 ");
    if (unwritten || cut) {
      ++counts.torn;
      std::fprintf(stderr, "torn: %s %s\n", path.c_str(), line.c_str());
    }
    if (state.mismatches() != 0 && line.find("none") != std::string::npos)
      std::fprintf(stderr, "mismatch: %s %s\n", path.c_str(), line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const u32 runs = brief ? 40 : 1000;
  testing::TemporaryFolder folder("nand-kills");
  const fs::path disk_folder = folder.path() / "disk";
  fs::create_directories(disk_folder);
  std::error_code error;
  const auto disk = platform::ScratchDisk::mount(disk_folder, kDiskBytes, error);
  if (!disk) {
    std::fprintf(stderr, "cannot mount a scratch disk of %llu bytes on %s: %s\n",
                 static_cast<unsigned long long>(kDiskBytes), disk_folder.c_str(), error.message().c_str());
    return 1;
  }
  const fs::path profile = disk_folder / "nand";
  testing::ProfileBuilder builder(profile);
  const fs::path filler = disk_folder / "filler";

  const u64 seed = std::random_device{}();
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> kill_after(0, kLatestKillMs);
  Counts counts;
  bool kept_seen[std::size(kKept)] = {};
  const std::vector<std::string> arguments = {NAND_CHURN_DOL, "500000000000",   "-", "0", "@hle",
                                              "@hle",         profile.string(), "0", "0"};
  for (u32 run = 0; run < runs; ++run) {
    const int delay = kill_after(random);
    const bool all_kept_seen = std::all_of(std::begin(kept_seen), std::end(kept_seen), [](bool seen) { return seen; });
    // Every fourth run meets a disk that fills up while the guest is at work, once its kept entries exist.
    const bool fills = run % 4 == 3 && all_kept_seen;
    const auto table_before = changed_at(profile / "fst.bin");
    const auto spawned = std::chrono::steady_clock::now();
    std::atomic<bool> guest_at_work = false;
    const auto first_change = [&] {
      if (!all_kept_seen) {
        return std::all_of(std::begin(kKept), std::end(kKept), [&](const char* path) {
          std::error_code ignored;
          return fs::exists(profile / (path + 1), ignored);
        });
      }
      if (changed_at(profile / "fst.bin") != table_before) guest_at_work = true;
      return guest_at_work || std::chrono::steady_clock::now() - spawned > kLongestWaitForAChange;
    };
    std::thread filling;
    if (fills) {
      const int fill_after = std::uniform_int_distribution<int>(0, delay)(random);
      filling = std::thread([&, fill_after] {
        while (!guest_at_work && std::chrono::steady_clock::now() - spawned < kLongestWaitForAChange)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(fill_after));
        fill(filler);
      });
    }
    const auto result = platform::run_process(SABLON_PROGRAM, arguments,
                                              {.environment = {},
                                               .signal_after_ms = std::max(delay, 1),
                                               .signal = SIGKILL,
                                               .signal_clock_starts = first_change},
                                              error);
    if (filling.joinable()) filling.join();
    ++counts.runs;
    if (!result) {
      std::fprintf(stderr, "cannot run the program: %s\n", error.message().c_str());
      return 1;
    }
    if (result->status == 128 + SIGKILL) {
      ++counts.kills;
    } else {
      std::fprintf(stderr, "run %u ended by itself with status %d: %s\n", run, result->status, result->err.c_str());
      if (result->err.find("cannot mount") != std::string::npos) ++counts.failed_mounts;
    }
    // The check mounts while the disk is still full.
    check(profile, counts, kept_seen);
    if (fills) {
      ++counts.full_disk;
      fs::remove(filler, error);
    }
  }
  const bool started = std::all_of(std::begin(kept_seen), std::end(kept_seen), [](bool seen) { return seen; });
  if (!started) std::fprintf(stderr, "the guest never got as far as its kept entries\n");

  const u32 faults = counts.failed_mounts + counts.lost + counts.torn + counts.mismatches + counts.leftovers;
  std::printf(
      "seed %llu: %u runs, %u kills (%u with a full disk), %u failed mounts, %u lost, %u torn, "
      "%u table mismatches, %u leftovers\n",
      static_cast<unsigned long long>(seed), counts.runs, counts.kills, counts.full_disk, counts.failed_mounts,
      counts.lost, counts.torn, counts.mismatches, counts.leftovers);
  bench::report(fmt::format("NAND changes killed {} times, faults found", counts.kills), fmt::format("{}", faults), "0",
                faults == 0 ? 1.0 : 0.0);
  return faults == 0 && started && counts.kills == counts.runs ? 0 : 1;
}
