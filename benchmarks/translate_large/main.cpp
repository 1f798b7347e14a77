// The time to translate and build a large program, about 1,500 pages of generated guest code, with
// scripts/translate on 8 cores and no compiler cache, as a player's computer builds a game the first
// time; then the translated program's run of it against the interpreter's, which must leave the same
// MEM1 byte for byte. Prints BENCH lines: figure, measured, target, ratio (>1 is better).
//   bench_translate_large [--brief] [--cores LIST]     (LIST as taskset takes it; 0-7 by default)
// The brief run, kept in the test suite, translates the program without building it and runs it on the
// interpreter alone: the program still has its size and still reaches its end.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/process.hpp"
#include "report.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::bench::report;

constexpr double kBoundSeconds = 900;  // 15 minutes on 8 cores
constexpr int kPagesAbout = 1500;
constexpr const char* kMaxCycles = "4000000000";

// The cores of a list as taskset takes it ("0-7", "0,2,4-6"); nothing for another form.
std::optional<int> count_cores(const std::string& list) {
  int count = 0;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto dash = item.find('-');
    const std::string first = item.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
    try {
      std::size_t first_used = 0, last_used = 0;
      const int low = std::stoi(first, &first_used);
      const int high = std::stoi(last, &last_used);
      if (first_used != first.size() || last_used != last.size() || low < 0 || high < low) return std::nullopt;
      count += high - low + 1;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  return count;
}

int refuse(const std::string& sentence) {
  std::fprintf(stderr, "bench_translate_large: %s\n", sentence.c_str());
  return 1;
}

std::optional<std::string> stop_address() {
  std::ifstream in(LARGE_SYMBOLS);
  std::string address, label;
  while (in >> address >> label) {
    if (label == "_exit") return address;
  }
  return std::nullopt;
}

// A number from the program's end line, {"sablon_run":"end",...}.
std::optional<unsigned long long> statistic(const std::string& out, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = out.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(out.substr(at + key.size()));
}

std::vector<char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// overlay_ADDRESS_hHASH.cpp: one page's code (beside them, the registry and the part files that include them).
bool is_page_file(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with("overlay_") && name.find("_h") != std::string::npos;
}

int count_pages(const fs::path& folder) {
  int pages = 0;
  for (const auto& entry : fs::directory_iterator(folder)) pages += is_page_file(entry.path()) ? 1 : 0;
  return pages;
}

struct GuestRun {
  std::string out;
  unsigned long long wall_ms = 0;
  unsigned long long binds = 0;
  unsigned long long translated = 0;
  unsigned long long interpreted = 0;
  unsigned long long cycles = 0;
};

// One run of the program to its stop, its MEM1 written to `dump`; a sentence when it did not get there.
std::optional<GuestRun> run_guest(const std::string& program, const fs::path& dump, const std::string& stop,
                                  std::string& sentence) {
  std::error_code error;
  const auto result = sablon::platform::run_process(program, {LARGE_DOL, kMaxCycles, dump.string(), stop}, {}, error);
  if (!result) {
    sentence = fmt::format("{} did not start: {}", program, error.message());
    return std::nullopt;
  }
  if (result->status != 0 || result->out.find("\"reason\":\"stop-pc\"") == std::string::npos) {
    sentence = fmt::format("{} did not run the program to its end (status {}):\n{}{}", program, result->status,
                           result->out, result->err);
    return std::nullopt;
  }
  GuestRun run{result->out};
  run.wall_ms = statistic(result->out, "wall_ms").value_or(0);
  run.binds = statistic(result->out, "page_binds").value_or(0);
  run.translated = statistic(result->out, "translated_instructions").value_or(0);
  run.interpreted = statistic(result->out, "interpreted_instructions").value_or(0);
  run.cycles = statistic(result->out, "cycles").value_or(0);
  return run;
}

// Where the build's time went, from ninja's log: the span from the first page compile's start to the last
// one's end, and their compile time summed over the jobs.
struct PageCompiles {
  int count = 0;
  double span_seconds = 0;
  double job_seconds = 0;
};

PageCompiles page_compiles(const fs::path& ninja_log) {
  std::ifstream in(ninja_log);
  std::string line;
  std::map<std::string, std::pair<long, long>> latest;  // a rebuilt output's last entry stands
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    std::istringstream fields(line);
    long start = 0, end = 0;
    std::string mtime, output;
    if (!(fields >> start >> end >> mtime >> output)) continue;
    if (output.find("sablon_translated_pages.dir") != std::string::npos && is_page_file(fs::path(output).stem()))
      latest[output] = {start, end};
  }
  PageCompiles pages;
  if (latest.empty()) return pages;
  long first = latest.begin()->second.first, last = 0;
  for (const auto& [output, span] : latest) {
    first = std::min(first, span.first);
    last = std::max(last, span.second);
    pages.job_seconds += (span.second - span.first) / 1000.0;
  }
  pages.count = static_cast<int>(latest.size());
  pages.span_seconds = (last - first) / 1000.0;
  return pages;
}

int brief_run(const std::string& stop) {
  const fs::path work = fs::path(LARGE_WORK) / "brief";
  fs::remove_all(work);
  fs::create_directories(work);
  std::error_code error;
  const auto translated =
      sablon::platform::run_process(SABLON_TRANSLATE, {LARGE_DOL, (work / "pages").string()}, {}, error);
  if (!translated || translated->status != 0)
    return refuse("the program did not translate: " + (translated ? translated->err : error.message()));
  const int pages = count_pages(work / "pages");
  // A program much smaller than the one measured would measure nothing: the generator's counts drifted.
  if (pages < kPagesAbout * 9 / 10 || pages > kPagesAbout * 11 / 10)
    return refuse(fmt::format("the program has {} pages, not about {}.", pages, kPagesAbout));
  std::string sentence;
  const auto run = run_guest(SABLON_PROGRAM, work / "interpreted.bin", stop, sentence);
  if (!run) return refuse(sentence);
  report("large program, pages translated", std::to_string(pages), fmt::format("about {}", kPagesAbout),
         static_cast<double>(pages) / kPagesAbout);
  report("large program, interpreted to its end", fmt::format("{:.1f} M instructions", run->interpreted / 1e6),
         "its stop address", 1.0);
  fs::remove_all(work);
  return 0;
}

int full_run(const std::string& stop, const std::string& cores, int core_count) {
  const fs::path work = fs::path(LARGE_WORK) / "full";
  const fs::path out = work / "translated";
  fs::remove_all(work);
  fs::create_directories(work);
  // Every page compiled afresh: the compiler cache is off for the whole build, as on a computer that has
  // never built the program; one job a core.
  sablon::platform::ProcessOptions options;
  options.environment = {{"CCACHE_DISABLE", "1"}, {"SABLON_JOBS", std::to_string(core_count)}};
  const std::string script = std::string(SABLON_SOURCE_DIR) + "/scripts/translate";
  std::fprintf(stderr, "bench_translate_large: translating and building on cores %s (some minutes)\n", cores.c_str());
  const auto started = sablon::platform::monotonic_ns();
  std::error_code error;
  const auto translated =
      sablon::platform::run_process(SABLON_TASKSET, {"-c", cores, script, LARGE_DOL, out.string()}, options, error);
  const double seconds = (sablon::platform::monotonic_ns() - started) / 1e9;
  if (!translated) return refuse("scripts/translate did not start: " + error.message());
  std::ofstream(work / "translate.log") << translated->out << translated->err;
  if (translated->status != 0) {
    return refuse(fmt::format("scripts/translate failed (status {}); its output is in {}:\n{}", translated->status,
                              (work / "translate.log").string(), translated->err));
  }
  const int pages = count_pages(out / "pages");
  const PageCompiles compiles = page_compiles(out / "build" / ".ninja_log");
  report(fmt::format("large program, translated and built on {} cores without a compiler cache", core_count),
         fmt::format("{:.0f} s", seconds), fmt::format("<= {:.0f} s", kBoundSeconds), kBoundSeconds / seconds);
  report("large program, pages translated", std::to_string(pages), fmt::format("about {}", kPagesAbout),
         static_cast<double>(pages) / kPagesAbout);
  // The rest of the build's time is the program's own sources, compiled beside the pages.
  report(fmt::format("large program, its {} page files compiled, first start to last end", compiles.count),
         fmt::format("{:.0f} s ({:.0f} s of jobs, {:.1f} s a page)", compiles.span_seconds, compiles.job_seconds,
                     compiles.job_seconds / std::max(compiles.count, 1)),
         fmt::format("<= {:.0f} s", kBoundSeconds), kBoundSeconds / std::max(compiles.span_seconds, 1.0));

  std::string sentence;
  const auto interpreted = run_guest(SABLON_PROGRAM, work / "interpreted.bin", stop, sentence);
  if (!interpreted) return refuse(sentence);
  const auto native = run_guest((out / "sablon-native").string(), work / "translated.bin", stop, sentence);
  if (!native) return refuse(sentence);
  const std::vector<char> expected = read_file(work / "interpreted.bin");
  const std::vector<char> seen = read_file(work / "translated.bin");
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < std::min(expected.size(), seen.size()); ++i) {
    if (expected[i] != seen[i] && differing++ == 0) first = i;
  }
  report("large program, pages bound in the translated run", std::to_string(native->binds),
         fmt::format("{} translated", pages), static_cast<double>(native->binds) / std::max(pages, 1));
  report("large program, translated run's MEM1 bytes unlike the interpreted run's", std::to_string(differing), "0",
         differing == 0 && expected.size() == seen.size() ? 1.0 : 0.0);
  if (expected.empty() || expected.size() != seen.size())
    return refuse(
        fmt::format("the MEM1 dumps differ in size: {} interpreted, {} translated.", expected.size(), seen.size()));
  // A translated run that bound few of its pages ran on the interpreter and compared nothing.
  if (native->binds < static_cast<unsigned long long>(pages) * 9 / 10)
    return refuse(fmt::format("the translated run bound only {} of its {} pages.", native->binds, pages));
  // The same instructions retire either way, in the same guest time.
  if (native->translated + native->interpreted != interpreted->interpreted || native->cycles != interpreted->cycles)
    return refuse(fmt::format(
        "the translated run retired {} + {} instructions in {} cycles, the interpreted run {} in {}.",
        native->translated, native->interpreted, native->cycles, interpreted->interpreted, interpreted->cycles));
  if (differing != 0)
    return refuse(fmt::format("{} bytes of MEM1 differ from the interpreted run's, the first at physical {:08x}.",
                              differing, first));
  // The translated program's tree (over a GiB) is kept only when something is to be looked into.
  fs::remove_all(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cores = "0-7";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--cores") cores = argv[i + 1];
  }
  const auto stop = stop_address();
  if (!stop) return refuse(std::string("no _exit in ") + LARGE_SYMBOLS);
  if (sablon::bench::brief_run(argc, argv)) return brief_run(*stop);
  const auto core_count = count_cores(cores);
  if (!core_count) return refuse("--cores takes a list of cores as taskset does, such as 0-7, not \"" + cores + "\".");
  return full_run(*stop, cores, *core_count);
}
