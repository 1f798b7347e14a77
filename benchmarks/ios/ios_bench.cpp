// Speed of the IOS executor: the idle service step, which the DI/IOS/IPC domain runs some 47,000 times a
// guest second, against its 200 ns budget (and its allocations, which must be none); and a 16 MiB SD image
// read into guest memory against a plain positioned read plus copy of the same bytes in the same run.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "allocations.hpp"
#include "base/big_endian.hpp"
#include "ios/ios_native.hpp"
#include "ios/ipc.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "report.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/memory.hpp"
#include "support/nand_profile.hpp"

namespace {}  // namespace

namespace {

using namespace sablon;

template <typename Work>
double best_ns(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const u64 start = platform::monotonic_ns();
    work();
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start));
  }
  return best;
}

constexpr u32 kImageSize = 16u << 20;
constexpr u32 kGuestData = 0x90000000;
constexpr u32 kRecord = 0x80100000;
constexpr u32 kCommand = 0x80100100;

// Sends one SD command through the router without the IPC timing, as its service step would.
bool sd_read_all(WiiIosNativeState& ios, WiiIpcState& ipc, CPUState& cpu, u32 fd) {
  u32 available = 0;
  auto put32 = [&](u32 address, u32 value) { store_be32(gcn_mem_resolve(&cpu, address, &available), value); };
  const u32 words[9] = {18, 0, 0, 0, kImageSize / 512, 512, kGuestData, 0, 0};
  for (u32 i = 0; i < 9; ++i) put32(kCommand + 4 * i, words[i]);
  const u32 record[8] = {6, 0, fd, 7, kCommand, 36, 0, 0};
  for (u32 i = 0; i < 8; ++i) put32(kRecord + 4 * i, record[i]);
  if (!wii_ios_native_request(&ios, kRecord, cpu.cycles)) return false;
  for (int i = 0; i < 64; ++i) {
    cpu.cycles += 6000;
    if (!wii_ios_native_tick(&ios, &ipc, &cpu)) return false;
    if (ipc.y_bits & kIpcBit2) wii_ipc_write(&ipc, kIpcPpcControl, 0x02, cpu.cycles);
    if (ipc.y_bits & kIpcBit1) {
      wii_ipc_write(&ipc, kIpcPpcControl, 0x04, cpu.cycles);
      return load_be32(gcn_mem_resolve(&cpu, kRecord + 4, &available)) == 0;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = bench::brief_run(argc, argv);
  CPUState cpu{};
  if (!cpu_init(&cpu, 24u << 20, 64u << 20)) return 1;
  WiiIpcState ipc;
  wii_ipc_init(&ipc);
  WiiIosNativeState ios;
  wii_ios_native_init(&ios);

  // A 16 MiB card read as one multi-block command.
  testing::TemporaryFolder folder("ios-bench");
  const auto image = folder.path() / "card.img";
  {
    const std::vector<u8> bytes = testing::pattern(kImageSize, 11);
    std::error_code error;
    auto file = platform::File::open(image, {.mode = platform::OpenMode::CreateOrTruncate}, error);
    if (!file || file->write_at(0, bytes, error) != bytes.size()) return 1;
  }
  const std::string path = image.string();
  sablon::ios::WiiPeripheralsConfig config{1, nullptr, 0, 0, nullptr, 0, path.c_str(), 0};
  char message[256];
  if (!wii_ios_native_configure_peripherals(&ios, &config, message, sizeof message)) {
    fmt::print(stderr, "{}\n", message);
    return 1;
  }
  ios.device_kinds[0] = 13;  // the slot, opened

  // Idle: nothing queued, the IPC block ready, an SD card attached (so the host record and its
  // peripherals exist, as in a running game).
  const int steps = brief ? 20'000 : 2'000'000;
  for (int i = 0; i < 1000; ++i) wii_ios_native_tick(&ios, &ipc, &cpu);  // warm
  const u64 allocations_before = sablon::bench::allocations_total();
  const double idle_ns = best_ns(brief ? 3 : 10,
                                 [&] {
                                   for (int i = 0; i < steps; ++i) {
                                     cpu.cycles += 15360;
                                     wii_ios_native_tick(&ios, &ipc, &cpu);
                                   }
                                 }) /
                         steps;
  const u64 allocations = sablon::bench::allocations_total() - allocations_before;
  bench::report("idle IOS service step", fmt::format("{:.1f} ns, {} allocations", idle_ns, allocations), "< 200 ns",
                200.0 / idle_ns);

  const int rounds = brief ? 2 : 8;
  bool ok = true;
  const double card_ns = best_ns(rounds, [&] { ok = ok && sd_read_all(ios, ipc, cpu, 0); });
  // The reference: the same bytes with one positioned read and one copy into guest memory.
  std::error_code error;
  auto file = platform::File::open(image, {.mode = platform::OpenMode::Read}, error);
  std::vector<u8> staging(kImageSize);
  u32 available = 0;
  u8* guest = gcn_mem_resolve(&cpu, kGuestData, &available);
  const double reference_ns = best_ns(rounds, [&] {
    file->read_at(0, staging, error);
    std::memcpy(guest, staging.data(), staging.size());
  });
  if (!ok) return 1;
  bench::report("16 MiB SD image read into guest memory",
                fmt::format("{:.2f} ms ({:.2f} ms pread + memcpy)", card_ns / 1e6, reference_ns / 1e6),
                "< 3x pread + memcpy", 3.0 * reference_ns / card_ns);
  wii_ios_native_destroy(&ios);
  cpu_free(&cpu);
  return 0;
}
