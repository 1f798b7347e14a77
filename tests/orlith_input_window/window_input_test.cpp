// Real key presses and mouse moves, sent to an X window by an outside tool, reach the session pump's pad
// and pointer. Needs a display (scripts/with-display) and xdotool (scripts/setup).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "renderer/orlith/input/session_input.hpp"

namespace morvik::session_input {
namespace {

constexpr const char* kTitle = "session-input-window-test";

// Shared by the whole suite and global, because the platform's functions take no argument through
// which it could be passed.
SDL_Window* g_window = nullptr;

// The event loop's input part: quit requests become the platform's quit entries.
const OrlithPlatformEvent* poll_window() {
  // Static, because the caller reads the list after the return. The pointer is taken once the end
  // entry is in, as adding entries may move the storage.
  static std::vector<OrlithPlatformEvent> events;
  events.clear();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) {
      events.emplace_back().type = kOrlithEventQuit;
    }
  }
  events.emplace_back().type = kOrlithEventEnd;
  return events.data();
}

OrlithWindowSize window_size() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  SDL_GetWindowSizeInPixels(g_window, &pw, &ph);
  return {static_cast<std::uint32_t>(w),  static_cast<std::uint32_t>(h),      640, 528, static_cast<std::uint32_t>(pw),
          static_cast<std::uint32_t>(ph), SDL_GetWindowDisplayScale(g_window)};
}

// The clock is not given here, which is enough because pump_now() forces each pump.
constexpr PumpPlatform kPlatform{poll_window, [] { return g_window; }, window_size};

class WindowInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs a display: run it under scripts/with-display";
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
    g_window = SDL_CreateWindow(kTitle, 1280, 720, 0);
    ASSERT_NE(g_window, nullptr) << SDL_GetError();
    // The X server handles window requests in its own time, so the sync waits until the position
    // has been applied.
    SDL_SetWindowPosition(g_window, 0, 0);
    SDL_SyncWindow(g_window);
  }
  static void TearDownTestSuite() {
    // Ends the session before its window goes away. SetUpTestSuite() may have failed early, so the
    // window can still be null.
    stop();
    if (g_window != nullptr) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the keys and the pointer are driven by xdotool, an X program that a Windows build does not run";
#endif
    context_ = {true, false, 0, &kPlatform};
    // The property falls back to 0 when SDL does not run on X11, and xdotool would then have no
    // window to address.
    const std::string id =
        std::to_string(SDL_GetNumberProperty(SDL_GetWindowProperties(g_window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    ASSERT_NE(id, "0");
    xdotool({"windowfocus", "--sync", id});
    xdotool({"mousemove", "--window", id, "640", "360"});
    // Both focuses are needed: keys go to the window with keyboard focus, and the pointer counts
    // from the window under it.
    settle([] { return SDL_GetKeyboardFocus() == g_window && SDL_GetMouseFocus() == g_window; });
    ASSERT_EQ(SDL_GetKeyboardFocus(), g_window) << "the window never got keyboard focus";
    window_id_ = id;
  }

  // Looks through the PATH entries in order. With /usr/local/bin:/usr/bin the first round tries
  // the part before the colon, the second takes the rest, and then nothing is left. A name that is
  // not found comes back unchanged, so the error appears when the tool is run.
  static std::string tool_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
      if (std::filesystem::exists(candidate)) return candidate.string();
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return std::string(name);
  }
  // A failed ASSERT leaves this function alone. The failure is recorded, but the calling test goes
  // on.
  static void run_tool(std::string_view name, const std::vector<std::string>& arguments) {
    const std::string program = tool_path(name);
    std::error_code error;
    const auto result = sablon::platform::run_process(program, arguments, {}, error);
    ASSERT_TRUE(result.has_value()) << name << " could not run (scripts/setup installs it): " << error.message();
    ASSERT_EQ(result->status, 0) << result->err;
  }
  static void xdotool(const std::vector<std::string>& arguments) { run_tool("xdotool", arguments); }
  // Pumps the window's events until `done` holds, however long the X server takes to deliver them.
  template <typename Done>
  static void settle(Done done) {
    while (!done()) {
      // Pumping updates SDL's key and mouse state but leaves the events queued, so a quit request
      // is still there for poll_window().
      SDL_PumpEvents();
      SDL_Delay(5);
    }
  }
  // Starts from an empty record on each call, so the result shows what this one pump wrote.
  MorvikNativeGxStatus pump_now() {
    MorvikNativeGxStatus status{};
    pump(true, context_, status);
    return status;
  }
  void move_mouse(int x, int y) {
    xdotool({"mousemove", "--window", window_id_, std::to_string(x), std::to_string(y)});
    // xdotool returns before SDL has seen the move, so a pump right after it could still read the
    // old position.
    settle([&] {
      float mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      return static_cast<int>(mx) == x && static_cast<int>(my) == y;
    });
  }

  PumpContext context_;
  std::string window_id_;
};

TEST_F(WindowInputTest, KeysDriveTheFallbackPad) {
  xdotool({"keydown", "Right", "x"});
  // X is pressed after Right, so once X has arrived, Right has too.
  settle([] { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_X]; });
  const MorvikNativeGxStatus held = pump_now();
  // The keys are released before the checks. The X server would otherwise keep them down for the
  // tests that follow.
  xdotool({"keyup", "Right", "x"});
  EXPECT_EQ(held.pad_stick_x, 228);
  EXPECT_EQ(held.pad_buttons, kMorvikNativeGxPadA);
  settle([] { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_X]; });
  const MorvikNativeGxStatus released = pump_now();
  EXPECT_EQ(released.pad_stick_x, 128);
  EXPECT_EQ(released.pad_buttons, 0u);

  context_.hidden = true;
  xdotool({"keydown", "x"});
  // SDL does see the key as held, so the empty pad below comes from the hidden flag and not from a
  // late event.
  settle([] { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_X]; });
  EXPECT_EQ(pump_now().pad_buttons, 0u);
  xdotool({"keyup", "x"});
}

// A 4:3 picture in the 1280 x 720 window is pillarboxed: 960 wide from x = 160.
TEST_F(WindowInputTest, ThePointerMeetsTheCornersOfThePillarboxedPicture) {
  // The aspect is packed into 64 bits, with the width in the upper half and the height in the
  // lower: 4 and 3.
  context_.presentedAspect = std::uint64_t{4} << 32 | 3;
  move_mouse(160, 0);
  MorvikNativeGxStatus s = pump_now();
  EXPECT_EQ(s.pointer_valid, 1u);
  EXPECT_EQ(s.pointer_x, 0);
  EXPECT_EQ(s.pointer_y, 0);

  // The last whole position inside the picture, as 160 + 960 = 1120 is already outside.
  move_mouse(1119, 719);
  s = pump_now();
  EXPECT_EQ(s.pointer_valid, 1u);
  EXPECT_EQ(s.pointer_x, 65467);  // lround(959 / 960 * 65535)
  EXPECT_EQ(s.pointer_y, 65444);  // lround(719 / 720 * 65535)

  move_mouse(100, 360);
  EXPECT_EQ(pump_now().pointer_valid, 0u) << "the left bar is not the picture";
  move_mouse(1200, 360);
  EXPECT_EQ(pump_now().pointer_valid, 0u) << "nor is the right one";

  move_mouse(640, 360);
  xdotool({"mousedown", "1"});
  // The button has to be down in SDL's state when the pump reads it. It is released again before
  // the checks.
  settle([] { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; });
  s = pump_now();
  xdotool({"mouseup", "1"});
  EXPECT_EQ(s.pointer_buttons, kMorvikNativeGxPointerLeft);
  EXPECT_EQ(s.pointer_x, 32768);
}

// The keyboard port in play: a lease from the host, a click that captures the mouse, look from real
// relative motion, Escape to pause, and menus once the lease runs out.
TEST_F(WindowInputTest, KeyboardAndMousePlay) {
  // The tick count keeps the name apart from that of another run.
  const std::filesystem::path profile =
      std::filesystem::temp_directory_path() / ("window-input-profile-" + std::to_string(SDL_GetTicksNS()) + ".txt");
  {
    // The inner scope closes the stream, so the file is complete before start() reads it.
    std::ofstream out(profile);
    out << "1\n";
    for (int port = 0; port < 4; ++port) {
      out << (port == 0 ? "\"keyboard\"" : "\"\"") << " \"\"";
      for (const auto* map :
           {&gamecube_input::default_ports()[0].keyboard, &gamecube_input::default_ports()[0].gamepad}) {
        for (const auto& m : *map) out << ' ' << static_cast<int>(m.kind) << ' ' << m.code;
      }
      out << '\n';
    }
  }
  std::string bindings = "100 0";
  // Each action gets its own default keys in text form. The mark added after the loop is absent
  // from the text in the session test.
  for (const auto& action : keyboard_mouse::actions) bindings += " " + keyboard_mouse::encode_bindings(action.defaults);
  bindings += " bindings-v4";
  sablon::platform::set_environment_variable("MORVIK_CONTROLLER_PROFILE", profile.string());
  sablon::platform::set_environment_variable("MORVIK_KEYBOARD_MOUSE", bindings);
  start(false);
  // start() has loaded both by now, so the variables can be unset for later tests and the file
  // deleted.
  sablon::platform::set_environment_variable("MORVIK_CONTROLLER_PROFILE", std::nullopt);
  sablon::platform::set_environment_variable("MORVIK_KEYBOARD_MOUSE", std::nullopt);
  std::filesystem::remove(profile);
  ASSERT_TRUE(keyboard_mouse_loaded());

  MorvikNativeGxKeyboardMouse km{};
  xdotool({"keydown", "w"});
  settle([] { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_W]; });
  EXPECT_EQ(pump_now().pad_stick_y, 228) << "without a lease the port navigates menus";
  // Flags of 0 renew the lease, and the next pump then treats W as play. The stick goes to the
  // full 255 instead of the 228 used for menus.
  ASSERT_EQ(morvik_native_gx_keyboard_mouse(0, 0, &km), 1u);
  EXPECT_EQ(pump_now().pad_stick_y, 255) << "with one it plays";
  xdotool({"keyup", "w"});

  move_mouse(640, 360);
  xdotool({"mousedown", "1"});
  settle([] { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; });
  // Renews the lease before the pump, since without one the port would be back to menus and the
  // click would not capture the mouse.
  morvik_native_gx_keyboard_mouse(0, 0, &km);
  EXPECT_EQ(pump_now().pad_buttons & kMorvikNativeGxPadA, 0u) << "the capturing click is not fire";
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(SDL_GetWindowRelativeMouseMode(g_window));

  xdotool({"mousemove_relative", "--", "40", "0"});
  // With a null buffer this counts the waiting motion events and leaves them queued for the pump.
  // A relative move has no target position that move_mouse() could wait for.
  settle([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_MOUSE_MOTION, SDL_EVENT_MOUSE_MOTION) > 0; });
  morvik_native_gx_keyboard_mouse(0, 0, &km);
  pump_now();
  // The pump has turned the motion into look by now, and this call reads and clears it.
  morvik_native_gx_keyboard_mouse(0, kMorvikNativeGxTakeLook, &km);
  EXPECT_LT(km.look_x, 0.0f) << "moving right turns the look right, which lowers look X";

  xdotool({"keydown", "Escape"});
  settle([] { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE]; });
  pump_now();
  xdotool({"keyup", "Escape"});
  EXPECT_TRUE(mouse_controls().play.paused);
  EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(g_window)) << "a pause releases the mouse";
  // Drops the loaded profile and bindings, so the next test gets the fallback pad again.
  stop();
}

// A small window manager on the display sends the window its close request when asked with Alt+F4; the
// request reaches the status record. The manager leaves again at the end, so later window tests on the
// same display see bare windows.
TEST_F(WindowInputTest, TheWindowManagersCloseRequestReachesTheStatus) {
  std::error_code error;
  // $0 is the path of openbox, passed as the first argument after the script. It runs in the
  // background, so the shell ends after the sleep, and a result says that the shell ran, not that
  // the manager is ready.
  const auto manager = sablon::platform::run_process(
      "/bin/sh", {"-c", "\"$0\" --sm-disable >/dev/null 2>&1 & sleep 0.5", tool_path("openbox")}, {}, error);
  ASSERT_TRUE(manager.has_value()) << "openbox could not start (scripts/setup installs it): " << error.message();
  // The destructor sends the manager away on every way out of the test, also when a later ASSERT
  // returns early.
  struct Leave {
    ~Leave() {
      std::error_code ignored;
      (void)sablon::platform::run_process(tool_path("openbox"), {"--exit"}, {}, ignored);
    }
  } leave;
  bool managed = false;
  while (!managed) {  // however long the manager takes to start here
    const auto check =
        sablon::platform::run_process(tool_path("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, {}, error);
    // The property on the root window names a window once a manager has taken over the display.
    managed = check.has_value() && check->out.find("window id") != std::string::npos;
    if (!managed) SDL_Delay(50);
  }
  // Activation is a request to the window manager, so it has to wait until one is running.
  xdotool({"windowactivate", "--sync", window_id_});
  EXPECT_EQ(pump_now().close_requested, 0);

  xdotool({"key", "--clearmodifiers", "alt+F4"});
  MorvikNativeGxStatus status{};
  while (status.close_requested == 0) {  // however long the request takes to arrive
    SDL_Delay(10);
    // Each round uses a new record, so the loop ends with the pump that carried the request.
    status = pump_now();
  }
  EXPECT_EQ(status.close_requested, 1);
}

}  // namespace
}  // namespace morvik::session_input
