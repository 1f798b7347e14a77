// The record's lifecycle: the launch sequence, the page switch with its netplay notice, the labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"

namespace {

using sablon::testing::bare_wii_host;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// A request is announced at once but falls due only on a later call, and is reported due a single
// time. Finishing with false returns to the start, so a new request is accepted; finishing with
// true keeps the launch under way.
TEST(LauncherLaunchSequence, WaitsForTheExitRequestAndCanBeRetriedAfterARefusal) {
  ModelHolder m;
  const TrelkLauncherCConfig host = bare_wii_host();
  m.init(nullptr, &host);
  EXPECT_FALSE(launcher_model_launch_announced(m.get()));
  launcher_model_launch_request(m.get());
  EXPECT_TRUE(launcher_model_launch_announced(m.get()));
  EXPECT_FALSE(launcher_model_launch_due(m.get()));  // one frame draws the launching state
  // A pending exit request holds the launch at the announced state without cancelling it; once it
  // is withdrawn, the next call reports the launch due.
  m->exit_request = kExitQuit;
  EXPECT_FALSE(launcher_model_launch_due(m.get()));
  EXPECT_EQ(m->launch_state, kLaunchAnnounced);
  m->exit_request = kExitNone;
  EXPECT_TRUE(launcher_model_launch_due(m.get()));
  EXPECT_FALSE(launcher_model_launch_due(m.get()));
  launcher_model_launch_finish(m.get(), false);
  EXPECT_FALSE(launcher_model_launch_announced(m.get()));
  launcher_model_launch_request(m.get());
  EXPECT_EQ(m->launch_state, kLaunchRequested);
  // No due call came before this one: finishing with true takes the state from requested straight
  // to due.
  launcher_model_launch_finish(m.get(), true);
  launcher_model_launch_request(m.get());  // a launch under way is not requested again
  EXPECT_EQ(m->launch_state, kLaunchDue);
}

// The host hears only about crossings between netplay pages and the others. Netplay to Lobby stays
// inside and sends nothing, so the whole walk gives two calls: 1 on entering Netplay and 0 on
// leaving Lobby for Settings.
TEST(LauncherViews, TellTheHostWhenNetplayPagesOpenAndClose) {
  LauncherTestHost host("psx");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  ASSERT_TRUE(m->netplay_available);
  // Drops whatever init reported, so the counts below cover the page switches alone.
  host.clear_calls();
  launcher_model_set_view(m.get(), kViewDashboard);
  EXPECT_EQ(host.count("host.netplay_activity"), 0u);  // netplay was not active
  launcher_model_set_view(m.get(), kViewNetplay);
  m->netplay_connected = true;
  // Choosing the page already shown keeps the connection flag, while the move to Lobby below
  // clears it.
  launcher_model_set_view(m.get(), kViewNetplay);
  EXPECT_TRUE(m->netplay_connected);
  launcher_model_set_view(m.get(), kViewLobby);
  EXPECT_FALSE(m->netplay_connected);
  launcher_model_set_view(m.get(), kViewSettings);
  launcher_model_set_view(m.get(), kViewDashboard);
  const auto calls = host.calls("host.netplay_activity");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"1"});
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"0"});
  // Views run from 0 to 10, so 11 is the first number past the end.
  for (int view : {-1, 11, 1000}) {
    launcher_model_set_view(m.get(), view);
    EXPECT_EQ(m->view, kViewDashboard) << view;
  }
  // The Custom Content page needs the host's import callback; without it the switch does not open
  // the page.
  host.content.import = nullptr;
  launcher_model_set_view(m.get(), kViewCustomContent);
  EXPECT_EQ(m->view, kViewDashboard);
}

// Players are indexed from 0 to 7, so 12 becomes 7 and -3 becomes 0.
TEST(LauncherViews, OpenConfigClampsThePlayer) {
  ModelHolder m;
  m.init(nullptr, nullptr);
  launcher_model_open_config(m.get(), 12);
  EXPECT_EQ(m->view, kViewController);
  EXPECT_EQ(m->config_player, 7);
  launcher_model_open_config(m.get(), -3);
  EXPECT_EQ(m->config_player, 0);
}

// The result is the distance to scroll, positive for down. With the margin, an item should lie
// within 110 to 290: a bottom at 320 gives 30, a top at 95 gives -15.
TEST(LauncherScroll, BringsAnItemIntoViewWithoutPassingItsTop) {
  struct Case {
    float top, bottom, expected;
  };
  // Visible range 100..300, margin 10.
  for (const Case c :
       {Case{150, 200, 0}, Case{280, 320, 30}, Case{250, 600, 140}, Case{95, 120, -15}, Case{105, 400, 0}}) {
    // The item from 250 to 600 would need 310 to show its bottom, but stops at 140, where its top
    // reaches 110. The one from 105 to 400 stays put, because its top is already above 110.
    EXPECT_FLOAT_EQ(launcher_model_scroll_into_view(c.top, c.bottom, 100, 300, 10), c.expected) << c.top;
  }
}

TEST(LauncherLabels, NameButtonsHotkeysViewsAndRelayErrors) {
  EXPECT_STREQ(launcher_button_name(0), "Up");
  EXPECT_STREQ(launcher_button_name(11), "Select");
  EXPECT_STREQ(launcher_button_name(12), "?");
  EXPECT_STREQ(launcher_hotkey_name(3), "Pause (dimmed)");
  EXPECT_STREQ(launcher_hotkey_name(20), "Screenshot");
  EXPECT_STREQ(launcher_hotkey_name(-1), "?");
  EXPECT_STREQ(launcher_view_name(10), "Custom Content");
  EXPECT_STREQ(launcher_view_name(11), "?");
  // An empty, null or unknown code gives a null pointer, not an empty text, so a caller must check
  // before building a string from it.
  EXPECT_EQ(launcher_model_relay_error_text("", true), nullptr);
  EXPECT_EQ(launcher_model_relay_error_text(nullptr, true), nullptr);
  EXPECT_EQ(launcher_model_relay_error_text("something_else", true), nullptr);
  const std::string host_side = launcher_model_relay_error_text("relay_unavailable", true);
  const std::string guest_side = launcher_model_relay_error_text("relay_unavailable", false);
  EXPECT_NE(host_side, guest_side);
  EXPECT_NE(guest_side.find("port forwarding/UPnP"), std::string::npos);
}

TEST(LauncherLabels, InputSourceTextFollowsTheProfile) {
  ModelHolder m;
  TrelkLauncherCConfig host = bare_wii_host();
  m.init(nullptr, &host);
  // The label takes the most specific name there is: the gamepad label, then the saved controller
  // name, then the generic text. The steps below fill them in from the last to the first.
  m->settings.controller_source[0] = kSourceGamepad;
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Gamepad (choose device)");
  std::strcpy(m->settings.controller_name[0], "Pad Pro");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Pad Pro");
  std::strcpy(m->gamepad_label[0], "Pad Pro (2)");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Pad Pro (2)");
  m->settings.controller_source[7] = kSourcePs1Mouse;  // not the PlayStation profile
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 7), "None");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 99), "None");  // clamped to player 8
  m->settings.controller_source[1] = kSourceKeyboard;
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Keyboard");
  EXPECT_STREQ(launcher_model_player_src_label(nullptr, 0), "");
}

TEST(LauncherCyclePreview, ListsEachValueOnceAndLeavesTheModelAlone) {
  ModelHolder m;
  m.init(nullptr, nullptr);
  m->settings.window_scale = 2;
  std::vector<std::string> seen;
  // The walk starts at the current value and ends when a label comes round again: 2, 3, 4, then 4
  // % 4 + 1 = 1, and the next step would give 2. The collector captures nothing, so the list
  // reaches it through the user pointer.
  const int n = launcher_model_each_cycle_label(
      m.get(), [](LauncherModel* s) { s->settings.window_scale = s->settings.window_scale % 4 + 1; },
      launcher_model_scale_label,
      [](void* user, const char* label) { static_cast<std::vector<std::string>*>(user)->push_back(label); }, &seen);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"2x", "3x", "4x", "1x"}));
  EXPECT_EQ(m->settings.window_scale, 2);
  // Without a step function there is nothing to walk, and the count is 0.
  EXPECT_EQ(launcher_model_each_cycle_label(m.get(), nullptr, launcher_model_scale_label, nullptr, nullptr), 0);
}

TEST(LauncherCommit, HandsTheWorkingSettingsBack) {
  ModelHolder m;
  const TrelkLauncherCConfig host = bare_wii_host();
  LauncherSettings in{};
  in.volume = 40;
  m.init(&in, &host);
  m->settings.volume = 65;
  LauncherSettings out{};
  launcher_model_commit(m.get(), &out);
  EXPECT_EQ(out.volume, 65);
  // Either pointer may be null, and the call then simply returns.
  launcher_model_commit(m.get(), nullptr);
  launcher_model_commit(nullptr, &out);
}

TEST(LauncherRelease, FreesTheHeapPartsOnce) {
  ModelHolder m;
  m.init(nullptr, nullptr);
  // The report is a heap block the model owns. Release clears both pointer and size, so that a
  // second release finds nothing left to free.
  m->dlc_report = static_cast<char*>(std::malloc(16));
  m->dlc_report_size = 16;
  launcher_model_release(m.get());
  EXPECT_EQ(m->dlc_report, nullptr);
  EXPECT_EQ(m->dlc_report_size, 0u);
  launcher_model_release(m.get());
  launcher_model_release(nullptr);
}

}  // namespace
