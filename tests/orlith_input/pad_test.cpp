/*
 * Tests the PAD functions from the caller's side: PADRead merges gamepads, latched keys and
 * virtual statuses into one status per port, and other functions change what it will report.
 * PadTest brings the module to a fresh, initialised state and attaches virtual SDL gamepads, whose
 * callbacks record into Device what reached the hardware side. Input is set on the virtual pad or
 * latched first and becomes visible through the next read, so the order of sets and reads matters
 * in several tests. The clamp and name tests need no device and call plain functions on arrays and
 * tables.
 */
#include "renderer/orlith/input/pad.hpp"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "orlith_input/virtual_pads.hpp"
#include "platform/environment.hpp"
#include "renderer/orlith/input/mapping_store.hpp"
#include "renderer/orlith/input/pad_defaults.hpp"

namespace orlith::input {
namespace {

using Statuses = std::array<PADPortStatus, kPortCount>;

// What the virtual pads' callbacks were asked to do.
struct Device {
  // Static because SDL calls plain function pointers, which cannot capture the fixture; SetUp
  // empties them before each test.
  static inline std::vector<std::pair<std::uint16_t, std::uint16_t>> rumbles;
  static inline std::vector<std::array<std::uint8_t, 3>> leds;
  static inline int sensorSwitches = 0;
};

class PadTest : public VirtualPadTest {
 protected:
  // PADInit comes last: reset_pad_state() would undo it, and the device records are cleared so
  // that earlier tests do not count.
  void SetUp() override {
    VirtualPadTest::SetUp();
    reset_pad_state();
    Device::rumbles.clear();
    Device::leds.clear();
    Device::sensorSwitches = 0;
    PADInit();
  }
  void TearDown() override {
    reset_pad_state();
    VirtualPadTest::TearDown();
  }
  Statuses read(std::uint32_t* rumble = nullptr) {
    Statuses s{};
    const std::uint32_t bits = PADRead(s.data());
    if (rumble != nullptr) *rumble = bits;
    return s;
  }
  // A standard pad with rumble, an LED and both motion sensors, registered on port 0.
  SDL_JoystickID plug_on_port_0() {
    static constexpr SDL_VirtualJoystickSensorDesc sensors[] = {{SDL_SENSOR_ACCEL, 100.0f}, {SDL_SENSOR_GYRO, 100.0f}};
    SDL_VirtualJoystickDesc desc;
    // Zeroes the description and fills in its version, which SDL checks when the device is
    // attached.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x02EA;
    desc.name = "Pad";
    desc.nsensors = 2;
    desc.sensors = sensors;
    desc.Rumble = [](void*, Uint16 low, Uint16 high) {
      Device::rumbles.push_back({low, high});
      return true;
    };
    desc.SetLED = [](void*, Uint8 r, Uint8 g, Uint8 b) {
      Device::leds.push_back({r, g, b});
      return true;
    };
    desc.SetSensorsEnabled = [](void*, bool) {
      ++Device::sensorSwitches;
      return true;
    };
    const SDL_JoystickID id = attach(desc);
    EXPECT_EQ(add_controller(id), static_cast<std::int32_t>(id));
    // Index 0 is the pad just added, since the tests using this helper have no other; the second 0
    // is the port.
    PADSetPortForIndex(0, 0);
    EXPECT_EQ(get_instance_for_player(0), id);
    return id;
  }
};

TEST_F(PadTest, APortWithNothingReportsNoController) {
  const Statuses s = read();
  for (const PADPortStatus& port : s) {
    EXPECT_EQ(port.err, kPadErrNoController);
    EXPECT_EQ(port.button, 0);
    EXPECT_EQ(port.stickX, 0);
  }
}

TEST_F(PadTest, AKeyTappedBetweenReadsCountsOnce) {
  PADSetKeyboardActive(0, true);
  ASSERT_TRUE(PADSetKeyButtonBinding(0, {SDL_SCANCODE_A, kMorvikNativeGxPadA, 0}));
  ASSERT_TRUE(PADSetKeyAxisBinding(0, {SDL_SCANCODE_W, 2, 0}));  // "Left Y+"
  PADLatchKeyEvent(SDL_SCANCODE_A, true);
  PADLatchKeyEvent(SDL_SCANCODE_A, false);
  PADLatchKeyEvent(SDL_SCANCODE_W, true);
  PADLatchKeyEvent(SDL_SCANCODE_W, false);
  PADLatchKeyEvent(600, true);  // past the latch: ignored
  PADLatchKeyEvent(-3, true);
  Statuses s = read();
  // An active keyboard makes port 0 report a controller although no gamepad is attached.
  EXPECT_EQ(s[0].err, kPadErrNone);
  EXPECT_EQ(s[0].button, kMorvikNativeGxPadA);
  EXPECT_EQ(s[0].stickY, 127);
  // The first read used up the latch and the keys are not held, so the second read finds nothing.
  s = read();
  EXPECT_EQ(s[0].button, 0);
  EXPECT_EQ(s[0].stickY, 0);
  EXPECT_EQ(s[1].err, kPadErrNoController);
}

TEST_F(PadTest, KeyBindingsAreReplacedByTheirPadBit) {
  const std::array<KeyButtonBinding, 3> bindings = {{
      {SDL_SCANCODE_Z, kMorvikNativeGxPadB, 0},
      {SDL_SCANCODE_X, 0x80, 0},  // no PAD button has this bit
      {SDL_SCANCODE_C, kMorvikNativeGxPadX, 0},
  }};
  std::array<KeyButtonBinding, kKeyButtonCount> all{};
  std::copy(bindings.begin(), bindings.end(), all.begin());
  // Entries are applied in order until one has an unknown bit: Z goes to B, 0x80 is refused and C
  // is not reached.
  EXPECT_FALSE(PADSetKeyButtonBindings(1, all.data()));
  // 99 makes it visible that the call writes 0 to the count when it returns null.
  std::uint32_t count = 99;
  EXPECT_EQ(PADGetKeyButtonBindings(1, &count), nullptr);  // inactive
  EXPECT_EQ(count, 0u);
  PADSetKeyboardActive(1, true);
  const KeyButtonBinding* read_back = PADGetKeyButtonBindings(1, &count);
  ASSERT_NE(read_back, nullptr);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(read_back[1].keyCode, SDL_SCANCODE_Z);  // B, applied before the refusal
  EXPECT_EQ(read_back[2].keyCode, kKeyUnbound);     // X, after it
  EXPECT_FALSE(PADSetKeyButtonBinding(4, {SDL_SCANCODE_Z, kMorvikNativeGxPadB, 0}));
  // Clearing also ends the port's activity, so the bindings can no longer be fetched.
  PADClearKeyBindings(1);
  EXPECT_EQ(PADGetKeyButtonBindings(1, &count), nullptr);
}

TEST_F(PadTest, GamepadButtonsSticksAndEmulatedTriggers) {
  const SDL_JoystickID pad = plug_on_port_0();
  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  set_button(pad, SDL_GAMEPAD_BUTTON_BACK, true);
  set_axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 32767);
  // SDL counts up as negative while the PAD's Y+ is up; the default mapping has sign -1, so -32768
  // reads as 127 and not -128.
  set_axis(pad, SDL_GAMEPAD_AXIS_LEFTY, -32768);
  set_axis(pad, SDL_GAMEPAD_AXIS_RIGHTX, 7000);  // inside the substick dead zone of 8000
  // Full travel passes the activation point of the emulated digital L, so both the button bit and
  // 180 appear, where the analog value alone would be 32767 / 128 = 255.
  set_trigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767);
  std::uint32_t rumble = 0;
  const Statuses s = read(&rumble);
  EXPECT_EQ(s[0].err, kPadErrNone);
  EXPECT_EQ(s[0].button, kMorvikNativeGxPadA | kMorvikNativeGxPadL);
  EXPECT_EQ(s[0].extButtons, kPadExtBack);
  EXPECT_EQ(s[0].stickX, 127);  // (32767 + 32767) / 2 / 256
  EXPECT_EQ(s[0].stickY, 127);
  EXPECT_EQ(s[0].substickX, 0);
  EXPECT_EQ(s[0].triggerL, 180);  // digital L reads as the full press
  EXPECT_EQ(s[0].triggerR, 0);
  EXPECT_EQ(rumble, 1u << 31);

  // A pull below the activation point gives the analog value alone.
  set_trigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 25600);
  // 25600 / 128 = 200, more than the 180 of a digital press.
  EXPECT_EQ(read()[0].triggerL, 200);
  EXPECT_EQ(read()[0].button & kMorvikNativeGxPadL, 0);
}

TEST_F(PadTest, HeldInputIsIgnoredAfterUnblockingUntilReleased) {
  const SDL_JoystickID pad = plug_on_port_0();
  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  set_trigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 25600);  // 200
  // Input held while blocked is remembered as suppressed: it stays hidden after unblocking until
  // the control has been let go.
  PADBlockInput(true);
  Statuses s = read();
  EXPECT_EQ(s[0].button, 0);
  EXPECT_EQ(s[0].triggerL, 0);
  EXPECT_EQ(s[0].err, kPadErrNone);
  PADBlockInput(false);
  EXPECT_EQ(read()[0].button, 0);
  EXPECT_EQ(read()[0].triggerL, 0);
  // 3840 / 128 = 30. A trigger need not reach 0 to count as released, and that same read already
  // reports 30.
  set_trigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 3840);  // 30: the trigger's suppression ends
  EXPECT_EQ(read()[0].triggerL, 30);
  set_trigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 25600);
  EXPECT_EQ(read()[0].triggerL, 200);
  EXPECT_EQ(read()[0].button, 0);  // A is still held from before
  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, false);
  // This read sees A up and ends its suppression; the press that follows then counts as new.
  read();
  set_button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
  EXPECT_EQ(read()[0].button, kMorvikNativeGxPadA);
}

TEST_F(PadTest, VirtualStatusesMergeOverThePort) {
  PADPortStatus v{};
  v.button = kMorvikNativeGxPadStart;
  v.stickX = -128;
  v.triggerR = 90;
  // The error in a virtual status is not passed on: the port reports none as soon as a status is
  // set.
  v.err = kPadErrNoController;
  PADSetVirtualStatus(2, &v);
  Statuses s = read();
  EXPECT_EQ(s[2].err, kPadErrNone);
  EXPECT_EQ(s[2].button, kMorvikNativeGxPadStart);
  EXPECT_EQ(s[2].stickX, -127);
  EXPECT_EQ(s[2].triggerR, 90);
  PADClearAllVirtualStatus();
  EXPECT_EQ(read()[2].err, kPadErrNoController);
}

TEST_F(PadTest, MappingsRumbleLedAndSensorsReachTheGamepad) {
  const SDL_JoystickID pad = plug_on_port_0();
  std::uint32_t count = 0;
  PADButtonMapping* buttons = PADGetButtonMappings(0, &count);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(buttons[0].nativeButton, SDL_GAMEPAD_BUTTON_SOUTH);
  PADSetButtonMapping(0, {SDL_GAMEPAD_BUTTON_NORTH, static_cast<std::uint16_t>(kMorvikNativeGxPadA), 0});
  set_button(pad, SDL_GAMEPAD_BUTTON_NORTH, true);
  EXPECT_EQ(read()[0].button, kMorvikNativeGxPadA | kMorvikNativeGxPadY);  // Y keeps its own mapping
  PADRestoreDefaultMapping(0);
  EXPECT_EQ(read()[0].button, kMorvikNativeGxPadY);

  ASSERT_TRUE(PADSetRumbleIntensity(0, 0x1234, 0x5678));
  PADControlMotor(0, kPadMotorRumble);
  PADControlMotor(0, kPadMotorStopHard);
  PADControlMotor(1, kPadMotorRumble);  // no gamepad there
  // Two records for three calls: starting sends the two intensities, a hard stop sends zeros, and
  // port 1 reaches no device.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{0x1234, 0x5678}, {0, 0}};
  EXPECT_EQ(Device::rumbles, expected);

  ASSERT_TRUE(PADSetColor(0, 10, 20, 30));
  EXPECT_FALSE(PADSetColor(3, 1, 2, 3));
  read();
  read();
  ASSERT_FALSE(Device::leds.empty());
  EXPECT_EQ(Device::leds.back(), (std::array<std::uint8_t, 3>{10, 20, 30}));

  EXPECT_TRUE(PADHasSensor(0, kPadSensorGyroscope));
  EXPECT_TRUE(PADSetSensorEnabled(0, kPadSensorGyroscope, true));
  EXPECT_GT(Device::sensorSwitches, 0);
  const float rates[3] = {0.5f, -1.5f, 2.0f};
  send_sensor(pad, SDL_SENSOR_GYRO, rates, 3);
  float data[3] = {};
  ASSERT_TRUE(PADGetSensorData(0, kPadSensorGyroscope, data, 3));
  EXPECT_EQ(data[0], 0.5f);
  EXPECT_EQ(data[1], -1.5f);
  EXPECT_EQ(data[2], 2.0f);
  EXPECT_FALSE(PADHasSensor(1, kPadSensorGyroscope));
  EXPECT_FALSE(PADHasSensor(0, 7));

  // North is still held from the mapping part above; this asks for the native button, not the PAD
  // button mapped to it.
  EXPECT_EQ(PADGetNativeButtonPressed(0), SDL_GAMEPAD_BUTTON_NORTH);
  set_axis(pad, SDL_GAMEPAD_AXIS_RIGHTY, -20000);
  // -20000 is far enough from rest to count as a pull; without one, as on port 2, the axis is -1.
  const PADAxisPull pull = PADGetNativeAxisPulled(0);
  EXPECT_EQ(pull.axis, SDL_GAMEPAD_AXIS_RIGHTY);
  EXPECT_EQ(pull.direction, -1);
  EXPECT_EQ(PADGetNativeAxisPulled(2).axis, -1);
}

TEST_F(PadTest, TheFirstReadLoadsTheKeyBindingsFileAndSerializingWritesIt) {
  KeyboardBindings saved;
  saved.fill(unbound_key_bindings());
  saved[1].active = true;
  saved[1].buttons[4].keyCode = SDL_SCANCODE_RETURN;  // Start
  // SetUp has already called PADInit, so the file can be found only because loading waits for the
  // first read.
  save_keyboard_bindings(saved);
  PADLatchKeyEvent(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(read()[1].button, kMorvikNativeGxPadStart);

  // Changed in memory and written out with the gamepads' files, it is what the next process reads.
  PADSetKeyButtonBinding(1, {SDL_SCANCODE_TAB, static_cast<std::uint16_t>(kMorvikNativeGxPadZ), 0});
  plug_on_port_0();
  PADSerializeMappings();
  EXPECT_TRUE(std::filesystem::exists(config() / "Pad_045E_02EA.controller"));
  // Drops the bindings in memory, so Tab on Z can come only from the file written above.
  reset_pad_state();
  PADInit();
  PADLatchKeyEvent(SDL_SCANCODE_TAB, true);
  EXPECT_EQ(read()[1].button, kMorvikNativeGxPadZ);
}

TEST_F(PadTest, TheProbeReportsReadsWhileAskedTo) {
  sablon::platform::set_environment_variable("FERRANT_INPUT_PROBE", "1");
  reset_pad_state();
  ::testing::internal::CaptureStderr();
  // 14 reads against 12 expected lines: reads 13 and 14 change nothing and must stay silent.
  for (int i = 0; i < 14; ++i) read();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  sablon::platform::set_environment_variable("FERRANT_INPUT_PROBE", std::nullopt);
  // Twelve lines always, then only on a change: nothing changed here.
  std::size_t lines = 0;
  for (std::size_t at = printed.find("[input-probe] print="); at != std::string::npos;
       at = printed.find("[input-probe] print=", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 12u) << printed;
  EXPECT_NE(printed.find("print=1 read=1 keys="), std::string::npos) << printed;
  EXPECT_NE(printed.find("port0_button=0x0000 err=-1 stick=0,0 controller=0"), std::string::npos) << printed;
}

TEST_F(PadTest, DefaultMappingsChangeOnlyBeforeInit) {
  // Takes back the PADInit of SetUp, after which changing defaults would end the process.
  reset_pad_state();
  PADDefaultMapping mapping{};
  // Begin and end come from two calls, which form one range only because default_buttons() returns
  // a reference to the same table.
  std::copy(default_buttons(SDL_GAMEPAD_TYPE_PS4, 0).begin(), default_buttons(SDL_GAMEPAD_TYPE_PS4, 0).end(),
            mapping.buttons);
  std::copy(default_axes().begin(), default_axes().end(), mapping.axes);
  mapping.buttons[0].nativeButton = SDL_GAMEPAD_BUTTON_NORTH;  // A on north for this type
  // A copy, put back below: the default tables belong to the process and would change later tests.
  const PadButtonTable before = default_buttons(SDL_GAMEPAD_TYPE_PS4, 0);
  PADSetDefaultMapping(&mapping, SDL_GAMEPAD_TYPE_PS4);
  EXPECT_EQ(default_buttons(SDL_GAMEPAD_TYPE_PS4, 0)[0].nativeButton, SDL_GAMEPAD_BUTTON_NORTH);
  EXPECT_EQ(default_buttons(SDL_GAMEPAD_TYPE_XBOXONE, 0)[0].nativeButton, SDL_GAMEPAD_BUTTON_SOUTH);
  set_default_buttons(SDL_GAMEPAD_TYPE_PS4, 0, before);

  // The standard table also stands for every type without a table of its own.
  const PadButtonTable standard = default_buttons(SDL_GAMEPAD_TYPE_STANDARD, 0);
  PADSetDefaultMapping(&mapping, SDL_GAMEPAD_TYPE_STANDARD);
  // 40 is no SDL gamepad type, so an unknown number falls back to the standard table too.
  for (const int type : {int{SDL_GAMEPAD_TYPE_UNKNOWN}, int{SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR}, 40}) {
    EXPECT_EQ(default_buttons(type, 0)[0].nativeButton, SDL_GAMEPAD_BUTTON_NORTH) << type;
  }
  EXPECT_EQ(default_buttons(SDL_GAMEPAD_TYPE_PS4, 0)[0].nativeButton, SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_EQ(default_buttons(11, 0)[0].nativeButton, SDL_GAMEPAD_BUTTON_SOUTH);  // the GameCube type keeps its own
  set_default_buttons(SDL_GAMEPAD_TYPE_STANDARD, 0, standard);
  PADInit();
  // EXPECT_DEATH runs the call in a child process, so this process and its tables go on.
  EXPECT_DEATH(PADSetDefaultMapping(&mapping, SDL_GAMEPAD_TYPE_PS4), "PADSetDefaultMapping called after PADInit");
}

TEST_F(PadTest, PortsByIndexAndTheirPins) {
  const SDL_JoystickID first = attach(0x045E, 0x02EA, "First");
  const SDL_JoystickID second = attach(0x054C, 0x0CE6, "Second");
  ASSERT_GE(add_controller(first), 0);
  ASSERT_GE(add_controller(second), 0);
  EXPECT_EQ(PADCount(), 2u);
  // The test does not assume that indices follow the order of adding, so the handle tells which
  // index is the second pad's.
  const std::uint32_t index_of_second = PADGetSDLGamepadForIndex(0) == g_GameControllers.at(second).gamepad ? 0 : 1;
  EXPECT_STREQ(PADGetNameForControllerIndex(index_of_second), "Second");
  EXPECT_EQ(PADGetNameForControllerIndex(2), nullptr);
  EXPECT_EQ(PADGetControllerTypeForIndex(2), 0);

  PADSetPortForIndex(index_of_second, 3);
  EXPECT_EQ(PADGetIndexForPort(3), static_cast<std::int32_t>(index_of_second));
  std::uint32_t vendor = 0, product = 0;
  // Returns the product and hands out the vendor; for an empty port the result and the vendor are
  // 0.
  EXPECT_EQ(PADGetVidPid(3, &vendor, &product), 0x0CE6u);
  EXPECT_EQ(vendor, 0x054Cu);
  EXPECT_EQ(port_preferences()[3].kind, PinKind::Controller);
  PADSetPortForIndex(index_of_second, 2);  // moved on: its old port is pinned empty
  EXPECT_EQ(port_preferences()[3].kind, PinKind::KeepEmpty);
  EXPECT_EQ(PADGetIndexForPort(3), -1);
  EXPECT_STREQ(PADGetName(2), "Second");
  PADClearPort(2);
  EXPECT_EQ(PADGetName(2), nullptr);
  EXPECT_EQ(port_preferences()[2].kind, PinKind::KeepEmpty);
  EXPECT_EQ(PADGetVidPid(2, &vendor, &product), 0u);
  EXPECT_EQ(vendor, 0u);
  float level = 0;
  EXPECT_EQ(PADGetBatteryState(2, &level), -1);
  PADSetPortForIndex(index_of_second, 7);  // no such port
  EXPECT_EQ(PADGetIndexForPort(2), -1);
}

TEST(PadClamp, OctagonCircleAndTriggers) {
  struct Case {
    std::int8_t x, y;
    std::int8_t octagonX, octagonY;
    std::int8_t circleX, circleY;
  };
  // Octagon: 72 (a - 15) / 112, then scaled down past the gate; circle: 15 toward 0, then radius 56.
  const Case cases[] = {
      {127, 127, 40, 40, 39, 39},                       // 72·2880/5184; 112·56/√25088
      {15, -15, 0, 0, 0, 0},      {16, 0, 0, 0, 1, 0},  // 72·1/112 truncates to 0
      {-127, 0, -72, 0, -56, 0},  {0, 50, 0, 22, 0, 35},
  };
  // (0, 50) shows the difference: the octagon rescales to 72 * 35 / 112 = 22, the circle just
  // subtracts 15 and keeps 35, being within 56.
  for (const Case& c : cases) {
    // Zeroed statuses have no error, so the clamps act on them; port 1 below has one and is
    // skipped.
    std::array<PADPortStatus, kPortCount> octagon{}, circle{};
    octagon[0].stickX = circle[0].stickX = c.x;
    octagon[0].stickY = circle[0].stickY = c.y;
    PADClamp(octagon.data());
    PADClampCircle(circle.data());
    EXPECT_EQ(octagon[0].stickX, c.octagonX) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(octagon[0].stickY, c.octagonY) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(circle[0].stickX, c.circleX) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(circle[0].stickY, c.circleY) << int(c.x) << "," << int(c.y);
  }
  std::array<PADPortStatus, kPortCount> s{};
  s[0].triggerL = 20;
  s[0].triggerR = 200;
  s[0].substickX = 127;
  s[1].err = kPadErrNoController;
  s[1].triggerL = 20;
  PADClamp(s.data());
  EXPECT_EQ(s[0].triggerL, 0);
  EXPECT_EQ(s[0].triggerR, 150);
  // The substick has a smaller range than the stick: full travel gives 59 instead of 72.
  EXPECT_EQ(s[0].substickX, 59);
  EXPECT_EQ(s[1].triggerL, 20);  // a port without a controller is left alone
}

TEST(PadNames, TablesAndTheirEnds) {
  EXPECT_STREQ(PADGetButtonName(static_cast<std::uint16_t>(kMorvikNativeGxPadStart)), "Start");
  EXPECT_EQ(PADGetButtonName(0x80), nullptr);
  EXPECT_STREQ(PADGetAxisName(2), "Left Y+");
  EXPECT_STREQ(PADGetAxisDirectionLabel(7), "Down");
  EXPECT_STREQ(PADGetAxisDirectionLabel(9), "N/A");
  EXPECT_EQ(PADGetAxisName(10), nullptr);
  EXPECT_STREQ(PADGetNativeButtonName(SDL_GAMEPAD_BUTTON_SOUTH), "a");
  // 26 is one past SDL's last gamepad button.
  EXPECT_EQ(PADGetNativeButtonName(26), nullptr);
  EXPECT_EQ(PADGetNativeAxisName(-1), nullptr);
}

}  // namespace
}  // namespace orlith::input
