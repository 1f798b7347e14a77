/*
 * Checks how mappings move between registered gamepads and files in the test's config folder.
 * plug() registers a virtual pad, load_mapping() fills its mappings from its model's file or,
 * without one, from the defaults, and save_gamepad_mappings() writes the files for the registered
 * pads. The file name is built from name, vendor and product, so two pads of one model share a
 * file. A pad that has no port is left out of saving.
 */
#include "renderer/orlith/input/mapping_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orlith_input/virtual_pads.hpp"
#include "renderer/orlith/input/mapping_file.hpp"
#include "renderer/orlith/input/pad_defaults.hpp"

namespace orlith::input {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class MappingStoreTest : public VirtualPadTest {
 protected:
  // The reference points into g_GameControllers, so it is good only as long as that pad stays
  // registered.
  GameController& plug(std::uint16_t vendor, std::uint16_t product, const char* name) {
    const SDL_JoystickID id = attach(vendor, product, name);
    EXPECT_EQ(add_controller(id), static_cast<std::int32_t>(id));
    return g_GameControllers.at(id);
  }
};

TEST_F(MappingStoreTest, DefaultsAtFirstUseThenSavedSettingsSurviveARestart) {
  GameController& pad = plug(0x045E, 0x02EA, "Pad");
  load_mapping(pad);
  ASSERT_TRUE(pad.mappingLoaded);
  EXPECT_EQ(pad.buttonMappings[0].nativeButton, SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_EQ(pad.buttonMappings[6].nativeButton, -1);  // L unmapped on a standard pad
  EXPECT_EQ(pad.axisMappings[2].sign, -1);

  pad.buttonMappings[0].nativeButton = SDL_GAMEPAD_BUTTON_EAST;
  pad.deadZones.stickDeadZone = 1234;
  pad.rumbleLowIntensity = 99;
  pad.forceDeviceRumble = true;
  save_gamepad_mappings();
  ASSERT_TRUE(fs::exists(config() / "Pad_045E_02EA.controller"));

  // Stands in for a process exit: the pad plugged in next starts without the changed values and
  // has to get them from the file.
  shutdown();
  GameController& again = plug(0x045E, 0x02EA, "Pad");
  load_mapping(again);
  EXPECT_EQ(again.buttonMappings[0].nativeButton, SDL_GAMEPAD_BUTTON_EAST);
  EXPECT_EQ(again.deadZones.stickDeadZone, 1234);
  EXPECT_EQ(again.rumbleLowIntensity, 99);
  EXPECT_TRUE(again.forceDeviceRumble);
}

TEST_F(MappingStoreTest, CorruptAxesResetWhileTheFileButtonsStay) {
  GameController& pad = plug(0x045E, 0x02EA, "Pad");
  MappingRecord record{pad.deadZones, default_buttons(1, 0), default_axes()};
  record.buttons[1].nativeButton = 9;
  // Axis entries carry their own index as identifier; 5 in entry 2 breaks that and resets the axes
  // alone.
  record.axes[2].padAxis = 5;
  const auto bytes = write_mapping_file({}, false, 0, record, {});
  fs::create_directories(config());
  std::ofstream(config() / "Pad_045E_02EA.controller", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  load_mapping(pad);
  EXPECT_EQ(pad.axisMappings[2].padAxis, 2);
  EXPECT_EQ(pad.buttonMappings[1].nativeButton, 9);
}

TEST_F(MappingStoreTest, APadWithoutAPortNeverOverwritesItsModelsFile) {
  GameController& pad = plug(0x045E, 0x02EA, "Pad");
  load_mapping(pad);
  // Differs from the default, so a later write of default mappings would change the file's bytes.
  pad.buttonMappings[3].nativeButton = 7;
  save_gamepad_mappings();
  const auto saved = read_all(config() / "Pad_045E_02EA.controller");
  remove_controller(pad.instance);

  GameController& twin = plug(0x045E, 0x02EA, "Pad");
  SDL_SetGamepadPlayerIndex(twin.gamepad, -1);
  // The twin was never loaded and has no port; saving must neither load it nor write its model's
  // file.
  save_gamepad_mappings();
  EXPECT_FALSE(twin.mappingLoaded);
  EXPECT_EQ(read_all(config() / "Pad_045E_02EA.controller"), saved);
}

TEST_F(MappingStoreTest, AnAdapterPortTakenOffItsPortLeavesNoFileBehind) {
  GameController& adapter = plug(kGameCubeAdapterVendor, kGameCubeAdapterProduct, "Adapter");
  ASSERT_TRUE(adapter.isGameCubeAdapter);
  load_mapping(adapter);
  ASSERT_TRUE(adapter.mappingLoaded);
  SDL_SetGamepadPlayerIndex(adapter.gamepad, -1);
  // An adapter's record lies at its port's place in the file; with no port there is no place, so
  // no file is created.
  save_gamepad_mappings();
  EXPECT_FALSE(fs::exists(config() / "Adapter_057E_0337.controller"));
}

TEST_F(MappingStoreTest, AnUnwritableFileDoesNotStopTheOthers) {
  load_mapping(plug(0x054C, 0x0CE6, "Odd/Name"));
  load_mapping(plug(0x045E, 0x02EA, "Pad"));
  // Block whichever file is written first with a folder of its name; the other must still be written.
  const GameController& first = g_GameControllers.begin()->second;
  // The test does not assume that the registry keeps the order of plugging, so it looks up which
  // pad comes first.
  const bool odd_first = first.vendorId == 0x054C;
  const fs::path blocked = config() / (odd_first ? "Odd_Name_054C_0CE6.controller" : "Pad_045E_02EA.controller");
  const fs::path other = config() / (odd_first ? "Pad_045E_02EA.controller" : "Odd_Name_054C_0CE6.controller");
  // A folder cannot be opened as a file for writing, which makes the first save fail.
  fs::create_directories(blocked);
  save_gamepad_mappings();
  EXPECT_TRUE(fs::is_regular_file(other));
  EXPECT_FALSE(fs::exists(config() / "Odd"));  // the slash in the name did not make a subfolder
}

TEST_F(MappingStoreTest, KeyBindingsSurviveARestart) {
  KeyboardBindings bindings;
  bindings.fill(unbound_key_bindings());
  bindings[1].active = true;
  bindings[1].buttons[4].keyCode = 40;
  save_keyboard_bindings(bindings);
  KeyboardBindings back;
  // Unbound beforehand, so key 40 and the active flag can come only from the file.
  back.fill(unbound_key_bindings());
  load_keyboard_bindings(back);
  EXPECT_TRUE(back[1].active);
  EXPECT_EQ(back[1].buttons[4].keyCode, 40);
  EXPECT_FALSE(back[0].active);
}

}  // namespace
}  // namespace orlith::input
