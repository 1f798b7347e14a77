// The capture routing's stored results for the cases where a plain reading goes wrong: Alternate keys of
// one- and two-column consoles leave the Primary alone (Backspace too), releases reach the page while
// presses are swallowed, and Escape ends the page's Auto Map walk with the capture.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher_host/hosted_model.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::HostedModel;
using sablon::testing::TemporaryFolder;

SDL_Event key(SDL_EventType type, SDL_Scancode scancode, SDL_Keycode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.scancode = scancode;
  e.key.key = code;
  e.key.repeat = repeat;
  e.key.down = type == SDL_EVENT_KEY_DOWN;
  return e;
}

TEST(CaptureRouting, AlternateKeysAndTheirBackspaceLeaveThePrimaryAlone) {
  for (const char* console : {"gb", "gbc", "ps2", "psx"}) {
    SCOPED_TRACE(console);
    TemporaryFolder folder("capture-routing");
    HostedModel hosted(console);
    LauncherModel& m = *hosted.model;
    launcher_binds_load(&m, folder.file("config.ini").c_str(), folder.file("keybinds.ini").c_str());
    m.config_player = 0;
    m.settings.controller_source[0] = kSourceKeyboard;
    constexpr int kRow = 2;
    launcher_binds_refresh(&m);
    const std::string primary = m.key_labels[0][kRow];
    ASSERT_NE(primary, "(unbound)");

    launcher_model_begin_capture_slot(&m, kRow, 1);
    const SDL_Event k = key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_K, SDLK_K);
    EXPECT_TRUE(capture_route_event(&m, &k));
    EXPECT_FALSE(m.capturing);
    launcher_binds_refresh(&m);
    EXPECT_STREQ(m.alt_key_labels[0][kRow], "K");
    EXPECT_EQ(m.key_labels[0][kRow], primary);

    launcher_model_begin_capture_slot(&m, kRow, 1);
    const SDL_Event backspace = key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_TRUE(capture_route_event(&m, &backspace));
    launcher_binds_refresh(&m);
    EXPECT_STREQ(m.alt_key_labels[0][kRow], "(unbound)");
    EXPECT_EQ(m.key_labels[0][kRow], primary);
  }
}

TEST(CaptureRouting, ReleasesReachThePageWhilePressesAreSwallowed) {
  HostedModel hosted("wii");
  LauncherModel& m = *hosted.model;
  launcher_model_begin_capture(&m, 0);
  // The Enter that armed the capture is let go: the page must see it, or its next press is lost.
  const SDL_Event enter_up = key(SDL_EVENT_KEY_UP, SDL_SCANCODE_RETURN, SDLK_RETURN);
  EXPECT_FALSE(capture_route_event(&m, &enter_up));
  SDL_Event click_up{};
  click_up.type = SDL_EVENT_MOUSE_BUTTON_UP;
  click_up.button.button = 1;
  EXPECT_FALSE(capture_route_event(&m, &click_up));
  EXPECT_TRUE(m.capturing);
  const SDL_Event shift = key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  EXPECT_TRUE(capture_route_event(&m, &shift));
  EXPECT_EQ(m.settings.binding_key[0][0], SDL_SCANCODE_LSHIFT);
}

TEST(CaptureRouting, EscapeEndsThePagesAutoMapWalkWithTheCapture) {
  HostedModel hosted("wii");
  LauncherModel& m = *hosted.model;
  s_automap_i = 3;
  s_automap_player = 0;
  launcher_model_begin_capture(&m, 2);
  const SDL_Event escape = key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  EXPECT_TRUE(capture_route_event(&m, &escape));
  EXPECT_FALSE(m.capturing);
  EXPECT_EQ(s_automap_i, -1);
  EXPECT_EQ(s_automap_player, -1);
}

}  // namespace
