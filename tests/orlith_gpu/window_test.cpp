/*
 * Drives the window through its settings and through synthetic SDL events, and checks the entry
 * list each orlith_update returns. A poll hands back an array closed by kOrlithEventEnd, which the
 * tests walk by pointer. Window state, input hooks, SDL hints and the log callback outlive a
 * single call, so tests first drain start-up events where these would disturb a count, and put
 * back the hooks, hint or callback they replaced.
 */
#include "renderer/orlith/window/window.hpp"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/event_loop.hpp"

namespace orlith_test {
namespace {

namespace window = orlith::window;

// Polls once and counts the resize entries up to the end entry. The poll consumes what was queued,
// so a second call reports only resizes asked for since the first.
int count_resizes() {
  int resizes = 0;
  const OrlithPlatformEvent* events = orlith_update();
  for (; events->type != kOrlithEventEnd; ++events) resizes += events->type == kOrlithEventWindowResized ? 1 : 0;
  return resizes;
}

TEST_F(PlatformTest, FrameBufferSettingsAskForOneResizeEachTimeTheyChange) {
  count_resizes();  // drain what start-up queued
  window::set_frame_buffer_scale(-2);
  EXPECT_EQ(window::frame_buffer_scale(), 0.0f);
  EXPECT_EQ(count_resizes(), 0) << "-2 becomes 0, the value it already had";
  // The second call repeats the value already set and asks for nothing, which leaves one resize
  // for the pair. The aspect override below makes no such comparison, so its pair gives two.
  window::set_frame_buffer_scale(2);
  window::set_frame_buffer_scale(2);
  EXPECT_EQ(count_resizes(), 1);
  window::set_frame_buffer_aspect_override(0.5f);
  window::set_frame_buffer_aspect_override(0.5f);
  EXPECT_EQ(count_resizes(), 2);  // the override asks every time
  // A negative override is stored as 0, like a negative scale, but it still asks for its resize.
  window::set_frame_buffer_aspect_override(-1);
  EXPECT_EQ(window::frame_buffer_aspect_override(), 0.0f);
  EXPECT_EQ(count_resizes(), 1);
}

TEST_F(PlatformTest, EveryPollEndsWithTheEndEntryAndPassesSdlEventsThrough) {
  SDL_Event event{};
  // An application-defined event type, which has no entry kind of its own here and so can only
  // show up as a pass-through entry.
  event.type = SDL_EVENT_USER + 100;
  ASSERT_TRUE(SDL_PushEvent(&event));
  const OrlithPlatformEvent* events = orlith_update();
  bool passed = false;
  for (; events->type != kOrlithEventEnd; ++events) {
    passed |= events->type == kOrlithEventSdl && events->payload.sdl.type == SDL_EVENT_USER + 100;
  }
  EXPECT_TRUE(passed);
  // The poll above took everything, so this list starts with its end entry; even an empty poll
  // gives an entry that may be read.
  EXPECT_EQ(orlith_update()->type, kOrlithEventEnd);
}

// Log of hook calls, kept at namespace scope so that the hook lambdas can reach it without a
// capture. Two tests share it, and each clears it before pushing events.
std::vector<std::string> g_inputCalls;

// Each SDL event reaches the input hooks or becomes its entry of the list, followed by its own pass-through entry.
TEST_F(PlatformTest, EventsBecomeTheirEntriesAndReachTheInputHooks) {
  orlith_update();  // drain what start-up queued
  const window::InputHooks saved = window::input_hooks();
  window::InputHooks hooks;
  hooks.set_mouse_scroll = [](float x, float y) { g_inputCalls.push_back(fmt::format("scroll {} {}", x, y)); };
  hooks.latch_key = [](std::uint32_t code, bool down) { g_inputCalls.push_back(fmt::format("key {} {}", code, down)); };
  window::install_input_hooks(hooks);
  // Cleared after the draining poll, so the log covers exactly one poll and its single wheel
  // reset.
  g_inputCalls.clear();
  SDL_Event moved{};
  moved.type = SDL_EVENT_WINDOW_MOVED;
  moved.window.windowID = SDL_GetWindowID(info_.window);
  moved.window.data1 = 12;
  moved.window.data2 = 34;
  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.x = 1.5f;
  wheel.wheel.y = -2;
  SDL_Event key{};
  key.type = SDL_EVENT_KEY_DOWN;
  key.key.scancode = SDL_SCANCODE_A;
  key.key.down = true;
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  for (SDL_Event* event : {&moved, &wheel, &key, &quit}) ASSERT_TRUE(SDL_PushEvent(event));
  std::vector<std::uint32_t> types;
  const auto pushed = [](std::uint32_t type) {
    return type == SDL_EVENT_WINDOW_MOVED || type == SDL_EVENT_MOUSE_WHEEL || type == SDL_EVENT_KEY_DOWN ||
           type == SDL_EVENT_QUIT;
  };
  for (const OrlithPlatformEvent* entry = orlith_update(); entry->type != kOrlithEventEnd; ++entry) {
    // The window system may add events of its own; only the pushed ones are looked at.
    if (entry->type != kOrlithEventSdl || pushed(entry->payload.sdl.type)) types.push_back(entry->type);
    if (entry->type == kOrlithEventWindowMoved) {
      EXPECT_EQ(entry->payload.position[0], 12);
      EXPECT_EQ(entry->payload.position[1], 34);
    }
  }
  window::install_input_hooks(saved);
  // The move and the quit each give two entries, their own and then the pass-through. The wheel
  // and the key give only the pass-through, because their effect goes to the hooks: 2 + 1 + 1 + 2
  // makes six.
  const std::vector<std::uint32_t> expected{kOrlithEventWindowMoved, kOrlithEventSdl,  kOrlithEventSdl,
                                            kOrlithEventSdl,         kOrlithEventQuit, kOrlithEventSdl};
  EXPECT_EQ(types, expected);
  // The wheel is reset at the start of every poll.
  EXPECT_EQ(g_inputCalls, (std::vector<std::string>{"scroll 0 0", "scroll 1.5 -2",
                                                    fmt::format("key {} true", static_cast<int>(SDL_SCANCODE_A))}));
}

// F11 and Alt+Enter switch the window into fullscreen and out again, and never reach the game's keys;
// Alt+F11 and Enter alone are the game's.
TEST_F(PlatformTest, F11AndAltEnterEnterAndLeaveFullscreenWithoutReachingTheGame) {
  orlith_update();  // drain what start-up queued
  const window::InputHooks saved = window::input_hooks();
  window::InputHooks hooks;
  // Only key calls are recorded in this test, so the wheel reset of each poll leaves no trace and
  // an empty log means that no key got through.
  hooks.latch_key = [](std::uint32_t code, bool down) { g_inputCalls.push_back(fmt::format("key {} {}", code, down)); };
  window::install_input_hooks(hooks);
  g_inputCalls.clear();
  // Sends one key press and lets the window settle. The first poll handles the key, SDL_SyncWindow
  // waits for a pending fullscreen change to take effect, and the second poll takes in the events
  // this change caused. Without the wait, get_fullscreen could be asked while the change is still
  // under way.
  const auto press = [&](SDL_Keycode code, SDL_Scancode scancode, SDL_Keymod mod) {
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.windowID = SDL_GetWindowID(info_.window);
    key.key.key = code;
    key.key.scancode = scancode;
    key.key.mod = mod;
    key.key.down = true;
    ASSERT_TRUE(SDL_PushEvent(&key));
    orlith_update();
    SDL_SyncWindow(info_.window);
    orlith_update();
  };
  ASSERT_FALSE(window::get_fullscreen());
  press(SDLK_F11, SDL_SCANCODE_F11, SDL_KMOD_NONE);
  EXPECT_TRUE(window::get_fullscreen());
  press(SDLK_F11, SDL_SCANCODE_F11, SDL_KMOD_NONE);
  EXPECT_FALSE(window::get_fullscreen());
  // Left Alt with the main Enter goes in, and right Alt with the keypad Enter comes out, so both
  // Alt keys and both Enter keys are covered.
  press(SDLK_RETURN, SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
  EXPECT_TRUE(window::get_fullscreen());
  press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, SDL_KMOD_RALT);
  EXPECT_FALSE(window::get_fullscreen());
  // The message is evaluated only when the expectation fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(g_inputCalls.empty()) << g_inputCalls.front();
  // From here on the presses must do the opposite: reach latch_key and leave the window as it is.
  press(SDLK_F11, SDL_SCANCODE_F11, SDL_KMOD_LALT);
  press(SDLK_RETURN, SDL_SCANCODE_RETURN, SDL_KMOD_NONE);
  EXPECT_FALSE(window::get_fullscreen());
  window::install_input_hooks(saved);
  EXPECT_EQ(g_inputCalls,
            (std::vector<std::string>{fmt::format("key {} true", static_cast<int>(SDL_SCANCODE_F11)),
                                      fmt::format("key {} true", static_cast<int>(SDL_SCANCODE_RETURN))}));
}

std::vector<std::string> g_warnings;

// The window stays hidden, and not paused, until its first frame ends, which shows it with its picture.
TEST_F(PlatformTest, TheWindowIsShownWithItsFirstPicture) {
  // A precondition: with this hint set, a hidden window is wanted and the checks below would not
  // apply.
  ASSERT_FALSE(SDL_GetHintBoolean("MORVIK_RENDER_HIDDEN", false));
  EXPECT_NE(SDL_GetWindowFlags(info_.window) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_FALSE(window::is_paused());
  present_frame();
  EXPECT_EQ(SDL_GetWindowFlags(info_.window) & SDL_WINDOW_HIDDEN, 0u);
}

// A paused window waits for an event at each poll; a wait that ends without one is no failure.
TEST_F(PlatformTest, APausedPollThatWaitsInVainReportsNothing) {
  present_frame();  // shown once, as a window is before anything can hide it
  const OrlithLogCallback saved = orlith::g_config.logCallback;
  g_warnings.clear();
  // The text comes with a length, which is used to build the string instead of relying on a
  // terminator.
  orlith::g_config.logCallback = [](OrlithLogLevel level, const char*, const char* text, std::uint32_t length) {
    if (level >= kOrlithLogWarning) g_warnings.emplace_back(text, length);
  };
  // A hidden window, unless the hidden hint asks for one, is paused.
  const char* hint = SDL_GetHint("MORVIK_RENDER_HIDDEN");
  const bool had_hint = hint != nullptr;
  // Copied before the hint is changed, since the pointer from SDL_GetHint stays valid only until
  // then.
  const std::string saved_hint = had_hint ? hint : "";
  SDL_SetHint("MORVIK_RENDER_HIDDEN", "0");
  ASSERT_TRUE(SDL_HideWindow(info_.window));
  ASSERT_TRUE(window::is_paused());
  for (int poll = 0; poll < 3; ++poll) {
    const OrlithPlatformEvent* entry = orlith_update();
    while (entry->type != kOrlithEventEnd) ++entry;
  }
  ASSERT_TRUE(SDL_ShowWindow(info_.window));
  // A hint that was unset is reset, not set to an empty string, so later tests find it as it was.
  if (had_hint) {
    SDL_SetHint("MORVIK_RENDER_HIDDEN", saved_hint.c_str());
  } else {
    SDL_ResetHint("MORVIK_RENDER_HIDDEN");
  }
  // Takes in the events from showing the window while the recording callback is still installed.
  orlith_update();
  orlith::g_config.logCallback = saved;
  // Other warnings are let through; only a line naming SDL_WaitEvent means that an idle wait was
  // reported as a failure.
  for (const std::string& line : g_warnings) EXPECT_EQ(line.find("SDL_WaitEvent"), std::string::npos) << line;
}

TEST_F(PlatformTest, StartUpResolvesTheConfigurationAndTheWindowSize) {
  EXPECT_EQ(info_.backend, kOrlithBackendVulkan);
  EXPECT_EQ(orlith_get_backend(), kOrlithBackendVulkan);
  EXPECT_EQ(info_.windowSize.frameBufferWidth, 640u);
  EXPECT_EQ(info_.windowSize.frameBufferHeight, 528u);
  EXPECT_EQ(info_.windowSize.width, 800u);
  std::size_t count = 0;
  const OrlithBackend* order = orlith_get_available_backends(&count);
  EXPECT_EQ(count, 4u);
  // The count pointer is optional, and both calls return the same array.
  EXPECT_EQ(orlith_get_available_backends(nullptr), order);
  EXPECT_EQ(orlith::fps_overlay_position("bottom-right"), 4);
  // Capitals in the name make no difference here.
  EXPECT_EQ(orlith::fps_overlay_position("Top-Left"), 0);
  EXPECT_TRUE(window::is_presentable());
  EXPECT_FALSE(window::is_occluded());
}

TEST_F(PlatformTest, OverscanAdjustmentSizesTheRenderModeToTheWindowInPixels) {
  int width = 0, height = 0;
  // Asks for pixels and not window coordinates, because the two differ on a high-density display.
  ASSERT_TRUE(SDL_GetWindowSizeInPixels(info_.window, &width, &height));
  // Starts zeroed, so the non-zero fields compared with the source mode must have been written by
  // the call.
  GXRenderModeObj mode{};
  GXAdjustForOverscan(&GXNtsc480IntDf, &mode);
  EXPECT_EQ(mode.frameWidth, width);
  EXPECT_EQ(mode.efbLines, height);
  // Both line counts follow the window's height, while the TV mode, display width and vertical
  // filter are carried over from the source mode.
  EXPECT_EQ(mode.xfbLines, height);
  EXPECT_EQ(mode.tvMode, GXNtsc480IntDf.tvMode);
  EXPECT_EQ(mode.displayWidth, GXNtsc480IntDf.displayWidth);
  EXPECT_EQ(std::memcmp(mode.verticalFilter, GXNtsc480IntDf.verticalFilter, sizeof mode.verticalFilter), 0);
}

}  // namespace
}  // namespace orlith_test
