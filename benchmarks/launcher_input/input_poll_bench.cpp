// One gamepad poll of the launcher with eight SDL virtual pads open, as each UI frame makes it, against
// the 50 us it may take; printed as a ratio to the 16.7 ms of a UI frame.
#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <vector>

#include "best_time.hpp"
#include "launcher/shell/input.hpp"
#include "report.hpp"
#include "support/virtual_gamepad_desc.hpp"

int main(int argc, char** argv) {
  using namespace sablon;
  const bool brief = bench::brief_run(argc, argv);
  if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) return 1;
  const std::vector<SDL_JoystickID> pads = testing::attach_standard_gamepads(8, "Bench pad");
  LauncherInputDevice list[16];
  if (launcher_input_poll(list, 16, false) != 8) return 1;  // the first poll opens them
  const int polls = brief ? 100 : 10000;
  const double ns = bench::best_ns(brief ? 1 : 5,
                                   [&] {
                                     for (int i = 0; i < polls; ++i) launcher_input_poll(list, 16, false);
                                   }) /
                    polls;
  bench::report("launcher gamepad poll, 8 pads",
                fmt::format("{:.2f} us ({:.3f}% of a UI frame)", ns / 1e3, 100 * ns / 16.7e6), "< 50 us", ns / 16.7e6);
  launcher_input_shutdown();
  for (SDL_JoystickID id : pads) SDL_DetachVirtualJoystick(id);
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  return 0;
}
