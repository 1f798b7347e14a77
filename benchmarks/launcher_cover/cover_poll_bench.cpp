// The game panel's cover poll, as each UI frame makes it while a fetch runs and after it ended: one
// lock each time and no allocation; printed as a ratio to the 16.7 ms of a UI frame.
#include <fmt/format.h>

#include <atomic>

#include "allocations.hpp"
#include "best_time.hpp"
#include "launcher/net/cover.hpp"
#include "platform/clock.hpp"
#include "report.hpp"

namespace {

std::atomic<bool> g_release{false};

// A fetch that holds the job in its running state until the benchmark lets it go, then finds nothing.
int held_fetch(void*, const char*, const char*) {
  while (!g_release) sablon::platform::sleep_until_ns(sablon::platform::monotonic_ns() + 100'000);
  return 1;
}

template <typename Poll>
void measure(const char* figure, bool brief, Poll&& poll) {
  using namespace sablon;
  const int polls = brief ? 1000 : 1'000'000;
  poll();
  const u64 allocations = bench::allocations_total();
  const double ns = bench::best_ns(brief ? 1 : 5,
                                   [&] {
                                     for (int i = 0; i < polls; ++i) poll();
                                   }) /
                    polls;
  const u64 made = bench::allocations_total() - allocations;
  bench::report(figure, fmt::format("{:.3f} us, {} allocations", ns / 1e3, made), "one lock, 0 allocations",
                16.7e6 / ns);
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const char* serials[] = {"SLUS-01234"};
  if (!launcher_cover_job_start("https://covers.example/{serial}.jpg", serials, 1, "/tmp/sablon-bench-cover.jpg",
                                held_fetch, nullptr)) {
    return 1;
  }
  char serial[16];
  int state = 0;
  measure("cover poll while the job runs", brief, [&] { state = launcher_cover_job_poll(serial); });
  if (state != kCoverRunning) return 1;
  g_release = true;
  while (launcher_cover_job_poll(serial) == kCoverRunning) {
    sablon::platform::sleep_until_ns(sablon::platform::monotonic_ns() + 1'000'000);
  }
  measure("cover poll after the job ended", brief, [&] { state = launcher_cover_job_poll(serial); });
  return state == kCoverNotFound ? 0 : 1;
}
