// Speed of the launcher model's per-frame and per-choice work against the 16.7 ms of one UI frame:
// identifying a 64 MiB image (also against sha256sum and sha1sum of the same file), the cycle previews
// of a settings page, the pad matching, the job poll under a flood of progress reports, and the gate.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "allocations.hpp"
#include "best_time.hpp"
#include "launcher/formats/checksums.hpp"
#include "launcher/model/model.hpp"
#include "platform/clock.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

using namespace sablon;
using bench::best_ns;
constexpr double kFrameNs = 16.7e6;

// Per call, over a batch of calls, with the allocations the batch made.
template <typename Work>
std::pair<double, u64> per_call_ns(int calls, Work&& work) {
  work();  // warm
  const u64 allocations = bench::allocations_total();
  const u64 start = platform::monotonic_ns();
  for (int i = 0; i < calls; ++i) work();
  const double ns = static_cast<double>(platform::monotonic_ns() - start) / calls;
  return {ns, bench::allocations_total() - allocations};
}

void report_hot(const char* figure, std::pair<double, u64> result) {
  bench::report(figure, fmt::format("{:.2f} us, {} allocations", result.first / 1e3, result.second), "< 10 us, 0",
                kFrameNs / result.first);
}

std::atomic<bool> g_flooding{false};
std::atomic<bool> g_stop{false};

int flooding_job(const char* source, char* result, int result_size, char*, int, TrelkLauncherCProgressFn progress,
                 void* job) {
  // About 100,000 reports a second, from the host's own thread.
  std::thread reporter([&] {
    g_flooding = true;
    u64 next = platform::monotonic_ns();
    for (u64 n = 0; !g_stop; ++n) {
      while (platform::monotonic_ns() < next) {
      }
      next += 10'000;
      progress(job, static_cast<float>(n % 1000) / 1000.0f, "Copying");
    }
  });
  reporter.join();
  std::snprintf(result, result_size, "%s", source);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  const int rounds = brief ? 1 : 5;
  testing::TemporaryFolder folder("launcher-bench");
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();

  // Identifying a 64 MiB image on the UI thread.
  const std::string image = folder.file("game.bin");
  {
    std::ofstream out(image, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int mb = 0; mb < (brief ? 4 : 64); ++mb) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + mb);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  TrelkLauncherCConfig host{};
  host.title = "Bench";
  host.console_name = "NINTENDO WII";
  host.host_persists_selection = 1;
  launcher_model_init(m, nullptr, &host, nullptr);
  const double identify_ns = best_ns(rounds, [&] { launcher_model_set_rom(m, image.c_str()); });
  const std::string tools = "sha256sum '" + image + "' >/dev/null && sha1sum '" + image + "' >/dev/null";
  const double tools_ns = best_ns(rounds, [&] {
    if (std::system(tools.c_str()) != 0) std::abort();
  });
  bench::report(fmt::format("identify a {} MiB image", brief ? 4 : 64), fmt::format("{:.1f} ms", identify_ns / 1e6),
                "<= 1.3 x (sha256sum + sha1sum)", identify_ns / tools_ns);
  bench::report("identify, against one UI frame", fmt::format("{:.1f} ms", identify_ns / 1e6), "frames",
                kFrameNs / identify_ns);

  // Twenty cycle-preview rows a frame, each copying the whole model.
  const double rows_ns = best_ns(rounds * 20, [&] {
    for (int row = 0; row < 20; ++row) {
      launcher_model_each_cycle_label(
          m, launcher_model_cycle_aa, launcher_model_aa_label, [](void*, const char*) {}, nullptr);
    }
  });
  bench::report("20 cycle-preview rows", fmt::format("{:.3f} ms", rows_ns / 1e6), "< 1 ms", kFrameNs / rows_ns);

  // Eight pads against eight seats, on a console whose profile allows eight players.
  host.console_name = "SUPER NINTENDO";
  host.players = 8;
  launcher_model_init(m, nullptr, &host, nullptr);
  if (m->player_count != 8) {
    std::fprintf(stderr, "the pad figure needs 8 seats, the model has %d\n", m->player_count);
    return 1;
  }
  LauncherInputDevice pads[8]{};
  for (int i = 0; i < 8; ++i) {
    pads[i].instance_id = static_cast<u32>(10 + i);
    std::snprintf(pads[i].name, sizeof pads[i].name, "Pad %d", i % 3);
    std::snprintf(pads[i].guid, sizeof pads[i].guid, "0300%028d", i % 2);
    std::memset(pads[i].identity, 'a' + i, 64);
    launcher_model_set_physical_source(m, 7 - i, &pads[i]);
  }
  m->settings.multitap = 1;
  report_hot("match 8 pads to 8 seats",
             per_call_ns(brief ? 1000 : 200000, [&] { launcher_model_sync_physical_sources(m, pads, 8); }));

  // The launch gate on a loaded, verified image with a source table, so that every check runs.
  const std::string small = folder.file("gate.bin");
  std::string small_bytes(4096, '\0');
  for (std::size_t i = 0; i < small_bytes.size(); ++i) small_bytes[i] = static_cast<char>(i * 13);
  std::ofstream(small, std::ios::binary).write(small_bytes.data(), static_cast<std::streamsize>(small_bytes.size()));
  u8 digest[1][32];
  trelkui_sha256_compute(small_bytes.data(), small_bytes.size(), digest[0]);
  TrelkLauncherCRomSourceCallbacks sources{};
  sources.context = const_cast<char*>(small.c_str());
  sources.count = [](void*) { return 1; };
  sources.get = [](void* context, int, TrelkLauncherCRomSource* out, void*) {
    std::snprintf(out->label, sizeof out->label, "Game");
    std::snprintf(out->path, sizeof out->path, "%s", static_cast<const char*>(context));
    out->required = 1;
    out->primary = 1;
    out->state = 1;
    return 1;
  };
  sources.set = [](void*, int, const char*) { return 1; };
  TrelkLauncherCConfig gate_host{};
  gate_host.title = "Bench";
  gate_host.console_name = "NINTENDO WII";
  gate_host.host_persists_selection = 1;
  gate_host.expected_sha256 = digest;
  gate_host.expected_sha256_count = 1;
  gate_host.rom_sources = &sources;
  launcher_model_init(m, nullptr, &gate_host, nullptr);
  launcher_model_set_rom(m, small.c_str());
  if (!launcher_model_rom_verified(m) || launcher_model_rom_source_count(m) != 1 ||
      !launcher_model_rom_sources_ready(m) || !launcher_model_can_launch(m)) {
    std::fprintf(stderr, "the gate figure needs a verified image whose gate opens\n");
    return 1;
  }
  report_hot("launch gate", per_call_ns(brief ? 1000 : 1000000, [&] { (void)launcher_model_can_launch(m); }));

  // The job poll while the host floods it with progress.
  host.console_name = "NINTENDO WII";
  host.players = 0;
  host.media_label = "Game";
  host.disc_prepare_progress = flooding_job;
  launcher_model_init(m, nullptr, &host, nullptr);
  launcher_model_start_prepare_disc(m, image.c_str());
  while (!g_flooding) std::this_thread::yield();
  report_hot("job poll under 100,000 progress reports a second",
             per_call_ns(brief ? 1000 : 200000, [&] { launcher_model_poll_prepare_disc(m); }));
  g_stop = true;
  while (m->job_busy) launcher_model_poll_prepare_disc(m);
  launcher_model_release(m);
  return 0;
}
