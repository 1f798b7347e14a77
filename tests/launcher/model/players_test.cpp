// Players, their sources and binding rows, and the matching of connected gamepads that carry a stable
// identity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// These tests drive the launcher model through its public calls and read the outcome back from its
// settings, labels and return values. Gamepad tests hand the model device lists made by a small
// builder and check which seat each instance id ends up in. The source tests change one player and
// look at what that does to the others, since a pad or a PS1 mouse can push another player's
// source aside. The remaining tests cover ports, binding row labels, the skip confirmation and
// peripherals. A host must have its config filled in before the model is initialised with it.
LauncherInputDevice pad(u32 id, const char* name, const char* guid, const char* identity) {
  LauncherInputDevice d{};
  d.instance_id = id;
  std::strcpy(d.name, name);
  std::strcpy(d.guid, guid);
  std::strcpy(d.identity, identity);
  return d;
}

// Two identities of 64 characters that differ in every position, so no partial comparison can
// confuse them.
const std::string kIdA(64, 'a');
const std::string kIdB(64, 'b');
constexpr const char* kGuid = "030000005e0400008e02000010010000";

// The host is declared before the model, so the model is released first, while the settings and
// config it was initialised with still exist.
struct Fixture {
  LauncherTestHost host{"wii"};
  ModelHolder m;
  Fixture() {
    host.config.players = 4;
    m.init(&host.settings, &host.config);
  }
};

// Lists with identities, which only pads with a device node or a serial have; the lists that the polling
// builds from SDL's virtual pads are matched in tests/launcher/model_pads.
TEST(LauncherPads, AReconnectedPadWithTheSameIdentityReturnsToItsPlayer) {
  Fixture f;
  LauncherModel* m = f.m.get();
  const LauncherInputDevice before = pad(3, "Pad Pro", kGuid, kIdA.c_str());
  // Seats count from 0, so this is the third player, and the null check of the next steps is about
  // that seat alone.
  launcher_model_set_physical_source(m, 2, &before);
  launcher_model_sync_physical_sources(m, nullptr, 0);
  // Both forms of an empty list are tried: a null pointer, and a valid pointer with a count of 0.
  // The count decides, so the device behind the pointer must not be seated. The label stays, which
  // lets the page still name the missing pad.
  launcher_model_sync_physical_sources(m, &before, 0);
  EXPECT_EQ(m->gamepad_instance[2], 0);
  EXPECT_STREQ(launcher_model_player_src_label(m, 2), "Pad Pro");
  // The wrong pad comes first, so a match by list position would seat 11. The returning pad has a
  // new instance id, 12 instead of 3, so the old id can't find it either.
  const LauncherInputDevice pads[] = {pad(11, "Other Pad", "0300", kIdB.c_str()),
                                      pad(12, "Pad Pro", kGuid, kIdA.c_str())};
  launcher_model_sync_physical_sources(m, pads, 2);
  EXPECT_EQ(m->gamepad_instance[2], 12);
  // The slot holds the instance id plus one, 12 + 1 = 13, which keeps 0 free to mean no pad.
  EXPECT_EQ(m->settings.controller_slot[2], 13);
}

TEST(LauncherPads, AFreshSeatTakesTheOnlyPadUnlessAnotherSeatSharesItsGuid) {
  Fixture f;
  LauncherModel* m = f.m.get();
  m->settings.controller_source[0] = kSourceGamepad;
  const LauncherInputDevice only = pad(6, "Pad Pro", kGuid, kIdA.c_str());
  launcher_model_sync_physical_sources(m, &only, 1);
  EXPECT_EQ(m->gamepad_instance[0], 6);
  // Seating a pad also writes its identity into the settings, which is what a later reconnection
  // is matched by.
  EXPECT_EQ(std::string(m->settings.controller_identity[0]), kIdA);
  // The holder releases and refills the same LauncherModel, so the pointer is unchanged but the
  // seat taken above is gone.
  f.m.init(&f.host.settings, &f.host.config);
  m = f.m.get();
  m->settings.controller_source[0] = kSourceGamepad;
  m->settings.controller_source[1] = kSourceGamepad;
  // One pad and two fresh seats waiting for a gamepad: the pad could belong to either, so seat 0
  // stays empty and its label asks for a choice.
  launcher_model_sync_physical_sources(m, &only, 1);
  EXPECT_EQ(m->gamepad_instance[0], 0);
  EXPECT_STREQ(m->gamepad_label[0], "Gamepad (choose device)");
  const int too_many = 9;
  std::vector<LauncherInputDevice> many(too_many, only);
  // The changed first letter is a marker: had the call rewritten the label for even one of the
  // nine devices, the x would be gone.
  m->gamepad_label[0][0] = 'x';
  launcher_model_sync_physical_sources(m, many.data(), too_many);  // refused whole
  EXPECT_EQ(m->gamepad_label[0][0], 'x');
}

TEST(LauncherSources, KeyboardAndPadFollowThePadType) {
  LauncherTestHost host("snes");
  host.config.cap_pad_modes = 1;
  host.config.cap_pad_mode_buttons = 1;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // Choosing a source also sets the pad mode when the host offers modes: 2 for the keyboard, 1 for
  // a gamepad.
  launcher_model_set_source(m.get(), 0, kSourceKeyboard, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.pad_mode[0], 2);
  launcher_model_set_source(m.get(), 0, kSourceGamepad, 4, "Pad", "g");
  EXPECT_EQ(m->settings.pad_mode[0], 1);
  // One gamepad serves one SNES player.
  launcher_model_set_source(m.get(), 1, kSourceGamepad, 4, "Pad", "g");
  // Player 0 loses both the source and the slot when player 1 takes pad 4. A slot left behind
  // would still point at a pad that now serves someone else.
  EXPECT_EQ(m->settings.controller_source[0], kSourceNone);
  EXPECT_EQ(m->settings.controller_slot[0], 0);
  launcher_model_set_source(m.get(), 2, kSourcePs1Mouse, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.controller_source[2], kSourceNone);  // not a PS1 host
  // Three steps bring the player back to no source. The mouse is not among them on this host.
  for (int kind : {kSourceKeyboard, kSourceGamepad, kSourceNone}) {
    launcher_model_cycle_player_src(m.get(), 3);
    EXPECT_EQ(m->settings.controller_source[3], kind);
  }
}

TEST(LauncherSources, ThePs1MouseSharesTheTwoPortsWithThePad) {
  LauncherTestHost host("psx");
  // One player is configured, yet two become visible below, because the mouse and the pad each
  // occupy a port.
  host.config.players = 1;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  launcher_model_set_primary_source(m.get(), kSourceGamepad, 2, "Pad", "g1");
  // The pad has to be chosen first: the test needs it in port 1 so that the mouse has something to
  // move aside.
  launcher_model_set_primary_source(m.get(), kSourcePs1Mouse, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.controller_source[0], kSourcePs1Mouse);
  EXPECT_EQ(m->settings.controller_source[1], kSourceGamepad);  // the pad moved to port 2
  // This port number counts from 1, whereas the settings arrays count from 0.
  EXPECT_EQ(launcher_model_mouse_pair_port(m.get()), 1);
  EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
  launcher_model_set_mouse_pair_port(m.get(), 2);
  EXPECT_EQ(m->settings.controller_source[1], kSourcePs1Mouse);
  // Moving the mouse to port 2 swaps the pair, so the pad with instance id 2 is back at index 0
  // with slot 2 + 1 = 3.
  EXPECT_EQ(m->settings.controller_slot[0], 3);
}

TEST(LauncherPlayers, TabsPortsAndBindingRows) {
  LauncherTestHost host("wii");
  host.config.players = 4;
  // Bits 1 and 3 are set, so there are two tabs despite four players: tab 0 maps to port 1 and tab
  // 1 to port 3. Tab 2 has no bit left and gives -1.
  host.config.port_mask = 0b1010;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_EQ(launcher_model_player_tabs(m.get()), 2);
  EXPECT_EQ(launcher_model_controller_port(m.get(), 0), 1);
  EXPECT_EQ(launcher_model_controller_port(m.get(), 1), 3);
  EXPECT_EQ(launcher_model_controller_port(m.get(), 2), -1);
  EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 15);
  EXPECT_STREQ(launcher_model_button_label(m.get(), 40), "?");
  // A step far beyond the range is clamped to 100, not refused.
  launcher_model_deadzone_delta(m.get(), 0, 1000);
  EXPECT_EQ(m->settings.gamepad_deadzone[0], 100);
  // Turning the skip on only opens a confirmation, and the setting changes once that is accepted.
  // Turning it off again takes effect at once.
  launcher_model_request_skip_toggle(m.get());
  EXPECT_TRUE(m->skip_confirm_open);
  launcher_model_skip_confirm(m.get());
  EXPECT_EQ(m->settings.skip_launcher, 1);
  launcher_model_request_skip_toggle(m.get());
  EXPECT_EQ(m->settings.skip_launcher, 0);
}

// Row labels follow the order of the store that keeps each console's keys; consoles on the generic key
// store read as the launcher's button names; rows past what any store names, and the host's extra rows
// where there are none, read "?".
TEST(LauncherPlayers, BindingRowLabelsFollowTheStoresOrder) {
  struct Case {
    const char* console;
    std::vector<std::string> labels;  // rows 0.. of the profile
  };
  const std::vector<Case> cases = {
      {"SEGA GENESIS", {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"}},
      {"NINTENDO", {"Up", "Down", "Left", "Right", "A", "B", "Start", "Select"}},
      {"GAME BOY COLOR", {"Up", "Down", "Left", "Right", "A", "B", "Start", "Select"}},
      {"GAME BOY ADVANCE", {"Up", "Down", "Left", "Right", "A", "B", "L", "R", "Start", "Select"}},
      {"3DO", {"Up", "Down", "Left", "Right", "A", "B", "X", "L", "R", "Start", "Select"}},
      {"NINTENDO 64",
       {"A", "B", "Z", "Start", "DPad Up", "DPad Down", "DPad Left", "DPad Right", "L", "R", "C-Up", "C-Down", "C-Left",
        "C-Right", "Stick Up", "Stick Down", "Stick Left", "Stick Right"}},
      {"PLAYSTATION", {"Up",    "Down",    "Left",    "Right",    "Triangle", "Circle",  "Cross",   "Square",
                       "L1",    "L2",      "R1",      "R2",       "L3",       "R3",      "Start",   "Select",
                       "LS Up", "LS Down", "LS Left", "LS Right", "RS Up",    "RS Down", "RS Left", "RS Right"}},
      {"PLAYSTATION 2", {"Up", "Down", "Left", "Right", "Triangle"}},
      {"NINTENDO WII",
       {"Up", "Down", "Left", "Right", "1", "2", "+", "-", "A", "B", "HOME", "Pointer up", "Pointer down",
        "Pointer left", "Pointer right"}},
  };
  // Each console gets a new host and model, so no labels carry over. A list may be shorter than
  // its profile: PLAYSTATION 2 checks just its first five rows.
  for (const Case& c : cases) {
    TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
    host.console_name = c.console;
    ModelHolder m;
    m.init(nullptr, &host);
    for (std::size_t row = 0; row < c.labels.size(); ++row) {
      EXPECT_EQ(launcher_model_button_label(m.get(), static_cast<int>(row)), c.labels[row]) << c.console << " " << row;
    }
    // The longest list, PLAYSTATION, fills rows 0 to 23, so row 24 is the first one past it.
    EXPECT_STREQ(launcher_model_button_label(m.get(), 24), "?") << c.console;
  }
  // The generic rows are the launcher's own button names.
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.console_name = "SUPER NINTENDO";
  ModelHolder m;
  m.init(nullptr, &host);
  for (int row = 0; row < 12; ++row) EXPECT_STREQ(launcher_model_button_label(m.get(), row), launcher_button_name(row));
}

TEST(LauncherPeripherals, RefuseAnInvalidSelectionAndKeepTheHostsError) {
  LauncherTestHost host("wii");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  TrelkLauncherCPeripheralConfig selection{};
  selection.choice = 2;  // a storage image needs a path
  EXPECT_FALSE(launcher_model_set_peripheral(m.get(), 0, &selection));
  // The refusal is reported through the host's own peripheral entry, where the page can read it,
  // as well as by the return value.
  EXPECT_STREQ(host.peripherals[0].error, "Select a valid device and image first.");
  std::strcpy(selection.path, "/sd/card.img");
  // From here on the selection is valid and stays the same, so the host's answer alone decides
  // between failure and success.
  host.answer_once("host.peripheral_attach", 0);
  EXPECT_FALSE(launcher_model_set_peripheral(m.get(), 0, &selection));
  EXPECT_STREQ(host.peripherals[0].error, "The device could not be attached.");
  host.answer("host.peripheral_attach", 1);
  EXPECT_TRUE(launcher_model_set_peripheral(m.get(), 0, &selection));
  EXPECT_EQ(host.peripherals[0].applied, 1);
  EXPECT_STREQ(host.peripherals[0].config.path, "/sd/card.img");
  // The same selection was just accepted for index 0, so these two refusals come from the index.
  EXPECT_FALSE(launcher_model_set_peripheral(m.get(), 3, &selection));
  EXPECT_FALSE(launcher_model_set_peripheral(m.get(), -1, &selection));
}

}  // namespace
