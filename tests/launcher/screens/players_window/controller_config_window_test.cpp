// The controller configuration page as a person uses it, through the launcher's capture routing: the PS1
// keyboard grid (Primary and Alternate keys, a key bound twice, right-click clearing), the PS1 gamepad
// grid and an assist chord with SDL virtual gamepads, the gamepad rename dialog, and the pak, mouse,
// motion and zapper cards.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/input_sources.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/shell/input.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace {

using players_window::settle;
using sablon::testing::HostedModel;
using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;
using Step = std::function<bool()>;

// Pixels of `shot` within x0..x1 and y0..y1 (ends excluded) drawn in `colour`, give or take a little.
template <typename Shot>
int pixels_in(const Shot& shot, float x0, float y0, float x1, float y1, const ZavColor& colour) {
  int n = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
      const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
      n += std::abs(p.r - colour.r * 255) < 12 && std::abs(p.g - colour.g * 255) < 12 &&
                   std::abs(p.b - colour.b * 255) < 12
               ? 1
               : 0;
    }
  return n;
}

class ControllerConfigWindow : public ::testing::Test {
 protected:
  void open(const char* console, const std::function<void(LauncherTestHost&)>& adjust = {}) {
    hosted_ = std::make_unique<HostedModel>(console, adjust);
    launcher_theme_for_game(&theme_, console);
    LauncherModel& m = *hosted_->model;
    launcher_binds_load(&m, folder_.file("config.ini").c_str(), folder_.file("keybinds.ini").c_str());
    m.config_player = 0;
    window_.set_event_filter([this](const SDL_Event& event) { return capture_route_event(model(), &event); });
  }
  void TearDown() override {
    g_pad_count = 0;
    launcher_input_shutdown();
  }
  LauncherModel* model() { return hosted_->model.get(); }
  // One frame of the page, after the gamepads were polled as the launcher window does.
  void draw() {
    g_pad_count = launcher_input_poll(g_pads, kLauncherMaxPads, model()->cap_gyro);
    capture_route_poll(model());
    players_window::page([&] { panel_controller_config_draw(model(), &theme_); });
  }
  void run(const std::vector<Step>& steps) {
    players_window::run_steps(window_, [&] { draw(); }, steps);
  }
  const ScreenItem* item(const char* label) const { return window_.items().find(label); }
  std::string shown(const char* label) const {
    const ScreenItem* found = item(label);
    return found != nullptr ? found->shown() : "<absent>";
  }
  Step click(const char* label, int button = 1) {
    return [this, label, button] {
      if (item(label) == nullptr) return false;
      window_.click(label, button);
      return true;
    };
  }
  Step key(const char* keys) {
    return [this, keys] {
      window_.key(keys);
      return true;
    };
  }
  bool enabled(const char* label) const {
    const ScreenItem* found = item(label);
    return found != nullptr && (found->item_flags & ImGuiItemFlags_Disabled) == 0;
  }
  // Moves the pointer over an item without clicking, for its tooltip.
  Step hover(const char* label) {
    return [this, label] {
      const ScreenItem* found = item(label);
      if (found == nullptr) return false;
      const std::string command = "xdotool mousemove --window " + std::to_string(window_.x11_window()) + " " +
                                  std::to_string(static_cast<int>(found->centre_x())) + " " +
                                  std::to_string(static_cast<int>(found->centre_y()));
      EXPECT_EQ(sablon::testing::display_command(command), 0);
      return true;
    };
  }
  // Player 1 uses a new virtual pad, known by its GUID, as the PS1 stores pads.
  // The first shortcut's controller button, on a "psx" page with the player's virtual pad.
  const ScreenItem* shortcut_pad() const {
    for (const auto& found : window_.items().items())
      if (found.label.ends_with("##shortcut_pad")) return &found;
    return nullptr;
  }
  // Once the page lists the pad and its shortcuts, `pad` is the opened pad `id`.
  Step shortcut_pad_ready(SDL_JoystickID id, SDL_Joystick** pad) {
    return [this, id, pad] {
      if (g_pad_count != 1 || shortcut_pad() == nullptr) return false;
      *pad = SDL_GetJoystickFromID(id);
      return *pad != nullptr;
    };
  }
  SDL_JoystickID use_virtual_pad() {
    const SDL_JoystickID id = pads_.attach("Pad");
    LauncherModel& m = *model();
    m.settings.controller_source[0] = kSourceGamepad;
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), m.settings.controller_guid[0], sizeof m.settings.controller_guid[0]);
    m.gamepad_instance[0] = static_cast<s32>(id);
    return id;
  }

  sablon::testing::VirtualGamepads pads_;
  TemporaryFolder folder_{"controller-config"};
  std::unique_ptr<HostedModel> hosted_;
  LauncherTheme theme_{};
  ScreenWindow window_{1200, 800};
};

TEST_F(ControllerConfigWindow, ThePs1KeyboardGridKeepsPrimaryAndAlternateApartAndMarksAKeyBoundTwice) {
  open("psx");
  LauncherModel& m = *model();
  m.settings.controller_source[0] = kSourceKeyboard;
  std::string primary;
  run({
      [&] { return item("##key6_1") != nullptr; },
      [&] {
        primary = m.key_labels[0][6];
        return true;
      },
      // Cross's Alternate takes K; its Primary stays.
      click("##key6_1"),
      [&] { return m.capturing && shown("##key6_1") == "[ press... ]"; },
      key("k"),
      [&] { return !m.capturing && shown("##key6_1") == "K"; },
      [&] { return shown("##key6_0") == primary; },
      // Escape during a capture ends it, and the page stays open.
      click("##key5_0"),
      [&] { return m.capturing; },
      key("Escape"),
      [&] { return !m.capturing && item("##key5_0") != nullptr; },
      // Circle's Primary takes K too: each slot names the other binding.
      click("##key5_0"),
      [&] { return m.capturing && m.capture_slot == 0 && m.capture_index == 5; },
      key("k"),
      [&] { return !m.capturing && shown("##key5_0") == "K"; },
  });
  EXPECT_EQ(shown("##key6_0"), primary);
  // Both slots holding K are drawn in the warning colour; a slot bound once is not.
  const auto shot = window_.capture();
  const auto warn_pixels = [&](const char* label) {
    const ScreenItem* slot = item(label);
    return pixels_in(shot, slot->x0, slot->y0, slot->x1, slot->y1, theme_.warn);
  };
  EXPECT_GT(warn_pixels("##key6_1"), 4);
  EXPECT_GT(warn_pixels("##key5_0"), 4);
  EXPECT_EQ(warn_pixels("##key7_0"), 0);
  window_.record_text();
  run({
      hover("##key6_1"),
      [&] { return window_.items().shows_text("Also bound to: Circle"); },
      hover("##key5_0"),
      [&] { return window_.items().shows_text("Also bound to: Cross"); },
      // Right-click clears Cross's Alternate; the empty Alternate reads "-".
      click("##key6_1", 3),
      [&] { return shown("##key6_1") == "-"; },
      hover("##key5_0"),
      [&] { return window_.items().shows_text("Primary bind: K\nClick to rebind"); },
      // An unbound slot is left alone by a right-click.
      click("##key6_1", 3),
      settle(),
      [&] { return shown("##key6_1") == "-" && !m.capturing; },
  });
  EXPECT_EQ(shown("##key5_0"), "K");
}

TEST_F(ControllerConfigWindow, ThePs1GamepadGridWaitsForAHeldButtonToBeLetGo) {
  open("psx");
  LauncherModel& m = *model();
  const SDL_JoystickID id = use_virtual_pad();
  SDL_Joystick* pad = nullptr;
  run({
      [&] { return g_pad_count == 1 && item("##pad6") != nullptr; },
      [&] {
        pad = SDL_GetJoystickFromID(id);
        return pad != nullptr;
      },
      // The grid shows the PS1 order: d-pad and left stick, then the face buttons.
      [&] { return item("##pad0") != nullptr && item("##pad23") != nullptr; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_NORTH, true);
        return true;
      },
      [&] { return !launcher_input_gamepad_at_rest(static_cast<u32>(id)); },
      click("##pad6"),
      [&] { return m.capturing && m.map_all_wait_rest && shown("##pad6") == "[ release button... ]"; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_NORTH, false);
        return true;
      },
      [&] { return m.capturing && !m.map_all_wait_rest && shown("##pad6") == "[ press a button... ]"; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_EAST, true);
        return true;
      },
      [&] { return !m.capturing; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_EAST, false);
        return true;
      },
      [&] { return shown("##pad6") == m.pad_labels[0][6] && std::string(m.pad_labels[0][6]) != "(unbound)"; },
  });
  // The button held when the capture began is not what was stored.
  char north[96], east[96];
  std::snprintf(north, sizeof north, "%s", SDL_GetGamepadStringForButton(SDL_GAMEPAD_BUTTON_NORTH));
  std::snprintf(east, sizeof east, "%s", SDL_GetGamepadStringForButton(SDL_GAMEPAD_BUTTON_EAST));
  EXPECT_NE(std::string(m.pad_labels[0][6]).find(east), std::string::npos) << m.pad_labels[0][6];
  EXPECT_EQ(std::string(m.pad_labels[0][6]).find(north), std::string::npos) << m.pad_labels[0][6];
}

// An assist shortcut pressed as two buttons held together stores 1000 plus their mask.
TEST_F(ControllerConfigWindow, AnAssistChordOfTwoPadButtonsStoresTheirMask) {
  open("psx");
  LauncherModel& m = *model();
  const SDL_JoystickID id = use_virtual_pad();
  m.settings.host_shortcut_pad[0] = 0;
  SDL_Joystick* pad = nullptr;
  run({
      shortcut_pad_ready(id, &pad),
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
        return true;
      },
      [&] { return launcher_input_gamepad_button_mask(static_cast<u32>(id)) != 0; },
      [&] {
        window_.click_at(shortcut_pad()->centre_x(), shortcut_pad()->centre_y());
        return true;
      },
      [&] { return m.capturing && m.assist_capturing && m.capture_from_pad; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
        return true;
      },
      [&] { return !m.capturing; },
  });
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_SOUTH, false);
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, false);
  EXPECT_EQ(m.settings.host_shortcut_pad[0],
            1000 + ((1 << SDL_GAMEPAD_BUTTON_LEFT_SHOULDER) | (1 << SDL_GAMEPAD_BUTTON_SOUTH)));
}

// A d-pad that reports no button events is read by polling, for the PS1's d-pad rows only: an assist
// capture of the first shortcut is not the d-pad's Up row, so a held Up neither ends it nor rebinds the
// player's d-pad.
TEST_F(ControllerConfigWindow, APolledDpadLeavesAnAssistCaptureOfTheFirstShortcutAlone) {
  open("psx");
  LauncherModel& m = *model();
  const SDL_JoystickID id = use_virtual_pad();
  m.settings.host_shortcut_pad[0] = 0;
  // This pad's d-pad sends no button events: only polling sees it held.
  window_.set_event_filter([this](const SDL_Event& event) {
    const bool dpad = event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || event.type == SDL_EVENT_GAMEPAD_BUTTON_UP;
    if (dpad && event.gbutton.button >= SDL_GAMEPAD_BUTTON_DPAD_UP &&
        event.gbutton.button <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT)
      return true;
    return capture_route_event(model(), &event);
  });
  SDL_Joystick* pad = nullptr;
  run({
      shortcut_pad_ready(id, &pad),
      [&] {
        window_.click_at(shortcut_pad()->centre_x(), shortcut_pad()->centre_y());
        return true;
      },
      [&] { return m.capturing && m.assist_capturing && m.capture_from_pad && m.capture_index == 0; },
      [&] {
        SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP, true);
        return true;
      },
      [&] {
        return (launcher_input_gamepad_button_mask(static_cast<u32>(id)) & (1u << SDL_GAMEPAD_BUTTON_DPAD_UP)) != 0;
      },
      settle(8),
  });
  EXPECT_TRUE(m.capturing && m.assist_capturing) << "the held d-pad did not end the shortcut's capture";
  EXPECT_EQ(m.settings.host_shortcut_pad[0], 0);
  SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP, false);
  run({key("Escape"), [&] { return !m.capturing; }});
}

TEST_F(ControllerConfigWindow, TheGamepadRenameDialogRefusesAnEmptyNameAndRenamesOnEnter) {
  open("psx");
  LauncherModel& m = *model();
  m.settings.controller_source[0] = kSourceKeyboard;
  run({[&] { return item("Rename Gamepad") != nullptr; }});
  // Visible, but off for a keyboard player.
  EXPECT_FALSE(enabled("Rename Gamepad"));
  EXPECT_FALSE(enabled("Delete Gamepad"));
  m.settings.controller_source[0] = kSourceGamepad;
  std::snprintf(m.settings.controller_guid[0], sizeof m.settings.controller_guid[0], "%s",
                "030000005e0400008e02000010010000");
  std::snprintf(m.gamepad_label[0], sizeof m.gamepad_label[0], "%s", "Old Pad");
  run({
      [&] { return enabled("Rename Gamepad"); },
      click("Rename Gamepad"),
      [&] { return item("##rename_pad") != nullptr && SDL_TextInputActive(window_.window()); },
      key("ctrl+a"),
      key("BackSpace"),
      [&] { return item("OK") != nullptr && !enabled("OK"); },
      [&] {
        window_.type("Left Hand");
        return true;
      },
      [&] { return enabled("OK"); },
      key("Return"),
      [&] { return item("##rename_pad") == nullptr; },
  });
  EXPECT_STREQ(m.gamepad_label[0], "Left Hand");
  // The stored name comes back when the profile is read again.
  m.gamepad_label[0][0] = '\0';
  launcher_binds_hydrate_psx_pad_names(&m);
  EXPECT_STREQ(m.gamepad_label[0], "Left Hand");
}

// The SNES and N64 keep a profile per controller: their buttons wait for a gamepad player, N64's save
// is confirmed, and the SNES dialog is its own ("Rename Controller") and changes nothing when cancelled.
TEST_F(ControllerConfigWindow, SnesAndN64ProfileButtonsWaitForAGamepadPlayer) {
  for (const char* console : {"snes", "n64"}) {
    SCOPED_TRACE(console);
    open(console);
    LauncherModel& m = *model();
    const bool n64 = std::string(console) == "n64";
    const char* rename = n64 ? "Rename Gamepad" : "Rename";
    const char* input = n64 ? "##n64_rename_pad" : "##snes_rename_pad";
    m.settings.controller_source[0] = kSourceKeyboard;
    run({[&] { return item(rename) != nullptr && item("Save Profile") != nullptr; }});
    EXPECT_FALSE(enabled("Save Profile"));
    EXPECT_FALSE(enabled(rename));
    EXPECT_FALSE(enabled(n64 ? "Delete Gamepad" : "Delete Profile"));
    m.settings.controller_source[0] = kSourceGamepad;
    std::snprintf(m.settings.controller_guid[0], sizeof m.settings.controller_guid[0], "%s",
                  "030000005e0400008e02000010010000");
    std::snprintf(m.gamepad_label[0], sizeof m.gamepad_label[0], "%s", "Old Pad");
    window_.record_text();
    std::vector<Step> steps = {
        [&] { return enabled("Save Profile"); },
        click("Save Profile"),
        [&] { return !n64 || window_.items().shows_text("Input Profile Saved!"); },
        click(rename),
        [&] { return item(input) != nullptr; },
        click("Cancel"),
        [&] { return item(input) == nullptr; },
    };
    run(steps);
    EXPECT_STREQ(m.gamepad_label[0], "Old Pad");
  }
}

// The PS2 draws the general grid, skips its binding card for a gamepad player unless its profile binds
// pads, and then uses the PS1 grids.
TEST_F(ControllerConfigWindow, ThePs2PicksItsBindingCardByItsProfile) {
  open("ps2");
  LauncherModel& m = *model();
  m.settings.controller_source[0] = kSourceKeyboard;
  const auto any_ending = [&](const std::string& tail) {
    for (const auto& found : window_.items().items())
      if (found.label.ends_with(tail)) return true;
    return false;
  };
  window_.record_text();
  run({[&] { return any_ending("##bind0_0") && window_.items().shows_text("Escape opens settings."); }});
  EXPECT_EQ(item("##key0_1"), nullptr);
  m.settings.controller_source[0] = kSourceGamepad;
  run({players_window::settle(), [&] { return !any_ending("##bind0_0") && item("Reset to Defaults") == nullptr; }});
  const LauncherSystemProfile* own = m.system_profile;
  LauncherSystemProfile binds_pads = *own;
  binds_pads.pad_bindings = 1;
  m.system_profile = &binds_pads;
  m.settings.controller_source[0] = kSourceKeyboard;
  run({[&] { return item("##key0_1") != nullptr && !any_ending("##bind0_0"); }});
  m.system_profile = own;
}

TEST_F(ControllerConfigWindow, ThePakCardOffersTheTransferPakAndItsFiles) {
  open("n64");
  LauncherModel& m = *model();
  ASSERT_GE(launcher_model_pak_ports(&m), 1);
  launcher_model_set_n64_pak_kind(&m, 0, 0);
  window_.record_text();
  // Combos report no label: the kind combo is found by its id inside the pak card.
  const auto pak_combo = [&]() -> const ScreenItem* {
    for (ImGuiWindow* card : ImGui::GetCurrentContext()->Windows) {
      if (std::string(card->Name).find("/cfg_pak_") == std::string::npos) continue;
      const ImGuiID id = ImHashStr("##pakkind", 0, ImHashStr("pak", 0, card->ID));
      for (const auto& found : window_.items().items())
        if (found.id == id) return &found;
    }
    return nullptr;
  };
  run({
      [&] { return pak_combo() != nullptr; },
      [&] { return !window_.items().shows_text("Battery save"); },
      [&] {
        window_.click_at(pak_combo()->centre_x(), pak_combo()->centre_y());
        return true;
      },
      click("Transfer Pak"),
      [&] { return launcher_model_n64_pak_kind(&m, 0) == 1 && window_.items().shows_text("Battery save"); },
  });
}

TEST_F(ControllerConfigWindow, TheMouseMotionAndZapperCardsChangeTheirSettings) {
  open("nes", [](LauncherTestHost& host) {
    host.config.cap_keyboard_mouse = 1;
    host.config.cap_gyro = 1;
    host.config.cap_zapper = 1;
  });
  LauncherModel& m = *model();
  m.settings.controller_source[0] = kSourceKeyboard;
  m.settings.mouse_invert_x = 0;
  m.zapper_mouse = false;
  m.settings.mouse_bind[0] = 99;  // outside the console's buttons
  window_.record_text();
  run({
      [&] { return item("Invert X") != nullptr && item("Mouse acts as the Zapper") != nullptr; },
      // Without a gamepad the meter reads nothing.
      [&] {
        return window_.items().shows_text("No gyro controller detected") &&
               window_.items().shows_text("Output +0 / 1536   Sensor +0.00 rad/s");
      },
      click("Invert X"),
      [&] { return m.settings.mouse_invert_x == 1; },
      click("Mouse acts as the Zapper"),
      [&] { return m.zapper_mouse; },
  });
  // A gamepad player has no mouse card; hidden bindings take the zapper card with them.
  m.settings.controller_source[0] = kSourceGamepad;
  m.hide_bindings = true;
  run({settle(), [&] { return item("Invert X") == nullptr && item("Mouse acts as the Zapper") == nullptr; }});
}

}  // namespace

namespace {

// A host that selects the gameplay device itself; it keeps the keyboard.
void host_reads_keyboard(void*, TrelkLauncherCHostInput* out) { out->kind = 1; }
bool host_takes_nothing(void*, const TrelkLauncherCHostInput*) { return false; }

// The host-controls card on "psp" ends in the four face-button symbols, each in its own colour and in
// its place; the same card on another console has none.
TEST_F(ControllerConfigWindow, TheHostControlsCardOnPspShowsTheFaceButtonLegend) {
  TrelkLauncherCHostControls controls{};
  controls.read_input = host_reads_keyboard;
  controls.write_input = host_takes_nothing;
  trelk_launcher_set_host_controls(&controls);
  struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  const auto symbols = [&] {
    const auto shot = window_.capture();
    constexpr int kColours[4][3] = {{110, 230, 210}, {255, 150, 170}, {140, 190, 255}, {220, 160, 235}};
    std::vector<Box> boxes(4);
    for (std::uint32_t y = 0; y < shot.height; ++y)
      for (std::uint32_t x = 0; x < shot.width; ++x) {
        const auto& p = shot.pixels[y * shot.width + x];
        for (int c = 0; c < 4; ++c) {
          if (std::abs(p.r - kColours[c][0]) > 6 || std::abs(p.g - kColours[c][1]) > 6 ||
              std::abs(p.b - kColours[c][2]) > 6)
            continue;
          Box& b = boxes[static_cast<std::size_t>(c)];
          b = {std::min(b.x0, static_cast<int>(x)), std::min(b.y0, static_cast<int>(y)),
               std::max(b.x1, static_cast<int>(x)), std::max(b.y1, static_cast<int>(y))};
        }
      }
    return boxes;
  };
  open("psp");
  window_.record_text();
  run({[&] { return window_.items().shows_text("Gameplay controller"); }, settle()});
  const std::vector<Box> psp = symbols();
  // Left edges of the triangle, circle, cross and square from the legend's origin: 1, 39, 77 and 113.
  constexpr int kLeft[4] = {1, 39, 77, 113};
  ASSERT_GE(psp[0].x1, 0) << "no triangle";
  for (int c = 0; c < 4; ++c) {
    const Box& b = psp[static_cast<std::size_t>(c)];
    ASSERT_GE(b.x1, 0) << "symbol " << c << " is not drawn";
    EXPECT_NEAR(b.x0 - psp[0].x0, kLeft[c] - kLeft[0], 2) << "symbol " << c;
    EXPECT_NEAR(b.x1 - b.x0, c == 0 ? 18 : 16, 3) << "symbol " << c;
    EXPECT_NEAR(b.y1 - b.y0, c == 0 ? 17 : 16, 3) << "symbol " << c;
  }
  open("psx");
  run({settle(), [&] { return window_.items().shows_text("Gameplay controller"); }});
  for (const Box& b : symbols()) EXPECT_LT(b.x1, 0) << "no legend outside psp";
  trelk_launcher_set_host_controls(nullptr);
}

}  // namespace

namespace {

bool sensors_switch(void*, bool) { return true; }

// The motion card with a pad that has a gyro: the line names the pad, the output is -128 x the rate x
// the sensitivity within +-1536, and the needle stands at that share of the meter in the good colour.
TEST_F(ControllerConfigWindow, TheGyroMeterFollowsARealGyro) {
  open("nes", [](LauncherTestHost& host) { host.config.cap_gyro = 1; });
  LauncherModel& m = *model();
  const SDL_VirtualJoystickSensorDesc gyro{SDL_SENSOR_GYRO, 200.0f};
  SDL_VirtualJoystickDesc desc = sablon::testing::VirtualGamepads::standard_gamepad("Gyro Pad");
  desc.nsensors = 1;
  desc.sensors = &gyro;
  desc.SetSensorsEnabled = sensors_switch;
  const SDL_JoystickID id = pads_.attach(desc);
  m.settings.controller_source[0] = kSourceGamepad;
  m.gamepad_instance[0] = static_cast<s32>(id);
  m.settings.gyro_sensitivity = 1.0f;
  u64 stamp = 0;
  // The launcher opens the pad on its first poll; from then on it turns at `rate`.
  const auto turning = [&](float rate, const char* shown) {
    return [&, rate, shown] {
      SDL_Joystick* pad = SDL_GetJoystickFromID(id);
      if (pad == nullptr) return false;
      const float sample[3] = {0, 0, rate};
      SDL_SendJoystickVirtualSensorData(pad, SDL_SENSOR_GYRO, stamp += 5'000'000, sample, 3);
      return window_.items().shows_text("Gyro Pad") && window_.items().shows_text(shown);
    };
  };
  window_.record_text();
  run({turning(-2.0f, "Output +256 / 1536   Sensor -2.00 rad/s")});
  // The needle: a column of the good colour at the centre plus a sixth of the half width.
  const ScreenItem* meter = item("##gyro_meter");
  ASSERT_NE(meter, nullptr);
  const auto shot = window_.capture();
  const auto good_rows_at = [&](float x) { return pixels_in(shot, x, meter->y0, x + 1, meter->y1, theme_.good); };
  const float width = meter->x1 - meter->x0;
  const float centre = meter->x0 + width * 0.5f;
  EXPECT_GE(good_rows_at(centre + width / 12), 15) << "the needle in the good colour";
  EXPECT_EQ(good_rows_at(centre), 0) << "not at the centre";
  // A fast turn is held at the meter's end.
  run({turning(-30.0f, "Output +1536 / 1536   Sensor -30.00 rad/s")});
}

}  // namespace
