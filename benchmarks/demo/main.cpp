// How many fields a second the demo holds in the renderer's window, unpaced (what the host can do) and
// paced (what the run keeps to: the console's 60). Each figure comes from two runs of different lengths,
// whose difference in fields over their difference in wall time leaves out start-up and shut-down. Needs
// a display (scripts/with-display); on the software driver this is the figure that counts.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "platform/process.hpp"
#include "report.hpp"

namespace {

struct Run {
  double fields = 0;
  double wall_ms = 0;
};

double statistic(const std::string& out, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = out.find(key);
  return at == std::string::npos ? -1 : std::stod(out.substr(at + key.size()));
}

// The demo for `fields` fields of guest time (the console's 60 a second), paced or not.
std::optional<Run> run_demo(const std::filesystem::path& folder, unsigned fields, bool paced) {
  sablon::platform::ProcessOptions options;
  // The window's library unloads Xlib when its video ends, stranding Xlib's caches where the leak checker
  // of the sanitizer builds counts them as lost; loaded with the program, Xlib stays to the end.
  options.environment = {{"GCN_AUDIO", "0"}, {"MORVIK_RENDER_HIDDEN", "1"}, {"LD_PRELOAD", "libX11.so.6"}};
  if (!paced) options.environment.emplace_back("SABLON_UNPACED", "1");
  const std::string cycles = std::to_string(729'000'000ull * fields / 60);
  std::error_code error;
  const auto run = sablon::platform::run_process(
      SABLON_PROGRAM,
      {SABLON_DEMO, cycles, "-", "0", "@hle", "@hle", (folder / "nand").string(), "0x1000", "0x3031", "--gx",
       RENDERER_LIBRARY, (folder / "data").string(), (folder / "cache").string()},
      options, error);
  if (!run || run->status != 0) {
    fmt::print(stderr, "bench_demo: the run failed: {}\n", run ? run->err : error.message());
    return std::nullopt;
  }
  return Run{statistic(run->out, "fields"), statistic(run->out, "wall_ms")};
}

// Fields a second between a run of `few` fields and one of `many`; nullopt when a run failed.
std::optional<double> rate(const std::filesystem::path& folder, unsigned few, unsigned many, bool paced) {
  const auto short_run = run_demo(folder, few, paced);
  const auto long_run = short_run ? run_demo(folder, many, paced) : std::nullopt;
  if (!long_run) return std::nullopt;
  return (long_run->fields - short_run->fields) * 1000 / std::max(long_run->wall_ms - short_run->wall_ms, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / fmt::format("bench-demo-{:08x}", std::random_device{}());
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  const auto made = sablon::platform::run_process(SABLON_DEMO_PROFILE, {folder.string()}, {}, error);
  if (!made || made->status != 0) {
    fmt::print(stderr, "bench_demo: cannot make the demo's profile in {}\n", folder.string());
    return 1;
  }
  const auto unpaced = rate(folder, brief ? 20 : 60, brief ? 50 : 600, false);
  const auto paced = unpaced ? rate(folder, brief ? 20 : 60, brief ? 50 : 360, true) : std::nullopt;
  std::filesystem::remove_all(folder, error);
  if (!paced) return 1;
  sablon::bench::report("demo in the window, unpaced (fields a second)", fmt::format("{:.0f}", *unpaced), ">= 60",
                        *unpaced / 60);
  sablon::bench::report("demo in the window, paced (fields a second)", fmt::format("{:.1f}", *paced), "60",
                        *paced / 60);
  return 0;
}
