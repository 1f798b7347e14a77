// Cost of one session input pump in profile mode with four virtual gamepads on the four ports and no
// pending events: the event poll, the port poll (22 inputs a port) and the hand-off of port 0. There is
// no window, so the pointer and the play mode are not part of the figure.
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "allocations.hpp"
#include "renderer/orlith/input/session_input.hpp"
#include "report.hpp"

namespace {

constexpr double kTargetMicroseconds = 20.0;

// The event loop's part with nothing pending: drain the queue and end the list.
const OrlithPlatformEvent* poll_nothing() {
  static OrlithPlatformEvent events[1] = {};
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  events[0].type = kOrlithEventEnd;
  return events;
}

constexpr morvik::session_input::PumpPlatform kPlatform{
    poll_nothing,
    [] { return static_cast<SDL_Window*>(nullptr); },
    [] { return OrlithWindowSize{}; },
};

std::string guid_of(SDL_JoystickID id) {
  char guid[33] = {};
  SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof guid);
  return guid;
}

}  // namespace

int main(int argc, char** argv) {
  const int pumps = sablon::bench::brief_run(argc, argv) ? 2'000 : 200'000;
  if (!SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD)) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  auto& ports = morvik::session_input::controller_ports();
  for (int port = 0; port < 4; ++port) {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = static_cast<std::uint16_t>(0x1000 + port);  // distinct models, distinct keys
    desc.product_id = 0x0100;
    desc.name = "Bench pad";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    ports.ports[static_cast<std::size_t>(port)].device = guid_of(id);
  }
  ports.profileLoaded = true;

  const morvik::session_input::PumpContext context{true, false, 0, &kPlatform};
  MorvikNativeGxStatus status{};
  for (int i = 0; i < 100; ++i) morvik::session_input::pump(true, context, status);
  if (ports.connected != 0xF) {
    std::fprintf(stderr, "only ports %x found their pads\n", ports.connected);
    return 1;
  }

  const std::uint64_t allocations = sablon::bench::allocations_on_this_thread();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pumps; ++i) morvik::session_input::pump(true, context, status);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / pumps;
  const std::uint64_t allocated = sablon::bench::allocations_on_this_thread() - allocations;

  sablon::bench::report("session input pump, four pads, no events (per pump)", fmt::format("{:.2f} us", us),
                        fmt::format("< {:.0f} us", kTargetMicroseconds), kTargetMicroseconds / us);
  if (sablon::bench::allocations_counted()) {
    sablon::bench::report("session input pump allocations (per pump)",
                          fmt::format("{:.3f}", static_cast<double>(allocated) / pumps), "0",
                          allocated == 0 ? 1.0 : 0.0);
  }
  morvik::session_input::stop();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD);
  return allocated == 0 ? 0 : 1;
}
