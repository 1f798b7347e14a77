// Random event streams through the capture routing in every capture state: stored codes stay in their
// ranges, nothing is written outside the rows, and Escape ends whatever capture runs.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <random>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher_host/launcher_host.hpp"

namespace {

// Only the union fields that suit the drawn type are filled; the rest stay zero, so wheel and text
// events go out with an empty payload. The draws deliberately run past what a real device sends.
SDL_Event random_event(std::mt19937& rng) {
  static constexpr SDL_EventType kTypes[] = {SDL_EVENT_KEY_DOWN,
                                             SDL_EVENT_KEY_UP,
                                             SDL_EVENT_MOUSE_BUTTON_DOWN,
                                             SDL_EVENT_MOUSE_BUTTON_UP,
                                             SDL_EVENT_GAMEPAD_BUTTON_DOWN,
                                             SDL_EVENT_GAMEPAD_BUTTON_UP,
                                             SDL_EVENT_GAMEPAD_AXIS_MOTION,
                                             SDL_EVENT_MOUSE_WHEEL,
                                             SDL_EVENT_TEXT_INPUT,
                                             SDL_EVENT_DROP_FILE};
  SDL_Event e{};
  e.type = kTypes[rng() % std::size(kTypes)];
  switch (e.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      // Up to 599, beyond SDL's scancode table, so raw scancodes also land on 513 to 517, the
      // codes that stand for mouse buttons in a stored key binding.
      e.key.scancode = static_cast<SDL_Scancode>(rng() % 600);
      // A random 32-bit keycode would almost never be Backspace, so one draw in eight forces it.
      e.key.key = rng() % 8 == 0 ? SDLK_BACKSPACE : static_cast<SDL_Keycode>(rng());
      e.key.repeat = rng() % 2 == 0;
      e.key.mod = static_cast<SDL_Keymod>(rng());
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      e.button.button = static_cast<Uint8>(rng());
      e.button.which = rng() % 4 == 0 ? SDL_TOUCH_MOUSEID : 0;
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      e.gbutton.button = static_cast<Uint8>(rng());
      e.gbutton.which = rng() % 16;
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      e.gaxis.axis = static_cast<Uint8>(rng());
      e.gaxis.value = static_cast<Sint16>(rng());
      e.gaxis.which = rng() % 16;
      break;
    // A string literal outlives this function, so the pointer in the returned copy stays valid.
    case SDL_EVENT_DROP_FILE: e.drop.data = "save.srm"; break;
    default: break;
  }
  return e;
}

// States 2 and 3 differ only in the last flag. The remainders fold the caller's row, 0 to 14, into
// the smaller assist and camera ranges.
void arm(LauncherModel* m, int state, int row) {
  switch (state) {
    case 0: launcher_model_begin_capture(m, row); break;
    case 1: launcher_model_begin_pad_capture(m, row); break;
    case 2: launcher_model_begin_assist_capture(m, row % 2, false); break;
    case 3: launcher_model_begin_assist_capture(m, row % 2, true); break;
    case 4: launcher_model_begin_hk_capture(m, row); break;
    default: launcher_model_begin_camera_capture(m, row % kLauncherCameraActions); break;
  }
}

TEST(CaptureRouting, RandomEventsStoreCodesInRangeAndEscapeEndsEveryCapture) {
  for (const char* console : {"wii", "psx", "n64", "gb", "ps2", "nes"}) {
    SCOPED_TRACE(console);
    sablon::testing::LauncherTestHost host(console);
    LauncherModel m{};
    launcher_model_init(&m, &host.settings, &host.config, nullptr);
    // Seeded afresh for each console, so a failure repeats with the same events.
    std::mt19937 rng(7);
    // The model is kept between rounds, so bindings pile up; each of the six states gets 100
    // rounds.
    for (int round = 0; round < 600; ++round) {
      const int state = round % 6;
      arm(&m, state, static_cast<int>(rng() % 15));
      for (int i = 0; i < 12; ++i) {
        const SDL_Event e = random_event(rng);
        capture_route_event(&m, &e);
        capture_route_poll(&m);
      }
      SDL_Event escape{};
      escape.type = SDL_EVENT_KEY_DOWN;
      escape.key.key = SDLK_ESCAPE;
      escape.key.scancode = SDL_SCANCODE_ESCAPE;
      // Armed again because the random events may already have ended the capture.
      arm(&m, state, 3);
      // The flags are read after the event is routed: Escape may go unclaimed only if no capture
      // is left running.
      EXPECT_TRUE(capture_route_event(&m, &escape) || !(m.capturing || m.hotkey_capturing || m.camera_capturing));
      ASSERT_FALSE(m.capturing || m.hotkey_capturing || m.camera_capturing) << "state " << state;
    }
    for (int p = 0; p < kLauncherMaxPlayers; ++p) {
      for (int row = 0; row < kLauncherBindingRows; ++row) {
        const s32 key = m.settings.binding_key[p][row];
        const s32 pad = m.settings.binding_pad[p][row];
        // 0 is unbound and 513 to 517 are mouse buttons.
        EXPECT_TRUE(key >= 0 && (key < SDL_SCANCODE_COUNT || (key >= 513 && key <= 517))) << key;
        // Axis codes are 100 + 2 * axis, plus 1 for the positive direction: 109 is axis 4 pushed
        // positive. With SDL's six axes 111 is the last, so 112 to 999 fail, and chords start at
        // 1000.
        EXPECT_TRUE(pad <= 0 || pad < 100 + 2 * SDL_GAMEPAD_AXIS_COUNT || pad >= 1000) << pad;
      }
    }
    launcher_model_release(&m);
  }
}

}  // namespace
