// Speed of the keyboard-profile row's in-use test, which the controller page asks every frame: with a
// warm answer it is one pass over the player's keys, against 5 us of the 16.7 ms UI frame.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "launcher/binds/stores/keyboard_profiles.hpp"
#include "platform/clock.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

constexpr int kKeys = 24;
const char* const kIds[kKeys] = {"k0",  "k1",  "k2",  "k3",  "k4",  "k5",  "k6",  "k7",  "k8",  "k9",  "k10", "k11",
                                 "k12", "k13", "k14", "k15", "k16", "k17", "k18", "k19", "k20", "k21", "k22", "k23"};
s32 g_codes[kKeys * 2];

s32 get(const TkuiKbpAdapter*, const char*, int, int key, int slot) { return g_codes[key * 2 + slot]; }
s32 def(const TkuiKbpAdapter*, int, int key, int slot) { return slot == 0 ? 4 + key : 0; }
void apply(const TkuiKbpAdapter*, const char*, int, const s32* codes) { std::copy_n(codes, kKeys * 2, g_codes); }

}  // namespace

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  testing::TemporaryFolder folder("kbp-bench");
  const std::string dir = folder.file("profiles");
  TkuiKbpAdapter a{};
  a.system = "psx";
  a.player_count = 5;
  a.key_count = kKeys;
  a.slot_count = 2;
  a.key_ids = kIds;
  a.get = get;
  a.def = def;
  a.apply = apply;
  for (int i = 0; i < 40; ++i) {
    g_codes[0] = 30 + i;
    tkui_kbp_save_as(&a, dir.c_str(), fmt::format("profile {}", i).c_str(), "keybinds.ini", 0, 1);
  }
  g_codes[0] = 29;  // no profile matches: the slowest cold answer, then the warm ones
  char name[33];
  tkui_kbp_in_use(&a, dir.c_str(), "keybinds.ini", 0, name, sizeof name);

  const int calls = brief ? 1000 : 200000;
  double best = 1e300;
  for (int round = 0; round < (brief ? 1 : 5); ++round) {
    const u64 start = platform::monotonic_ns();
    for (int i = 0; i < calls; ++i) tkui_kbp_in_use(&a, dir.c_str(), "keybinds.ini", 0, name, sizeof name);
    best = std::min(best, static_cast<double>(platform::monotonic_ns() - start) / calls);
  }
  bench::report("keyboard profile in use, warm", fmt::format("{:.3f} us", best / 1e3), "< 5 us of a 16.7 ms frame",
                16.7e6 / best);
  return 0;
}
