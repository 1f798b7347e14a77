/*
 * Drives the session pump and its exported functions with virtual gamepads, a fake platform and a
 * clock that the tests advance, so no window is needed. The fixture unsets the environment
 * variables that feed start(), and a test that needs one sets it before it calls start(). Pumps
 * then write into one status record that keeps its contents between calls, while the exports hand
 * out the ports and the keyboard port's play state. The loaded profile, bindings and settings
 * outlive a fixture object, so stop() has to run before the next test.
 */
#include "renderer/orlith/input/session_input.hpp"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "orlith_input/virtual_pads.hpp"
#include "platform/environment.hpp"
#include "support/scoped_environment.hpp"

namespace morvik::session_input {
namespace {

namespace fs = std::filesystem;
using sablon::platform::set_environment_variable;

// A platform without a window whose event poll counts its calls and reports a quit when asked, on a clock
// that only the test moves.
struct FakePlatform {
  // Static, because the platform table below holds plain functions with no object to reach.
  // SetUp() resets updates and quit but not now, so the clock runs on from one test to the next.
  static inline int updates = 0;
  static inline bool quit = false;
  static inline std::uint64_t now = 1'000'000'000;
  static const OrlithPlatformEvent* update() {
    ++updates;
    SDL_Event event;
    // Emptying the queue also makes SDL take in changes to the virtual pads; the events themselves
    // are dropped.
    while (SDL_PollEvent(&event)) {
    }
    static OrlithPlatformEvent events[2];
    // The array is static because the caller gets a pointer into it. The next call overwrites it.
    events[0] = {};
    events[1] = {};
    events[0].type = quit ? kOrlithEventQuit : kOrlithEventEnd;
    return events;
  }
  static constexpr PumpPlatform platform{
      update,
      [] { return static_cast<SDL_Window*>(nullptr); },
      [] { return OrlithWindowSize{}; },
      [] { return now; },
  };
};

class SessionInputTest : public orlith::input::VirtualPadTest {
 protected:
  // The base comes first, since it brings up the registry that the pump and start() work on.
  void SetUp() override {
    VirtualPadTest::SetUp();
    FakePlatform::updates = 0;
    FakePlatform::quit = false;
    context_.initialized = true;
    context_.platform = &FakePlatform::platform;
    // nullopt unsets the variable, so a value from the shell that runs the tests cannot reach
    // start().
    for (const char* name : kVariables) set_environment_variable(name, std::nullopt);
  }
  void TearDown() override {
    // Ends the session while the registry is still up. Some tests have already called stop()
    // themselves, so it must bear a second call.
    stop();
    for (const char* name : kVariables) set_environment_variable(name, std::nullopt);
    VirtualPadTest::TearDown();
  }
  // Returns a copy, while status_ itself goes into the next pump with what the last one left
  // there.
  MorvikNativeGxStatus pump_once(bool force = true) {
    pump(force, context_, status_);
    return status_;
  }
  // Writes a line with 1, then one line per port: two quoted strings, then kind and code pairs for
  // the keyboard and the gamepad. Each port gets the default mappings of port 0. The stream closes
  // on return, so the file is complete when the caller passes its path on.
  fs::path write_profile(const std::string& port0_device, const std::string& port2_device) {
    const fs::path file = config() / "profile.txt";
    fs::create_directories(config());
    std::ofstream out(file);
    out << "1\n";
    const auto& defaults = gamecube_input::default_ports()[0];
    for (int port = 0; port < 4; ++port) {
      // Ports 1 and 3 get an empty device. std::quoted still writes it as a pair of quotes, so the
      // number of fields on the line stays the same.
      out << std::quoted(port == 0 ? port0_device : port == 2 ? port2_device : std::string{}) << " \"\" ";
      for (const auto& m : defaults.keyboard) out << static_cast<int>(m.kind) << ' ' << m.code << ' ';
      for (const auto& m : defaults.gamepad) out << static_cast<int>(m.kind) << ' ' << m.code << ' ';
      out << '\n';
    }
    return file;
  }
  // The GUID as 32 hex digits plus the terminator, which is the form in which a profile names a
  // gamepad.
  static std::string key_of(SDL_JoystickID id) {
    char guid[33] = {};
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof guid);
    return guid;
  }

  static constexpr const char* kVariables[] = {"MORVIK_CONTROLLER_PROFILE", "MORVIK_KEYBOARD_MOUSE",
                                               "MORVIK_MOUSE_SENSITIVITY_FILE"};
  PumpContext context_;
  MorvikNativeGxStatus status_{};
};

TEST_F(SessionInputTest, UnforcedPumpsRunAtMostEveryFourMilliseconds) {
  // An uninitialized context stops even a forced pump before it polls the platform.
  context_.initialized = false;
  pump_once();
  EXPECT_EQ(FakePlatform::updates, 0);
  context_.initialized = true;
  pump_once();
  pump_once(false);
  EXPECT_EQ(FakePlatform::updates, 1);
  // One nanosecond short of the interval the pump is still skipped. The next nanosecond makes the
  // gap exactly the interval, and it runs, so the bound is inclusive.
  FakePlatform::now += kUnforcedPumpIntervalNs - 1;
  pump_once(false);
  EXPECT_EQ(FakePlatform::updates, 1);
  FakePlatform::now += 1;
  pump_once(false);
  EXPECT_EQ(FakePlatform::updates, 2);
  // The clock has not moved since the last pump, so force alone lets this one through.
  pump_once(true);
  EXPECT_EQ(FakePlatform::updates, 3);
}

TEST_F(SessionInputTest, HiddenStaysNeutralAndAQuitSticks) {
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  context_.hidden = true;
  // A stale value, to show that a hidden pump clears the pointer instead of leaving the record as
  // it was.
  status_.pointer_valid = 1;
  FakePlatform::quit = true;
  MorvikNativeGxStatus s = pump_once();
  EXPECT_EQ(s.pad_buttons, 0u);
  EXPECT_EQ(s.pad_stick_x, 0x80);
  EXPECT_EQ(s.pad_substick_y, 0x80);
  EXPECT_EQ(s.pad_trigger_l, 0);
  EXPECT_EQ(s.pointer_valid, 0u);
  EXPECT_EQ(s.close_requested, 1u);
  // The platform no longer reports a quit, yet the request stays in the record.
  FakePlatform::quit = false;
  EXPECT_EQ(pump_once().close_requested, 1u);
}

TEST_F(SessionInputTest, FallbackTakesTheFirstGamepadAndReplacesAVanishedOne) {
  const SDL_JoystickID first = attach(0x045E, 0x02EA, "First");
  set_button(first, SDL_GAMEPAD_BUTTON_SOUTH, true);
  // -4096 / 256 is -16, and 128 - 16 gives the 112 expected below.
  set_axis(first, SDL_GAMEPAD_AXIS_LEFTX, -4096);
  MorvikNativeGxStatus s = pump_once();
  EXPECT_EQ(s.pad_buttons, kMorvikNativeGxPadA);
  EXPECT_EQ(s.pad_stick_x, 112);

  const SDL_JoystickID second = attach(0x054C, 0x0CE6, "Second");
  set_button(second, SDL_GAMEPAD_BUTTON_EAST, true);
  // No pump runs while both pads are attached. The next one must let go of the first pad and take
  // the second, with neither A nor the old stick value left over.
  detach(first);
  s = pump_once();
  EXPECT_EQ(s.pad_buttons, kMorvikNativeGxPadB);
  EXPECT_EQ(s.pad_stick_x, 128);
}

TEST_F(SessionInputTest, ProfileModeHandsOverPortZeroAndExportsAllPorts) {
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  // Has to be set before start(), which reads the profile. Port 0 gets the pad by its GUID and
  // port 2 the keyboard.
  set_environment_variable("MORVIK_CONTROLLER_PROFILE", write_profile(key_of(pad), "keyboard").string());
  start(false);
  pump_once();  // opens the port's gamepad
  set_button(pad, SDL_GAMEPAD_BUTTON_NORTH, true);
  set_axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
  const MorvikNativeGxStatus s = pump_once();
  EXPECT_EQ(s.pad_buttons, kMorvikNativeGxPadY | kMorvikNativeGxPadR);
  EXPECT_EQ(s.pad_trigger_r, 255);

  MorvikNativeGxGamecubeInput input{};
  // The first argument must be 1: 2 is refused, and so is a null record.
  EXPECT_EQ(morvik_native_gx_gamecube_input(2, &input), 0u);
  EXPECT_EQ(morvik_native_gx_gamecube_input(1, nullptr), 0u);
  ASSERT_EQ(morvik_native_gx_gamecube_input(1, &input), 1u);
  // One bit per port: ports 0 and 2 give 1 + 4 = 5. Ports without a device still report a centred
  // stick.
  EXPECT_EQ(input.connected, 0b101u);
  EXPECT_EQ(input.ports[0].buttons, kMorvikNativeGxPadY | kMorvikNativeGxPadR);
  EXPECT_EQ(input.ports[2].stick_x, 128);  // the keyboard port, without focus
  EXPECT_EQ(input.ports[1].stick_x, 128);

  // Without bindings the keyboard port has no play mode to read.
  MorvikNativeGxKeyboardMouse km{};
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(2, 0, &km), 0u);

  stop();
  EXPECT_EQ(morvik_native_gx_gamecube_input(1, &input), 0u);
  EXPECT_EQ(controller_ports().ports, gamecube_input::default_ports());
}

TEST_F(SessionInputTest, KeyboardMouseExportRenewsTheLeaseOfTheKeyboardPortOnly) {
  set_environment_variable("MORVIK_CONTROLLER_PROFILE", write_profile("", "keyboard").string());
  // An unmarked text of 18 actions.
  std::string bindings = "150 0";
  // Gives key:4 up to key:21, one binding for each action.
  for (int i = 0; i < 18; ++i) bindings += " key:" + std::to_string(4 + i);
  set_environment_variable("MORVIK_KEYBOARD_MOUSE", bindings);
  const fs::path sensitivity = config() / "sensitivity.txt";
  // The temporary stream closes at the end of the statement, so the value is on disk before
  // start() reads it. The folder exists because write_profile() has created it.
  std::ofstream(sensitivity) << "300\n";
  set_environment_variable("MORVIK_MOUSE_SENSITIVITY_FILE", sensitivity.string());
  EXPECT_EQ(mouse_controls().settings.sensitivity, 100);
  EXPECT_NO_THROW(start(false));
  EXPECT_TRUE(keyboard_mouse_loaded());
  // The file's 300 ends up in the settings, not the 150 that opens the bindings text.
  EXPECT_EQ(mouse_controls().settings.sensitivity, 300);
  EXPECT_EQ(mouse_controls().sensitivityFile, sensitivity);

  keyboard_mouse::PlayState& play = mouse_controls().play;
  MorvikNativeGxKeyboardMouse km{};
  // Port 1 is not the keyboard port, so the call fails and leaves the lease alone.
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(1, 0, &km), 0u);
  EXPECT_EQ(play.lease, 0);
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(2, 0, nullptr), 0u);

  // Set by hand, as there is no window from which real input could come.
  play.output = {0.5f, -0.25f, 1.0f, -1, 1};
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(2, kMorvikNativeGxKeepLease, &km), 1u);
  EXPECT_EQ(play.lease, 0);
  // Taking the look copies it out and then zeroes it in the play state. The cycle step was not
  // asked for and stays at -1.
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(2, kMorvikNativeGxTakeLook | kMorvikNativeGxAlternateLayout, &km), 1u);
  EXPECT_EQ(play.lease, 6);
  EXPECT_TRUE(play.alternate);
  EXPECT_FLOAT_EQ(km.look_x, 0.5f);
  EXPECT_FLOAT_EQ(km.look_y, -0.25f);
  EXPECT_EQ(km.cycle_step, -1);
  EXPECT_EQ(km.aiming, 1);
  EXPECT_EQ(play.output.look_x, 0.0f);
  EXPECT_EQ(play.output.cycle_step, -1);
  // SetLayout without AlternateLayout switches back to the normal layout. The look was taken by
  // the previous call, so this one reads 0.
  EXPECT_EQ(morvik_native_gx_keyboard_mouse(2, kMorvikNativeGxTakeCycle | kMorvikNativeGxSetLayout, &km), 1u);
  EXPECT_FALSE(play.alternate);
  EXPECT_EQ(km.look_x, 0.0f);
  EXPECT_EQ(play.output.cycle_step, 0);

  // Without a window the play step ends the lease, and the polled keyboard port stands.
  pump_once();
  EXPECT_EQ(play.lease, 0);

  stop();
  EXPECT_FALSE(keyboard_mouse_loaded());
  EXPECT_EQ(mouse_controls().settings.sensitivity, 100);
  EXPECT_TRUE(mouse_controls().sensitivityFile.empty());
}

TEST_F(SessionInputTest, StartRefusesBadFilesAndIgnoresThemWhenHidden) {
  const fs::path missing = config() / "missing.txt";
  set_environment_variable("MORVIK_CONTROLLER_PROFILE", missing.string());
  EXPECT_NO_THROW(start(true));
  EXPECT_FALSE(controller_ports().profileLoaded);
  // The message is checked too, which EXPECT_THROW cannot do. An exception of another type escapes
  // the handler and fails the test.
  try {
    start(false);
    ADD_FAILURE() << "a missing profile loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unable to load the GameCube controller profile");
  }
  stop();

  // A valid profile, so that start() gets as far as the bindings.
  set_environment_variable("MORVIK_CONTROLLER_PROFILE", write_profile("", "").string());
  set_environment_variable("MORVIK_KEYBOARD_MOUSE", "100 0 key:0");
  try {
    start(false);
    ADD_FAILURE() << "bad bindings loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unable to load Mouse + Keyboard bindings");
  }
  EXPECT_FALSE(keyboard_mouse_loaded());
  stop();

  // Empty counts as unset (Windows holds no empty value, so there it is unset).
  sablon::testing::set_environment("MORVIK_CONTROLLER_PROFILE", "");
  // MORVIK_KEYBOARD_MOUSE still holds the bad text from above, so this also shows that bindings
  // are not loaded without a profile.
  EXPECT_NO_THROW(start(false));
  EXPECT_FALSE(controller_ports().profileLoaded);
}

}  // namespace
}  // namespace morvik::session_input
