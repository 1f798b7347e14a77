// Profile-guided pages for the game package: where this program's pages can be built again on this
// computer (scripts/translate left rebuild.cfg beside it, and its script, program and compiler are still
// there), the launcher's optimisation job builds a training copy whose pages count the paths they take,
// runs the game's start with it unseen on a copy of the installed title, and builds the program again
// with those counts. The person's own profile and saves are never touched by the training.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/types.hpp"
#include "launch/package.hpp"
#include "launcher/api/host_config.hpp"

namespace sablon::launch {

inline constexpr char kRebuildFile[] = "rebuild.cfg";
inline constexpr char kTrainingProgram[] = "sablon-native-training";
inline constexpr char kOptimizeLog[] = "optimize.log";
// The game's start that trains the pages: 30 seconds of the console's time.
inline constexpr u64 kTrainingCycles = 30ull * 729'000'000ull;

struct PageRebuild {
  std::filesystem::path translate;  // scripts/translate of the checkout the program was built from
  std::filesystem::path program;    // the guest program translated
  std::string hooks;                // its --hooks, or empty
  std::filesystem::path compiler;
};

// The package folder's rebuild.cfg when its script, program and compiler are all still there; else nothing.
std::optional<PageRebuild> page_rebuild(const std::filesystem::path& package_folder);

// scripts/translate's arguments for one step ("instrument" or "use") of the program in `package_folder`.
std::vector<std::string> translate_arguments(const PageRebuild& rebuild, const std::filesystem::path& package_folder,
                                             const std::string& step);

// The launcher's optimisation job (kind 3): instrument, train, rebuild; on success the result names the
// rebuilt program.
int optimize_pages_job(const char* source, char* result, int result_size, char* error, int error_size,
                       TrelkLauncherCProgressFn progress, void* job);

inline constexpr const char* kOptimizeBusyText =
    "Optimizing for this computer: build a training copy, train it, rebuild...";
inline constexpr const char* kOptimizeDoneText =
    "Optimized for this computer. Close the launcher and start the game again to run its new code.";

}  // namespace sablon::launch
