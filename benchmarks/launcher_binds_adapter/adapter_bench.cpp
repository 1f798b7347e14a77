// Speed of what the controller page asks of the binding adapter every frame, against the 16.7 ms UI frame:
// the SNES gamepad matching, which reads config.ini for every player (8 players, a 64 KiB file; under
// 1 ms), rebuilding the labels of 8 players (under 1 ms), and the keyboard-profile row's in-use test
// through the PlayStation store with a warm answer (under 5 us).
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "best_time.hpp"
#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "report.hpp"
#include "support/temporary_folder.hpp"

namespace {

constexpr double kFrameNs = 16.7e6;

// The best time of one call over a few rounds of `calls` calls, in nanoseconds.
double best_ns(int calls, int rounds, const std::function<void()>& work) {
  // The helper times a whole round of `calls` runs, and the division brings its best round back to
  // one call, so the clock's own cost is spread over the round.
  return sablon::bench::best_ns(rounds,
                                [&] {
                                  for (int i = 0; i < calls; ++i) work();
                                }) /
         calls;
}

// Gives 32 hex digits that differ only in the four after the prefix: i = 3 gives 1003 there. The
// configuration text, the model and the pad list all take their GUIDs from here, so player p and
// pad p match.
std::string guid(int i) { return fmt::format("03000000{:04x}0000ffff000001000000", 0x1000 + i); }

// The host configuration keeps bare pointers into `config` and `binding`, so neither string may be
// changed, nor a Run copied or moved, once it is built. `host` is declared first and so outlives
// the model, which the destructor releases before any member goes.
struct Run {
  sablon::testing::LauncherTestHost host;
  LauncherModel model{};
  std::string config;
  std::string binding;
  Run(const char* id, const sablon::testing::TemporaryFolder& folder) : host(id) {
    config = folder.file(std::string(id) + "-config.ini");
    binding = folder.file(std::string(id) + "-keybinds.ini");
    host.config.settings_path = config.c_str();
    host.config.keybinds_path = binding.c_str();
  }
  ~Run() { launcher_model_release(&model); }
  // The bindings load last, on a model that already holds its player count and each player's
  // gamepad GUID. The GUID field needs 33 bytes for the digits and the terminator.
  void load(int players) {
    launcher_model_init(&model, &host.settings, &host.config, nullptr);
    model.player_count = players;
    for (int p = 0; p < players; ++p) {
      model.settings.controller_source[p] = kSourceGamepad;
      std::strcpy(model.settings.controller_guid[p], guid(p).c_str());
    }
    launcher_binds_load(&model, config.c_str(), binding.c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  testing::TemporaryFolder folder("binds-bench");
  const int calls = brief ? 20 : 2000;
  const int rounds = brief ? 1 : 5;

  Run snes("snes", folder);
  {
    std::string text = "[GamepadMap]\n";
    // The first player's key has no number and the others count from 2, so p = 7 writes
    // ControlsP8.
    for (int p = 0; p < 8; ++p)
      text += fmt::format("{} = A, B, X, Y\n", p == 0 ? "Controls" : fmt::format("ControlsP{}", p + 1));
    for (int p = 0; p < 8; ++p)
      text += fmt::format("[Controller.{}]\nControls = A, B\nDeadzone = 12\nName = Pad {}\n", guid(p), p);
    // Filler sections follow the ones that matter until the text reaches 65,536 bytes; the last
    // one may run slightly past.
    for (int i = 0; text.size() < 64 * 1024; ++i)
      text += fmt::format("[Section{}]\nkey = a value that fills the file {}\n", i, i);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the load below.
    std::ofstream(snes.config, std::ios::binary) << text;
  }
  snes.load(8);
  LauncherInputDevice pads[8]{};
  for (int p = 0; p < 8; ++p) {
    pads[p].instance_id = static_cast<u32>(10 + p);
    std::snprintf(pads[p].name, sizeof pads[p].name, "Pad %d", p);
    std::snprintf(pads[p].guid, sizeof pads[p].guid, "%s", guid(p).c_str());
  }
  const double matching = best_ns(calls, rounds, [&] { launcher_binds_hydrate_snes_pad_names(&snes.model, pads, 8); });
  // The last argument is frame time over measured time: a call of exactly 1 ms gives 16.7, and
  // larger is faster.
  bench::report("SNES gamepad matching, 8 players, 64 KiB config.ini", fmt::format("{:.1f} us", matching / 1e3),
                "< 1 ms of a 16.7 ms frame", kFrameNs / matching);
  const double snes_labels = best_ns(calls, rounds, [&] { launcher_binds_refresh(&snes.model); });
  bench::report("labels of 8 SNES players", fmt::format("{:.1f} us", snes_labels / 1e3), "< 1 ms of a 16.7 ms frame",
                kFrameNs / snes_labels);

  Run psx("psx", folder);
  psx.load(8);
  const double psx_labels = best_ns(calls, rounds, [&] { launcher_binds_refresh(&psx.model); });
  bench::report("labels of 8 PlayStation players", fmt::format("{:.1f} us", psx_labels / 1e3),
                "< 1 ms of a 16.7 ms frame", kFrameNs / psx_labels);

  const std::string profiles = folder.file("profiles");
  // Set before the first profile call, so that the saves below land in the temporary folder.
  setenv("OSTRAND_KEYBOARD_PROFILES_DIR", profiles.c_str(), 1);
  for (int i = 0; i < 40; ++i)
    launcher_binds_kb_profile_save_as(&psx.model, 1, fmt::format("profile {}", i).c_str(), true);
  launcher_binds_set_button(&psx.model, 1, 0, 30);  // no profile matches: the slowest answer
  char name[33];
  // One untimed call takes the cold answer, leaving only warm ones to the measurement.
  launcher_binds_kb_profile_in_use(&psx.model, 1, name, sizeof name);
  const double in_use =
      best_ns(calls * 50, rounds, [&] { launcher_binds_kb_profile_in_use(&psx.model, 1, name, sizeof name); });
  bench::report("keyboard profile in use, PlayStation store, warm", fmt::format("{:.3f} us", in_use / 1e3),
                "< 5 us of a 16.7 ms frame", kFrameNs / in_use);
  return 0;
}
