// Gamepad and keyboard profiles through the binding adapter: the SNES map and profiles in config.ini, the
// N64 and PS1 profiles in input.ini with real SDL virtual gamepads, and the keyboard-profile folder.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/binds/snes_gamepad.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/environment.hpp"
#include "stores/outside_tools.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"
#include "support/virtual_gamepads.hpp"

namespace sablon::testing {
namespace {

// Writes the text byte for byte, replacing what was there. The folder must already exist, since
// opening a stream does not create one.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Fixture for one or more launcher runs over the same temporary folder. start() makes a new host
// and model, the test then sets players and pads, and load() reads the files into the model.
// Keeping the two apart lets a test set up the controller fields the load works from. The files
// outlive a second start(), which is how a test plays the next run.
struct ConsoleRun : ::testing::Test {
  TemporaryFolder folder{"profiles"};
  std::string config = folder.file("config.ini");
  std::string binding;
  std::unique_ptr<LauncherTestHost> host;
  LauncherModel model{};

  void TearDown() override { launcher_model_release(&model); }
  void start(const char* id, const char* file, int players = 0) {
    host = std::make_unique<LauncherTestHost>(id);
    // The console's id is part of the name, so consoles started in one test do not read each
    // other's bindings. config.ini is shared.
    binding = folder.file(std::string(id) + "-" + file);
    host->config.settings_path = config.c_str();
    host->config.keybinds_path = binding.c_str();
    launcher_model_release(&model);
    model = LauncherModel{};
    launcher_model_init(&model, &host->settings, &host->config, nullptr);
    // Zero keeps the count the model chose for the console.
    if (players > 0) model.player_count = players;
  }
  void load() { launcher_binds_load(&model, config.c_str(), binding.c_str()); }
  // Takes the player from 0, as the settings arrays do, while most adapter calls take it from 1.
  void pad_player(int p, const char* guid) {
    model.settings.controller_source[p] = kSourceGamepad;
    std::strcpy(model.settings.controller_guid[p], guid);
  }
  // Evaluates a Python expression in which c is the parsed config.ini. The answer ends in a line
  // break, so expected texts do too.
  std::string ini(const std::string& expression) { return python_ini(config, expression); }
};

// The record starts zeroed and the copies stop one short of each array, so longer texts are cut
// but still terminated.
LauncherInputDevice device(u32 id, const char* name, const char* guid) {
  LauncherInputDevice d{};
  d.instance_id = id;
  std::strncpy(d.name, name, sizeof d.name - 1);
  std::strncpy(d.guid, guid, sizeof d.guid - 1);
  return d;
}

// 32 characters each, different in the middle but with the same last eight, 01000000, which is the
// part that a made-up controller name shows.
constexpr const char* kGuidA = "03000000aaaa0000bbbb000001000000";
constexpr const char* kGuidB = "03000000cccc0000dddd000001000000";

using SnesGamepads = ConsoleRun;

TEST_F(SnesGamepads, TheMapKeepsItsDefaultsBeyondTheListedTokens) {
  // Player 1 lists two tokens and a comment, player 2's key is in lower case, and player 3's line
  // is under the wrong section. Positions that are not listed keep their defaults.
  write_file(config,
             "[GamepadMap]\n"
             "Controls = A, B  # mine\n"
             "controlsp2 = Y\n"
             "[Other]\n"
             "ControlsP3 = X\n");
  start("snes", "keybinds.ini");
  pad_player(0, kGuidA);
  load();
  EXPECT_STREQ(model.pad_labels[0][0], "A");
  EXPECT_STREQ(model.pad_labels[0][1], "B");
  EXPECT_STREQ(model.pad_labels[0][2], "D-Pad Left");
  EXPECT_STREQ(model.pad_labels[0][8], "L1");
  EXPECT_STREQ(model.pad_labels[1][0], "Y");
  EXPECT_STREQ(model.pad_labels[2][0], "D-Pad Up");

  // Sets the button the row already has, so the label stays, but the write puts the whole map of
  // twelve tokens in the file. Tokens follow the map's order, not the rows': row 8 is the eleventh
  // token, Lb.
  launcher_binds_set_pad_button(&model, 1, 8, 1, 9, 0);
  EXPECT_STREQ(model.pad_labels[0][8], "L1");
  EXPECT_EQ(ini("c['GamepadMap']['Controls']"), "A, B, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n");
  launcher_binds_set_pad_button(&model, 1, 8, 2, 4, -1);  // a trigger pulled the wrong way changes nothing
  launcher_binds_set_pad_button(&model, 1, 9, 2, 5, 1);
  launcher_binds_set_pad_button(&model, 1, 11, 0, 0, 0);
  // Button 15 has no effect here: the first token is still A in the map read below.
  launcher_binds_set_pad_button(&model, 1, 0, 1, 15, 0);
  EXPECT_STREQ(model.pad_labels[0][9], "R2");
  EXPECT_STREQ(model.pad_labels[0][11], "(unbound)");
  // Row 11 is the fifth token. Clearing it leaves an empty place between the commas, because
  // dropping the token would move each later one to the wrong button.
  EXPECT_EQ(ini("c['GamepadMap']['Controls']"), "A, B, DpadLeft, DpadRight, , Start, B, A, Y, X, Lb, R2\n");
  // Only the line in [GamepadMap] is rewritten; a key of the same kind under another section is
  // left as it was.
  EXPECT_EQ(ini("c['Other']['ControlsP3']"), "X\n");
  launcher_binds_reset_player(&model, 1);
  EXPECT_STREQ(model.pad_labels[0][0], "D-Pad Up");
}

// The written map ends in ", " when its last position is unbound; read again, that position stays empty.
TEST_F(SnesGamepads, AnEmptyLastPositionStaysUnbound) {
  // The comma after A makes a second, empty token, so position 1 is unbound. Position 2 lies
  // beyond the list and keeps its default.
  write_file(config, "[GamepadMap]\nControlsP2 = A,\n");
  start("snes", "keybinds.ini", 2);
  pad_player(0, kGuidA);
  load();
  EXPECT_STREQ(model.pad_labels[1][0], "A");
  EXPECT_STREQ(model.pad_labels[1][1], "(unbound)");
  EXPECT_STREQ(model.pad_labels[1][2], "D-Pad Left");
  launcher_binds_set_pad_button(&model, 1, 9, 0, 0, 0);  // R is the map's last position
  EXPECT_EQ(ini("c['GamepadMap']['Controls']"),
            "DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb,\n");
  // Reads the map back from the file, so the label shows what was stored and not what the edit
  // left in memory.
  launcher_binds_refresh(&model);
  EXPECT_STREQ(model.pad_labels[0][9], "(unbound)");
  // The raw order counts players and positions from 0, so this is player 1's twelfth token.
  EXPECT_EQ(snes_gamepad_read_config_order(0)[11], "");
}

TEST_F(SnesGamepads, AStoredTokenWithALineBreakNeverBlocksACapture) {
  write_file(config, "[GamepadMap]\nControls = A\rB, X\n");
  start("snes", "keybinds.ini");
  pad_player(0, kGuidA);
  load();
  // The whole map is written on each capture, so the bad token has to be written too. It becomes
  // empty and the new button is stored; refusing the map because of it would lose the capture.
  launcher_binds_set_pad_button(&model, 1, 1, 1, 3, 0);
  EXPECT_STREQ(model.pad_labels[0][1], "Y");
  // Compares the file's text directly, as a carriage return left in it could pass for a line end
  // in an ini reader.
  EXPECT_EQ(read_text(config), "[GamepadMap]\nControls = , Y, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n");
}

TEST_F(SnesGamepads, ProfilesAreSavedAppliedAndDeletedByGuid) {
  start("snes", "keybinds.ini");
  pad_player(0, kGuidA);
  load();
  EXPECT_FALSE(launcher_binds_snes_profile_exists(&model, 1));
  launcher_binds_set_pad_button(&model, 1, 4, 1, 2, 0);
  // Above the range on purpose: the profile stores 100.
  model.settings.gamepad_deadzone[0] = 140;
  std::strcpy(model.gamepad_label[0], "Pad One");
  launcher_binds_save_snes_gamepad(&model, 1);
  // Besides changing the name, a rename sets NameCustom to 1, which marks the name as the user's
  // choice.
  launcher_binds_rename_snes_gamepad(&model, 1, "Mine");
  EXPECT_TRUE(launcher_binds_snes_profile_exists(&model, 1));
  const std::string section = std::string("c['Controller.") + kGuidA + "']";
  EXPECT_EQ(ini(section + "['Deadzone'], " + section + "['Name'], " + section + "['NameCustom']"), "100 Mine 1\n");

  // Another player on the same pad takes the profile: its map, deadzone and name.
  pad_player(1, kGuidA);
  launcher_binds_apply_snes_pad_profile(&model, 2);
  EXPECT_EQ(model.settings.gamepad_deadzone[1], 100);
  EXPECT_STREQ(model.gamepad_label[1], "Mine");
  EXPECT_STREQ(model.pad_labels[1][4], "X");

  launcher_binds_delete_snes_gamepad(&model, 1);
  EXPECT_FALSE(launcher_binds_snes_profile_exists(&model, 1));
  // Deleting empties the section's values and sets NameCustom back to 0, but the section itself
  // stays. A profile therefore exists by its contents, not by its heading.
  EXPECT_EQ(ini("repr(" + section + "['Controls']), repr(" + section + "['Name']), " + section + "['NameCustom']"),
            "'' '' 0\n");
  // With the profile gone, applying it gives the default deadzone of 10 and not the 100 from
  // before.
  launcher_binds_apply_snes_pad_profile(&model, 2);
  EXPECT_EQ(model.settings.gamepad_deadzone[1], 10);
}

TEST_F(SnesGamepads, ANameWithALineBreakIsKeptOnItsOwnLine) {
  start("snes", "keybinds.ini");
  load();
  // A pad's own name can hold a line break; as the profile's Name it must neither open a section nor be lost.
  model.settings.controller_source[0] = kSourceGamepad;
  const LauncherInputDevice pads[] = {device(3, "Pad\n[Injected]", kGuidA)};
  // Player 1 wants a gamepad but has no GUID yet, so the connected pad is handed to that player.
  // The profile's section is named after this GUID, hence the assertion before the save.
  launcher_binds_hydrate_snes_pad_names(&model, pads, 1);
  ASSERT_STREQ(model.settings.controller_guid[0], kGuidA);
  launcher_binds_save_snes_gamepad(&model, 1);
  const std::string section = std::string("c['Controller.") + kGuidA + "']";
  // The line break in the name became one blank, and the list of sections proves that [Injected]
  // did not open one.
  EXPECT_EQ(ini("c.sections(), " + section + "['Name']"),
            std::string("['Controller.") + kGuidA + "'] Pad [Injected]\n");

  // Each break character turns into a blank of its own, so the pair after Mine gives two.
  launcher_binds_rename_snes_gamepad(&model, 1, "Mine\r\nx = 1");
  EXPECT_EQ(ini("c.sections(), repr(" + section + "['Name']), " + section + "['NameCustom']"),
            std::string("['Controller.") + kGuidA + "'] 'Mine  x = 1' 1\n");
}

TEST_F(SnesGamepads, EachPadServesOnePlayerAndTheLowerSeatKeepsIt) {
  write_file(config, std::string("[Controller.") + kGuidA + "]\nName = Stored\n");
  start("snes", "keybinds.ini", 3);
  pad_player(0, kGuidA);
  pad_player(1, kGuidA);
  model.settings.controller_slot[1] = 8;  // it held the pad last; the lower seat holds none to keep
  model.settings.controller_source[2] = kSourceGamepad;
  load();
  // A slot is the instance id plus 1, with 0 for none, so pad 7 belongs in slot 8. Player 2
  // already has that slot and keeps the pad although player 1 names the same GUID; seat order
  // decides only when both held it.
  const LauncherInputDevice pads[] = {device(7, "Pad", kGuidA), device(9, "Other pad", kGuidB)};
  launcher_binds_hydrate_snes_pad_names(&model, pads, 2);
  EXPECT_EQ(model.settings.controller_slot[1], 8);
  EXPECT_EQ(model.gamepad_instance[1], 7);
  EXPECT_EQ(model.settings.controller_slot[0], 0);
  // A second pass over the same pads must not move any of them. It also shows that a profile's
  // stored name wins over the name the device reports.
  launcher_binds_hydrate_snes_pad_names(&model, pads, 2);
  EXPECT_EQ(model.settings.controller_slot[1], 8);
  EXPECT_STREQ(model.gamepad_label[1], "Stored");
  EXPECT_STREQ(model.settings.controller_guid[2], kGuidB);  // the player without a pad took the free one
  EXPECT_STREQ(model.gamepad_label[2], "Other pad");
}

using Ps1Gamepads = ConsoleRun;

TEST_F(Ps1Gamepads, StoredNamesAndDeadzonesComeBackWithoutThePads) {
  start("psx", "keybinds.ini", 3);
  model.settings.multitap = 1;
  pad_player(0, kGuidA);
  pad_player(2, "abc");
  load();
  // A pad without a stored name is called by the last eight characters of its GUID; a GUID as
  // short as abc is shown whole.
  EXPECT_EQ(std::string(model.gamepad_label[0]), std::string("Controller \u2026") + (kGuidA + 24));
  EXPECT_STREQ(model.gamepad_label[2], "Controller abc");
  // Beyond the range on purpose; the next run reads it back as 100.
  model.settings.gamepad_deadzone[0] = 250;
  launcher_binds_save_psx_gamepad(&model, 1);
  launcher_binds_rename_psx_gamepad(&model, 1, "Blue pad");
  model.settings.gamepad_deadzone[2] = 7;
  launcher_binds_save_psx_gamepad(&model, 3);
  EXPECT_EQ(launcher_binds_psx_known_count(), 2);

  // The next run: a player without a pad takes a known one that no other player uses.
  start("psx", "keybinds.ini", 3);
  model.settings.multitap = 1;
  pad_player(0, kGuidA);
  model.settings.controller_source[1] = kSourceGamepad;
  load();
  EXPECT_STREQ(model.gamepad_label[0], "Blue pad");
  // This call is given 0 for the player whose deadzone is at index 0, while the save and rename
  // calls above take 1 for the same player.
  launcher_binds_apply_psx_pad_profile(&model, 0);
  EXPECT_EQ(model.settings.gamepad_deadzone[0], 100);
  // No pad is connected. Player 2 is given abc because player 1 already uses the other known pad,
  // and the instance stays 0 since there is no device behind it.
  launcher_binds_sync_psx_pad_sources(&model, nullptr, 0);
  EXPECT_STREQ(model.settings.controller_guid[1], "abc");
  EXPECT_STREQ(model.gamepad_label[1], "Controller abc");
  EXPECT_EQ(model.gamepad_instance[1], 0);
  char guid[40], name[64];
  ASSERT_TRUE(launcher_binds_psx_known_at(0, guid, sizeof guid, name, sizeof name));
  // Known pads are counted from 0, so with two of them index 2 is the first past the end.
  EXPECT_FALSE(launcher_binds_psx_known_at(2, guid, sizeof guid, name, sizeof name));
}

// Real gamepads as SDL reports them: instance id, name and GUID text.
struct VirtualPads : ConsoleRun {
  VirtualGamepads gamepads;
  void SetUp() override { ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
  // The virtual pads are detached while SDL's gamepad subsystem still runs, and only then is it
  // shut down. The base class is called last because it releases the model.
  void TearDown() override {
    gamepads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    ConsoleRun::TearDown();
  }
  // Pads of one product share a GUID.
  void attach(const char* name, u16 product) {
    SDL_VirtualJoystickDesc desc;
    // Clears the description and records its size, so fields not set below are zero.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.name = name;
    // A failed assertion leaves only this method, not the test, so the tests also check how many
    // pads are connected.
    ASSERT_NE(gamepads.attach(desc), 0u);
  }
  // Builds the device list a launcher would pass in, in SDL's own order. SDL allocates the id
  // array and the caller must free it, after the last use of ids.
  std::vector<LauncherInputDevice> connected() {
    std::vector<LauncherInputDevice> list;
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    for (int i = 0; i < count; ++i) {
      // A GUID's text is 32 hexadecimal digits and a terminator.
      char guid[33];
      SDL_GUIDToString(SDL_GetGamepadGUIDForID(ids[i]), guid, sizeof guid);
      const char* name = SDL_GetGamepadNameForID(ids[i]);
      list.push_back(device(ids[i], name != nullptr ? name : "Gamepad", guid));
    }
    SDL_free(ids);
    return list;
  }
};

TEST_F(VirtualPads, ThePs1LaunchGivesEachPadPlayerAPadAndStoresItsProfile) {
  // Two pads with one GUID and a third whose name tries to open a section and set a key. Only two
  // profiles can result, because they are kept by GUID.
  attach("Twin pad", 1);
  attach("Twin pad", 1);
  attach("Bad\r\n[mapping]\nup = a", 2);
  const std::vector<LauncherInputDevice> pads = connected();
  ASSERT_EQ(pads.size(), 3u);
  ASSERT_STREQ(pads[0].guid, pads[1].guid);
  start("psx", "keybinds.ini", 3);
  model.settings.multitap = 1;
  for (int p = 0; p < 3; ++p) model.settings.controller_source[p] = kSourceGamepad;
  load();
  launcher_binds_sync_psx_pad_sources(&model, pads.data(), static_cast<int>(pads.size()));
  EXPECT_STREQ(model.settings.controller_guid[0], pads[0].guid);
  EXPECT_STREQ(model.settings.controller_guid[1], pads[2].guid);  // the twin's GUID is in use
  EXPECT_EQ(model.gamepad_instance[0], static_cast<s32>(pads[0].instance_id));
  // Writes input.ini beside config.ini, with the pads' names and a mapping section for each GUID.
  launcher_binds_prepare_psx_launch(&model, pads.data(), static_cast<int>(pads.size()));

  const std::string input = folder.file("input.ini");
  const std::string twin = pads[0].guid, odd = pads[2].guid;
  // SDL decides which GUID is smaller, so the expected list puts the two in order itself to match
  // Python's sorting.
  EXPECT_EQ(python_ini(input, "sorted(c.sections())"), "['controller', 'gamepads', 'mapping', 'mapping." +
                                                           std::min(twin, odd) + "', 'mapping." + std::max(twin, odd) +
                                                           "']\n");
  EXPECT_EQ(python_ini(input, std::string("c['gamepads']['") + pads[0].guid + "']"), "Twin pad\n");
  // The carriage return and line feed became two blanks and the later line feed one, which keeps
  // the name on a single line.
  EXPECT_EQ(python_ini(input, std::string("c['gamepads']['") + pads[2].guid + "']"), "Bad  [mapping] up = a\n");
  EXPECT_EQ(launcher_binds_psx_known_count(), 2);
  EXPECT_FALSE(launcher_binds_psx_name_is_custom(pads[0].guid));

  launcher_binds_rename_psx_gamepad(&model, 1, "Left hand");
  EXPECT_TRUE(launcher_binds_psx_name_is_custom(pads[0].guid));
  // Syncing sees the device's own name, Twin pad, again; a name the user gave has to win over it.
  launcher_binds_sync_psx_pad_sources(&model, pads.data(), static_cast<int>(pads.size()));
  EXPECT_STREQ(model.gamepad_label[0], "Left hand");
  // Deleting removes the pad from the known ones, 2 down to 1, and moves its player to the
  // keyboard.
  launcher_binds_delete_psx_gamepad(&model, 1);
  EXPECT_EQ(model.settings.controller_source[0], kSourceKeyboard);
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
}

// A gamepad player that first gets its pad at the start of the game is stored like the others.
TEST_F(VirtualPads, ThePs1LaunchStoresAPadItHandsOutItself) {
  attach("Late pad", 4);
  const std::vector<LauncherInputDevice> pads = connected();
  ASSERT_EQ(pads.size(), 1u);
  start("psx", "keybinds.ini", 2);
  model.settings.controller_source[0] = kSourceGamepad;
  load();
  // There is no sync call before this one, so the launch step itself must assign the pad, and
  // store it after assigning.
  launcher_binds_prepare_psx_launch(&model, pads.data(), static_cast<int>(pads.size()));
  EXPECT_STREQ(model.settings.controller_guid[0], pads[0].guid);
  EXPECT_EQ(model.gamepad_instance[0], static_cast<s32>(pads[0].instance_id));
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
  EXPECT_EQ(python_ini(folder.file("input.ini"), std::string("c['gamepads']['") + pads[0].guid + "']"), "Late pad\n");
}

// Two pads of one product share a GUID; two SNES players that both last held the first one: the lower
// seat keeps it and the other takes the twin, or is left without a pad when only one is connected.
TEST_F(VirtualPads, TheLowerSnesSeatKeepsAPadBothHeld) {
  attach("Twin pad", 5);
  attach("Twin pad", 5);
  const std::vector<LauncherInputDevice> pads = connected();
  ASSERT_EQ(pads.size(), 2u);
  ASSERT_STREQ(pads[0].guid, pads[1].guid);
  start("snes", "keybinds.ini", 2);
  for (int p : {0, 1}) {
    pad_player(p, pads[0].guid);
    // Both players claim the first pad by its slot, the instance id plus 1.
    model.settings.controller_slot[p] = static_cast<s32>(pads[0].instance_id) + 1;
  }
  load();
  // Passes a count of 1, so the twin counts as not connected and the second player's slot falls to
  // 0.
  launcher_binds_hydrate_snes_pad_names(&model, pads.data(), 1);
  EXPECT_EQ(model.gamepad_instance[0], static_cast<s32>(pads[0].instance_id));
  EXPECT_EQ(model.settings.controller_slot[1], 0);
  // The call above cleared the second player's slot, so both claims are made again before the twin
  // is shown.
  for (int p : {0, 1}) model.settings.controller_slot[p] = static_cast<s32>(pads[0].instance_id) + 1;
  launcher_binds_hydrate_snes_pad_names(&model, pads.data(), 2);
  EXPECT_EQ(model.gamepad_instance[0], static_cast<s32>(pads[0].instance_id));
  EXPECT_EQ(model.gamepad_instance[1], static_cast<s32>(pads[1].instance_id));
  EXPECT_EQ(model.settings.controller_slot[1], static_cast<s32>(pads[1].instance_id) + 1);
  EXPECT_STREQ(model.gamepad_label[1], "Twin pad");
}

TEST_F(VirtualPads, DeletingAnN64ProfileSendsItsPlayersToTheKeyboard) {
  attach("N64 pad", 3);
  const std::vector<LauncherInputDevice> pads = connected();
  ASSERT_EQ(pads.size(), 1u);
  start("n64", "input.cfg", 4);
  // Players 2 and 4 share a pad and player 3 has another one, to show how far the delete reaches.
  for (int p : {1, 3}) pad_player(p, pads[0].guid);
  pad_player(2, kGuidB);
  load();
  // Gamepad is only a general label and not a name worth storing, so the save replaces it with one
  // made from the GUID.
  std::strcpy(model.gamepad_label[1], "Gamepad");
  model.settings.gamepad_deadzone[1] = 33;
  launcher_binds_save_n64_gamepad(&model, 2);
  const std::string expected_name = std::string("Controller \u2026") + (pads[0].guid + 24);
  EXPECT_EQ(model.gamepad_label[1], expected_name);
  const std::string input = folder.file("input.ini");
  EXPECT_EQ(python_ini(input, std::string("c['gamepads']['") + pads[0].guid + "']"), expected_name + "\n");
  // Asked for through player 4, but it acts on the GUID: player 2 goes to the keyboard as well,
  // and player 3 stays on a gamepad.
  launcher_binds_delete_n64_gamepad(&model, 4);
  EXPECT_EQ(model.settings.controller_source[1], kSourceKeyboard);
  EXPECT_EQ(model.settings.controller_source[3], kSourceKeyboard);
  EXPECT_EQ(model.settings.controller_source[2], kSourceGamepad);
}

// Keyboard profiles through the adapter, in the folder the environment names.
struct KeyboardProfiles : ConsoleRun {
  // Only the path is made here, not the folder, so a test can check that nothing created it.
  std::string dir = folder.file("profiles");
  void SetUp() override {
    sablon::platform::set_environment_variable("TRELK_UI_KEYBOARD_PROFILES_DIR", dir);
    sablon::platform::set_environment_variable("OSTRAND_KEYBOARD_PROFILES_DIR", dir + "/ostrand");
  }
  // Unsets both variables, since the environment belongs to the process and would send later tests
  // to a deleted folder.
  void TearDown() override {
    sablon::platform::set_environment_variable("TRELK_UI_KEYBOARD_PROFILES_DIR", std::nullopt);
    sablon::platform::set_environment_variable("OSTRAND_KEYBOARD_PROFILES_DIR", std::nullopt);
    ConsoleRun::TearDown();
  }
  // Returns the name of the profile whose keys the player has, or (none) if no profile has them.
  // The buffer holds 32 characters and a terminator, and is copied into the string before it goes
  // out of scope.
  std::string in_use(int player) {
    char name[33];
    return launcher_binds_kb_profile_in_use(&model, player, name, sizeof name) ? name : "(none)";
  }
};

TEST_F(KeyboardProfiles, SavedFromOnePlayerLoadedOnAnotherRenamedAndDeleted) {
  for (const char* id : {"psx", "nes", "snes"}) {
    SCOPED_TRACE(id);
    start(id, "keybinds.ini");
    load();
    ASSERT_TRUE(launcher_binds_kb_profiles_supported(&model, 3));
    // A comma and a plus sign could be taken for separators when keys are stored as text, so the
    // profile has to bring both back whole.
    launcher_binds_set_button(&model, 3, 0, SDL_SCANCODE_COMMA);
    launcher_binds_set_button(&model, 3, 1, SDL_SCANCODE_KP_PLUS);
    EXPECT_EQ(launcher_binds_kb_profile_save_as(&model, 3, "Travel", false), 0);
    EXPECT_EQ(in_use(3), "Travel");
    EXPECT_EQ(in_use(1), "Default");
    // Names are found in any case, but the profile is then reported with the spelling it was saved
    // under.
    EXPECT_EQ(launcher_binds_kb_profile_load(&model, 1, "travel"), 0);
    EXPECT_STREQ(model.key_labels[0][0], ",");
    EXPECT_STREQ(model.key_labels[0][1], "Keypad +");
    EXPECT_EQ(in_use(1), "Travel");
    // A change of case alone must not be refused as a name already taken, although the lookup sees
    // both spellings as the same.
    EXPECT_EQ(launcher_binds_kb_profile_rename(&model, "Travel", "TRAVEL"), 0);
    EXPECT_EQ(in_use(1), "TRAVEL");
    // A path out of the folder, a device name reserved on Windows, and 33 characters where 32 are
    // allowed. Each gives result 1 even with overwriting on.
    for (const char* bad : {"../x", "con", "abcdefghijklmnopqrstuvwxyz0123456"})
      EXPECT_EQ(launcher_binds_kb_profile_save_as(&model, 1, bad, true), 1) << bad;
    EXPECT_EQ(launcher_binds_kb_profile_delete(&model, "travel"), 0);
    // The player keeps the keys after the delete, but no profile has them any more. Default can
    // still be loaded although it was never saved.
    EXPECT_EQ(in_use(1), "(none)");
    EXPECT_EQ(launcher_binds_kb_profile_load(&model, 1, "Default"), 0);
    EXPECT_EQ(in_use(1), "Default");
    EXPECT_STRNE(launcher_binds_kb_profiles_dir(&model), "");
  }
}

TEST_F(KeyboardProfiles, ASaveWithoutOverwriteReplacesNoneOfManyProfiles) {
  start("nes", "keybinds.ini");
  load();
  const std::string nes_dir = std::string(launcher_binds_kb_profiles_dir(&model));
  // The folder has to be made by hand, as the files are written before the adapter has saved
  // anything.
  std::filesystem::create_directories(nes_dir);
  for (int i = 0; i < 130; ++i) write_file(nes_dir + "/p" + std::to_string(i) + ".ini", "[player1]\nup = Q\n");
  const std::string sum = sha256(nes_dir + "/p129.ini");
  char names[33][33];
  // The list stops at the caller's 33 entries, so most of the 130 profiles are not in it. The
  // checks for a taken name must still find p129, or a save would replace it.
  EXPECT_EQ(launcher_binds_kb_profile_list(&model, names, 33), 33);
  // Result 3 means the name is taken. P129 differs from the file only in case, and the checksum
  // below proves that the file was left alone.
  EXPECT_EQ(launcher_binds_kb_profile_save_as(&model, 1, "P129", false), 3);
  EXPECT_EQ(launcher_binds_kb_profile_rename(&model, "p0", "p129"), 3);
  EXPECT_EQ(sha256(nes_dir + "/p129.ini"), sum);
}

TEST_F(KeyboardProfiles, TheWiiHostOffersNone) {
  start("wii", "keybinds.ini");
  load();
  EXPECT_FALSE(launcher_binds_kb_profiles_supported(&model, 1));
  // Result 6 means this console has no keyboard profiles; overwriting makes no difference, and the
  // folder is not created either.
  EXPECT_EQ(launcher_binds_kb_profile_save_as(&model, 1, "Any", true), 6);
  EXPECT_EQ(launcher_binds_kb_keys_stamp(&model, 1), 0u);
  EXPECT_STREQ(launcher_binds_kb_profiles_dir(&model), "");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(KeyboardProfiles, TheStampFollowsTheKeys) {
  start("gb", "runtime_prefs.ini");
  load();
  const u32 before = launcher_binds_kb_keys_stamp(&model, 1);
  // Slot 1 is the row's alternate key, so the stamp has to cover alternates as well as main keys.
  launcher_binds_set_button_slot(&model, 1, 0, 1, SDL_SCANCODE_J);
  EXPECT_NE(launcher_binds_kb_keys_stamp(&model, 1), before);
  for (int k = 0; k < 8; ++k) {
    launcher_binds_set_button_slot(&model, 1, k, 0, 0);
    launcher_binds_set_button_slot(&model, 1, k, 1, 0);
  }
  u32 zeros = 0x811C9DC5u;
  // Works the stamp out by hand for cleared keys: 8 keys with 2 slots of 4 bytes make 64 zero
  // bytes, each mixed in by an exclusive or and a multiplication. Matching it fixes both the
  // method and how many bytes go in.
  for (int i = 0; i < 8 * 2 * 4; ++i) zeros = (zeros ^ 0u) * 16777619u;
  EXPECT_EQ(launcher_binds_kb_keys_stamp(&model, 1), zeros);
  // This console has no second player, and its stamp is 0, unlike that of a player whose keys are
  // all cleared.
  EXPECT_EQ(launcher_binds_kb_keys_stamp(&model, 2), 0u);
}

TEST_F(KeyboardProfiles, KeyIdsComeFromTheSystemProfilesRowLabels) {
  start("3do", "keybinds.ini");
  LauncherProfileButton rows[14]{};
  // Rows without a label get button and their index as the id, so row 2 becomes button2.
  for (int i = 0; i < 14; ++i) rows[i] = {"", i};
  rows[0].label = "C-Up";
  // Letters go to lower case and each other character becomes an underscore, so the blank, slash
  // and blank give three in start___pause.
  rows[1].label = "Start / Pause";
  LauncherSystemProfile custom = *model.system_profile;
  custom.buttons = rows;
  custom.button_count = 14;
  model.system_profile = &custom;
  load();
  ASSERT_EQ(launcher_binds_kb_profile_save_as(&model, 1, "Ids", false), 0);
  const std::string text = read_text(std::string(launcher_binds_kb_profiles_dir(&model)) + "/Ids.ini");
  // Ids are padded to nine characters to line up the equals signs, and a longer one such as
  // start___pause is not cut.
  EXPECT_NE(text.find("\nc_up      = Up\nstart___pause = Down\nbutton2   = Left\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nbutton10  = "), std::string::npos);
  EXPECT_EQ(text.find("button11"), std::string::npos);  // 11 keys on this console

  // The model points at this record, so the change counts at once. Without rows there are no ids
  // to write, and the save gives 6, as on a console without profiles.
  custom.button_count = 0;
  EXPECT_FALSE(launcher_binds_kb_profiles_supported(&model, 1));
  EXPECT_EQ(launcher_binds_kb_profile_save_as(&model, 1, "None", false), 6);
}

TEST_F(KeyboardProfiles, AGameBoyProfileWithoutAlternatesLeavesNone) {
  start("gb", "runtime_prefs.ini");
  load();
  // The default needs an alternate key here; otherwise the unbound alternates checked below would
  // prove nothing.
  ASSERT_STRNE(model.alt_key_labels[0][0], "(unbound)");
  const std::string file = folder.file("plain.ini");
  write_file(file,
             "[player1]\nup = W\ndown = S\nleft = A\nright = D\na = K\nb = J\nstart = Return\nselect = "
             "Backspace\n");
  EXPECT_EQ(launcher_binds_load_keyboard_file(&model, 1, file.c_str()), 1);
  EXPECT_STREQ(model.key_labels[0][0], "W");
  // The file names no alternates, and loading it must clear the old ones in all eight rows.
  // Keeping them would leave keys active that the profile does not list.
  for (int r = 0; r < 8; ++r) EXPECT_STREQ(model.alt_key_labels[0][r], "(unbound)") << r;
  // The file itself is good, as player 1 just loaded it; it is refused because the Game Boy has no
  // player 2.
  EXPECT_EQ(launcher_binds_load_keyboard_file(&model, 2, file.c_str()), 0);
}

}  // namespace
}  // namespace sablon::testing
