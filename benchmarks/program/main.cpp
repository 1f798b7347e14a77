// How soon a run without a renderer reaches its first guest instruction, and how much memory it takes at
// most, from the statistics line that sablon-native prints at the end: the best of several runs of a
// small guest program for a tenth of a guest second.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "platform/process.hpp"
#include "report.hpp"

namespace {

unsigned long long statistic(const std::string& out, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = out.find(key);
  return at == std::string::npos ? ~0ull : std::stoull(out.substr(at + key.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = sablon::bench::brief_run(argc, argv) ? 2 : 10;
  unsigned long long boot_us = ~0ull;
  unsigned long long peak_mib = 0;
  for (int i = 0; i < runs; ++i) {
    std::error_code error;
    const auto run =
        sablon::platform::run_process(SABLON_PROGRAM, {SABLON_KIT_SAMPLE, "72900000", "-", "0"}, {}, error);
    if (!run || run->status > 1) {
      fmt::print(stderr, "bench_program: the run failed: {}\n", run ? run->err : error.message());
      return 1;
    }
    boot_us = std::min(boot_us, statistic(run->out, "boot_us"));
    peak_mib = std::max(peak_mib, statistic(run->out, "peak_memory_mib"));
  }
  sablon::bench::report("start-up to the first guest instruction, no renderer (ms)",
                        fmt::format("{:.1f}", boot_us / 1000.0), "< 50", 50'000.0 / std::max(boot_us, 1ull));
  sablon::bench::report("peak memory of a run without a renderer (MiB)", fmt::format("{}", peak_mib), "< 150",
                        150.0 / std::max(peak_mib, 1ull));
  return 0;
}
