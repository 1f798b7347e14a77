/*
 * Checks the registry of game controllers with virtual pads: what an added pad starts with, which
 * port it gets, and what stays behind once it is gone. Pads are attached first and then added by
 * their joystick ID, which keys g_GameControllers and the lookups by pad. Port pins and the
 * device's rumble strength are kept in a file under the test's config directory, so a restart is
 * played by emptying the registry and the preferences and adding the same pads again.
 */
#include "renderer/orlith/input/controller_registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "orlith_input/virtual_pads.hpp"

namespace orlith::input {
namespace {

namespace fs = std::filesystem;

class ControllerRegistryTest : public VirtualPadTest {
 protected:
  fs::path pin_file() const { return config() / "controller_ports.dat"; }
};

TEST_F(ControllerRegistryTest, AddsWithDefaultsAndRemoves) {
  const SDL_JoystickID adapter = attach(kGameCubeAdapterVendor, kGameCubeAdapterProduct, "Adapter");
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  // Success returns the joystick ID itself, and refusal returns -1, as a later test shows.
  ASSERT_EQ(add_controller(adapter), static_cast<std::int32_t>(adapter));
  ASSERT_EQ(add_controller(pad), static_cast<std::int32_t>(pad));
  EXPECT_EQ(controller_count(), 2u);

  const GameController& a = g_GameControllers.at(adapter);
  EXPECT_TRUE(a.isGameCubeAdapter);
  EXPECT_FALSE(a.deadZones.emulateTriggers);
  const GameController& p = g_GameControllers.at(pad);
  EXPECT_FALSE(p.isGameCubeAdapter);
  EXPECT_TRUE(p.deadZones.emulateTriggers);
  EXPECT_TRUE(p.deadZones.useDeadzones);
  EXPECT_EQ(p.deadZones.stickDeadZone, 8000);
  EXPECT_EQ(p.deadZones.rightTriggerActivationZone, 31150);
  EXPECT_EQ(p.vendorId, 0x045E);
  EXPECT_EQ(p.rumbleLowIntensity, 0x7FFF);
  EXPECT_TRUE(p.ledPending);
  EXPECT_FALSE(p.mappingLoaded);
  EXPECT_EQ(controller_name(pad), "Pad");
  EXPECT_TRUE(is_gamecube(adapter));

  // The test accepts any port from 0 up, then checks that the port leads back to the same entry
  // and the same ID.
  const std::int32_t port = player_index(pad);
  ASSERT_GE(port, 0);
  EXPECT_EQ(get_controller_for_player(static_cast<std::uint32_t>(port)), &p);
  EXPECT_EQ(get_instance_for_player(static_cast<std::uint32_t>(port)), pad);

  remove_controller(pad);
  remove_controller(0xFFFF);  // never added: nothing happens
  EXPECT_EQ(controller_count(), 1u);
  // Lookups for a pad that has gone give neutral answers: -1 for the port, an empty name, and
  // false from rumble.
  EXPECT_EQ(player_index(pad), -1);
  EXPECT_EQ(controller_name(pad), "");
  EXPECT_FALSE(controller_rumble(pad, 1, 1, 1));
  EXPECT_FALSE(fs::exists(pin_file()));  // nothing was pinned, so nothing was written
}

TEST_F(ControllerRegistryTest, ASecondArrivalOfOnePadReplacesTheEntryAndRemovalClosesIt) {
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  ASSERT_EQ(add_controller(pad), static_cast<std::int32_t>(pad));
  // A marker value: if the second arrival kept the old entry, the 5 would survive.
  g_GameControllers.at(pad).rumbleLowIntensity = 5;
  ASSERT_EQ(add_controller(pad), static_cast<std::int32_t>(pad));
  EXPECT_EQ(controller_count(), 1u);
  EXPECT_EQ(g_GameControllers.at(pad).rumbleLowIntensity, 0x7FFF);  // overwritten with the defaults
  remove_controller(pad);
  // SDL counts each opening of a gamepad. Had the replaced entry kept its handle open, one removal
  // would not be enough and SDL would still find the pad here.
  EXPECT_EQ(SDL_GetGamepadFromID(pad), nullptr);  // no reference is left open
}

TEST_F(ControllerRegistryTest, RefusesTheSystemDeviceAndUnknownIds) {
  const SDL_JoystickID refused = attach(kRefusedVendor, kRefusedProduct, "Remote");
  EXPECT_EQ(add_controller(refused), -1);
  EXPECT_EQ(add_controller(0x7FFFFFF), -1);
  EXPECT_EQ(controller_count(), 0u);
}

TEST(DeadZoneDefaultsTest, TriggerEmulationOffOnlyForAdaptersAndTheTriggerlessPro) {
  EXPECT_FALSE(default_dead_zones(true, SDL_GAMEPAD_TYPE_STANDARD, 0).emulateTriggers);
  // Type and product must match together. The same type with 0x2009, or the same product with
  // another type, keeps trigger emulation on.
  EXPECT_FALSE(default_dead_zones(false, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0x2073).emulateTriggers);
  EXPECT_TRUE(default_dead_zones(false, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0x2009).emulateTriggers);
  EXPECT_TRUE(default_dead_zones(false, SDL_GAMEPAD_TYPE_XBOXONE, 0x2073).emulateTriggers);
}

TEST_F(ControllerRegistryTest, ShutdownClosesEveryPadAndEmptiesTheRegistry) {
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  ASSERT_EQ(add_controller(pad), static_cast<std::int32_t>(pad));
  SDL_Gamepad* handle = g_GameControllers.at(pad).gamepad;
  // Must close the handles as well as empty the map, since SDL keeps a gamepad open until its last
  // reference is closed.
  shutdown();
  EXPECT_EQ(controller_count(), 0u);
  EXPECT_EQ(player_index(pad), -1);
  // Closed: the library no longer knows the handle as an open gamepad.
  EXPECT_EQ(SDL_GetGamepadFromID(pad), nullptr);
  (void)handle;
}

TEST_F(ControllerRegistryTest, PinsSurviveARestartAndPlaceTheReturningPad) {
  const SDL_JoystickID first = attach(0x045E, 0x02EA, "First");
  const SDL_JoystickID second = attach(0x054C, 0x0CE6, "Second");
  ASSERT_GE(add_controller(first), 0);
  ASSERT_GE(add_controller(second), 0);

  persist_controller_for_player(3, &g_GameControllers.at(second));
  // A null controller is a choice of its own: it pins the port as empty, unlike a port that was
  // never pinned and reads PinKind::None.
  persist_controller_for_player(0, nullptr);
  // Ports run from 0 to 3.
  persist_controller_for_player(4, &g_GameControllers.at(first));  // no such port: ignored
  set_device_rumble_intensity(0x1111, 0x2222);
  ASSERT_TRUE(fs::exists(pin_file()));

  // A new process: the registry starts empty and reads the file again.
  shutdown();
  // Drops the preferences held in memory, so what is found below can only come from the file.
  reset_port_preferences();
  ASSERT_GE(add_controller(first), 0);
  // Added last, yet it lands on port 3: the pin decides and not the order of arrival.
  ASSERT_GE(add_controller(second), 0);
  EXPECT_EQ(player_index(second), 3);
  EXPECT_NE(player_index(first), 0);  // port 0 is kept empty
  EXPECT_EQ(get_controller_for_player(0), nullptr);
  EXPECT_EQ(port_preferences()[3].kind, PinKind::Controller);
  EXPECT_EQ(port_preferences()[2].kind, PinKind::None);
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  get_device_rumble_intensity(low, high);
  EXPECT_EQ(low, 0x1111);
  EXPECT_EQ(high, 0x2222);

  // Unplugged and replugged, the pinned pad comes back to its port.
  remove_controller(second);
  // With its pad unplugged, the pinned port stays empty until that pad returns.
  EXPECT_EQ(get_controller_for_player(3), nullptr);
  ASSERT_GE(add_controller(second), 0);
  EXPECT_EQ(player_index(second), 3);
}

TEST_F(ControllerRegistryTest, ADamagedPinFileIsIgnoredAndTheDefaultsStay) {
  fs::create_directories(pin_file().parent_path());
  // The temporary stream closes at the end of this statement, so all five bytes are in the file
  // before the registry reads it.
  std::ofstream(pin_file(), std::ios::binary) << "CPRT\x03";
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  get_device_rumble_intensity(low, high);
  // Both variables start at 0, so 0x8000 shows that the defaults were really handed out.
  EXPECT_EQ(low, 0x8000);
  EXPECT_EQ(high, 0x8000);
  EXPECT_EQ(port_preferences()[0].kind, PinKind::None);
}

}  // namespace
}  // namespace orlith::input
