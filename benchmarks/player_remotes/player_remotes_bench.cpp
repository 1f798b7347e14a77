// The field's mapping of four gamepad players onto remotes 1 to 4, with four SDL virtual pads open: the
// poll of the keyboard, mouse and pads and the mapping of each player's fifteen rows, against the 20 us a
// field may spend on it (the ratio is the target over the time), with the shares of the launcher's pad
// poll and of the mapping itself.
#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <vector>

#include "app/player_remotes.hpp"
#include "best_time.hpp"
#include "launch/wii_bindings.hpp"
#include "launcher/shell/input.hpp"
#include "report.hpp"
#include "support/virtual_gamepad_desc.hpp"

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) return 1;
  const std::vector<SDL_JoystickID> ids = testing::attach_standard_gamepads(app::kRemotePlayers, "Bench pad");
  app::HostInput host;
  // The first poll opens the pads.
  host.pad_count = launcher_input_poll(host.pads.data(), kLauncherMaxPads, false);
  if (host.pad_count != app::kRemotePlayers) return 1;
  // Every player on a pad of the same GUID, so that each is found by the slower of the two searches.
  LauncherSettings settings = launch::wii_default_settings();
  for (int player = 0; player < app::kRemotePlayers; ++player) {
    settings.controller_source[player] = kSourceGamepad;
    std::strcpy(settings.controller_guid[player], host.pads[0].guid);
  }
  app::PlayerRemotes remotes(settings);
  const int fields = brief ? 100 : 10000;
  const int rounds = brief ? 1 : 5;
  u32 sink = 0;
  const double field_ns = bench::best_ns(rounds,
                                         [&] {
                                           for (int i = 0; i < fields; ++i) {
                                             remotes.poll(host, nullptr);
                                             sink += remotes.map(host)[3].buttons;
                                           }
                                         }) /
                          fields;
  const double poll_ns = bench::best_ns(rounds,
                                        [&] {
                                          for (int i = 0; i < fields; ++i) {
                                            launcher_input_poll(host.pads.data(), kLauncherMaxPads, false);
                                          }
                                        }) /
                         fields;
  const double map_ns = bench::best_ns(rounds,
                                       [&] {
                                         for (int i = 0; i < fields; ++i) sink += remotes.map(host)[3].buttons;
                                       }) /
                        fields;
  if (sink == 0xFFFFFFFFu) fmt::print("\n");
  bench::report("four players onto remotes, a field", fmt::format("{:.2f} us", field_ns / 1e3), "< 20 us",
                20e3 / field_ns);
  bench::report("  of it the launcher's pad poll", fmt::format("{:.2f} us", poll_ns / 1e3), "", poll_ns / field_ns);
  bench::report("  of it the rows' mapping", fmt::format("{:.2f} us", map_ns / 1e3), "", map_ns / field_ns);
  launcher_input_shutdown();
  for (SDL_JoystickID id : ids) SDL_DetachVirtualJoystick(id);
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  return 0;
}
