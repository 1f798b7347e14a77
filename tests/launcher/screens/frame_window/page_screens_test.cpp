// The dashboard, the footer and the page dialogs on a real window, driven with xdotool and read back
// from the item registry, the test host's record of calls and window captures.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/api/netplay.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/widgets/emoji_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/path_text.hpp"
#include "support/linux_tools.hpp"
#include "temporary_folder.hpp"
#include "virtual_gamepads.hpp"

// The panels and the neighbouring pages belong to other screens; here each panel is a button named
// after it, and the frame's other entries record that they were reached.
#define PANEL_STAND_IN(name, id) \
  __attribute__((weak)) void name(LauncherModel*, const LauncherTheme*) { ImGui::Button("panel:" id, ImVec2(-1, 60)); }
PANEL_STAND_IN(panel_game_draw, "game")
PANEL_STAND_IN(panel_controller_draw, "controller")
PANEL_STAND_IN(panel_identity_draw, "identity")
PANEL_STAND_IN(panel_save_draw, "save")
PANEL_STAND_IN(panel_tpak_draw, "tpak")
PANEL_STAND_IN(panel_video_draw, "video")
PANEL_STAND_IN(panel_audio_draw, "audio")
PANEL_STAND_IN(panel_input_draw, "input")
PANEL_STAND_IN(panel_system_draw, "system")
PANEL_STAND_IN(panel_solar_draw, "solar")
PANEL_STAND_IN(panel_hotkeys_draw, "hotkeys")
PANEL_STAND_IN(panel_controller_config_draw, "controller_config")

namespace {
// These counters belong to the whole program and carry over from one test to the next, so a test
// that checks one sets it to 0 first.
int g_plays = 0;
int g_connects = 0;
int g_lobby_starts = 0;
// What the footer learns about the lobby. A test edits this record between frames, and the next
// snapshot hands the new values over.
LobbySnapshot g_room{};
}  // namespace

__attribute__((weak)) bool g_lobby_settings_synced = true;
// Starts as true so that the lobby test can see that leaving a lobby turns it false.
__attribute__((weak)) bool s_lobby_rom_dismissed = true;
__attribute__((weak)) void np_lobby_snapshot(const LauncherModel*, const TrelkLauncherCNetplayCallbacks*,
                                             LobbySnapshot* out) {
  *out = g_room;
}
// Counts the start and reports success, so a test can tell how often the footer's button got
// through.
__attribute__((weak)) bool np_lobby_start(LauncherModel*, const TrelkLauncherCNetplayCallbacks*) {
  ++g_lobby_starts;
  return true;
}
__attribute__((weak)) void lobby_pick_game_rom(LauncherModel*) {}

// Every emoji renders as a 12 x 12 magenta square, a colour nothing else on the page uses.
int trelk_emoji_render(const char* sequence, u64 length, int pixel_size, TrelkEmojiBitmap* out) {
  // Bad arguments give 0 and leave `out` untouched. Apart from this check the requested pixel size
  // is ignored: asked for 16, the renderer still delivers 12 x 12.
  if (sequence == nullptr || length == 0 || pixel_size < 1 || out == nullptr) return 0;
  out->width = out->height = 12;
  // Four bytes per pixel, so 12 * 12 * 4 = 576 bytes. The buffer goes out through `out` and is not
  // freed here.
  out->pixels = static_cast<u8*>(std::malloc(12 * 12 * 4));
  for (int i = 0; i < 12 * 12; ++i) {
    // Red, green, blue and alpha in that order: full red and blue, no green, opaque.
    // magenta_pixels looks for this colour in the window captures.
    out->pixels[4 * i + 0] = 255;
    out->pixels[4 * i + 1] = 0;
    out->pixels[4 * i + 2] = 255;
    out->pixels[4 * i + 3] = 255;
  }
  return 1;
}

// Stands in for starting the game. The count lets a test prove that a blocked play button never
// got this far.
__attribute__((weak)) bool press_play(LauncherModel*) {
  ++g_plays;
  return true;
}
__attribute__((weak)) void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void draw_netplay_player_modal(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void draw_netplay_host_modal(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void draw_netplay_automatch_modal(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void draw_netplay_report_modal(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void footer_host_lobby(LauncherModel*) {}
__attribute__((weak)) void np_automatch_queue(LauncherModel*, const char*) {}
__attribute__((weak)) void np_connect_and_list(LauncherModel*) { ++g_connects; }
__attribute__((weak)) void np_save_network_settings(LauncherModel*) {}

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;

// One launcher page for a test: a hosted model, the host that records the model's calls, and a
// theme. The member order matters, because `host` is taken from `hosted` during construction and
// members are initialised in the order of their declaration.
struct Page {
  sablon::testing::HostedModel hosted;
  LauncherTestHost* host;
  LauncherTheme theme{};
  // `netplay`: the host's netplay table is given whatever the console.
  explicit Page(const char* console, bool netplay = false)
      : hosted(console,
               [&](LauncherTestHost& h) {
                 // Without the flag the host's configuration stays as the console set it up. With
                 // it, the configuration points at the host's own table, so the table has to live
                 // as long as the host does.
                 if (!netplay) return;
                 h.config.cap_netplay = true;
                 h.config.netplay = &h.netplay;
               }),
        host(hosted.host.get()) {
    // A plain look of the test's own: dark panels, a red accent.
    theme.background = theme.background2 = ZavColor{0.05f, 0.05f, 0.08f, 1};
    theme.panel = theme.control = ZavColor{0.15f, 0.15f, 0.18f, 1};
    theme.panel_hovered = theme.control_hovered = ZavColor{0.22f, 0.22f, 0.26f, 1};
    theme.border = ZavColor{0.4f, 0.4f, 0.45f, 1};
    theme.accent = theme.accent2 = theme.focus_ring = ZavColor{0.9f, 0.15f, 0.15f, 1};
    theme.accent_dim = ZavColor{0.6f, 0.1f, 0.1f, 1};
    theme.accent_text = theme.text = theme.good = ZavColor{1, 1, 1, 1};
    theme.text_muted = ZavColor{0.6f, 0.6f, 0.6f, 1};
    theme.warn = ZavColor{1, 0.7f, 0.2f, 1};
    theme.space_md = 12;
    theme.radius_sm = 4;
    theme.focus_ring_width = 2.5f;
    // The global points into this object, so a Page must stay where it was built and only one can
    // be current at a time. The destructor clears the pointer so that it does not outlive the
    // theme.
    g_th = &theme;
  }
  ~Page() { g_th = nullptr; }
  LauncherModel* m() { return hosted.model.get(); }

  // One launcher page: the body for the view, then the footer and the dialogs, over the whole display.
  // As the page frame draws them: its keys taken first and settled last.
  void draw() {
    // Runs before anything is drawn, with page_keys_end_frame after everything is. Widgets drawn
    // outside this pair would miss the page's handling of keys.
    page_keys_begin_frame(m());
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // The zero padding is meant for the page window alone. Begin reads the style when it is
    // called, so popping the value right after it leaves the child window and the dialogs with
    // their normal padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    // A negative height means "all but this much", so the body leaves the bottom 80 pixels to the
    // footer. A page 640 pixels tall has a body of 560.
    ImGui::BeginChild("##body", ImVec2(0, -80));
    // Every other view leaves the body empty, so the tests of those views find just the footer and
    // the dialogs among the items.
    if (m()->view == kViewDashboard) draw_dashboard(m(), &theme, viewport->Size.x);
    // EndChild has to follow BeginChild whatever BeginChild returned, so it stands outside the
    // condition.
    ImGui::EndChild();
    draw_footer(m(), &theme);
    draw_modal_stack(m(), &theme);
    ImGui::End();
    page_keys_end_frame(m());
  }
};

// The last item drawn with this shown label (the dialog's button comes after the footer's).
const ScreenItem* last(const ScreenWindow& window, std::string_view label) {
  // Walks the items from the newest to the oldest, so the first match is the one drawn last. The
  // result points into the window's item list, so callers use it at once or look it up again after
  // further frames; null means that no item has the label.
  const auto& items = window.items().items();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->shown() == label) return &*it;
  return nullptr;
}

// A missing item counts as not disabled. Expecting true therefore also proves that the item is
// there, while expecting false proves nothing about its presence.
bool disabled(const ScreenItem* item) { return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) != 0; }

// A dialog that auto-fits is placed on its second frame; clicks wait for that.
void settle(ScreenWindow& window, const std::function<void()>& draw) {
  // Three frames cover the first layout and the placement on the second, with one more drawn at
  // the final position.
  for (int i = 0; i < 3; ++i) window.frame(draw);
}

struct DashboardCase {
  int width;
  float scale;
};

TEST(DashboardWindow, EveryConsoleShowsItsPanelsInOneColumnUpTo819AndTwoFrom820) {
  // Each width stands on one side of the switch between layouts, and each is tried at two scales
  // to show that the switch follows logical pixels. At scale 2 the 819 case opens a window 1638
  // pixels wide and must still show one column.
  for (const DashboardCase c :
       {DashboardCase{819, 1}, DashboardCase{820, 1}, DashboardCase{819, 2}, DashboardCase{820, 2}}) {
    ScreenWindow window(static_cast<int>(c.width * c.scale), static_cast<int>(640 * c.scale));
    window.set_logical_scale(c.scale);
    for (const auto& console : sablon::testing::launcher_consoles()) {
      SCOPED_TRACE(std::string(console.id) + " at " + std::to_string(c.width) + " scale " + std::to_string(c.scale));
      // A new model for each console, while the window is shared by all consoles of one size.
      Page page(console.id);
      const auto draw = [&] { page.draw(); };
      // The page is drawn until the condition holds, for at most 10 frames. The ASSERT ends the
      // test here if the panel never appears, since the checks below would have nothing to
      // measure.
      ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("panel:game") != nullptr; }, 10));
      // One frame more, because the first frame with the panel may still be laid out with sizes
      // measured before it was there.
      window.frame(draw);
      EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
      const char* const* list = page.m()->system_profile->dashboard_panels;
      for (const char* id : {"game", "controller", "save", "tpak", "identity"}) {
        // The console's own panel list gives the expected answer, and the comparison works both
        // ways: a composed panel must be drawn, and one that is not composed must be absent.
        const bool composed = find_composed(list, id, page.m()) != nullptr;
        EXPECT_EQ(window.items().find(std::string("panel:") + id) != nullptr, composed) << id;
      }
      const ScreenItem* game = window.items().find("panel:game");
      const ScreenItem* controller = window.items().find("panel:controller");
      ASSERT_NE(game, nullptr);
      ASSERT_NE(controller, nullptr);
      if (c.width <= 819) {
        // In one column the panels share their left edge and the controller panel starts below the
        // end of the game panel.
        EXPECT_EQ(controller->x0, game->x0);
        EXPECT_GT(controller->y0, game->y1);
      } else {
        EXPECT_GT(controller->x0, game->x1);
        EXPECT_NEAR(game->x1 - game->x0, 400, 1) << "the game column";
      }
      // Not every console composes a save panel, so its place is checked where it exists. The
      // expectation is the same in both layouts, as the panel always follows the controller
      // panel's left edge.
      if (const ScreenItem* save = window.items().find("panel:save")) {
        EXPECT_EQ(save->x0, controller->x0) << "the save panel stands under the players";
        EXPECT_GT(save->y0, controller->y1);
      }
      EXPECT_NE(window.items().find("##play"), nullptr);
    }
  }
}

// The wide dashboard's save-panel layouts: a tabbed dashboard whose host hides the players stacks the
// pak, identity and save panels in a right column of at most 608 pixels with no player panel; an untabbed
// one of four players keeps its players' region at least 100 pixels tall and its right column at least
// 80, however short the page.
TEST(DashboardWindow, TheSavePanelLayoutsKeepTheirColumnsAndTheirSmallestHeights) {
  struct Case {
    const char* console;
    bool hide_players;
    int height;
  };
  // The heights shrink until the minimums no longer fit. With 80 pixels taken by the footer, 330
  // leaves a body of 250, 200 leaves 120, which is less than the two minimums of 100 and 80
  // together, and 150 leaves 70, which is less than the players' region alone.
  for (const Case c : {Case{"psx", true, 640}, Case{"gamecube", false, 640}, Case{"gamecube", false, 330},
                       Case{"gamecube", false, 200}, Case{"gamecube", false, 150}}) {
    SCOPED_TRACE(std::string(c.console) + " " + std::to_string(c.height) + " pixels tall");
    ScreenWindow window(1280, c.height);
    Page page(c.console);
    page.m()->hide_player_tabs = c.hide_players;
    const char* const* list = page.m()->system_profile->dashboard_panels;
    // The layouts under test exist for a composed save panel, so a console without one would make
    // the rest of the case meaningless.
    ASSERT_NE(find_composed(list, "save", page.m()), nullptr) << "the console has no save panel here";
    const auto draw = [&] { page.draw(); };
    // The right column is a child window, not an item with a label, so it is looked up by the
    // child's name.
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().child_window("dash_r") != nullptr; }, 10));
    for (int i = 0; i < 3; ++i) window.frame(draw);  // the columns fit their content from the frame before
    EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
    const ScreenItem* right = window.items().child_window("dash_r");
    ASSERT_NE(right, nullptr);
    // The console's profile decides which layout is drawn. The tabbed one has its checks here and
    // then moves on to the next case, because it has no separate players' region to measure.
    if (launcher_model_dashboard_tabbed(page.m())) {
      EXPECT_EQ(window.items().find("panel:controller"), nullptr) << "the host hides the players";
      EXPECT_LE(right->x1 - right->x0, 608);
      EXPECT_GT(window.items().find("panel:save")->x0, window.items().find("panel:game")->x1);
      continue;
    }
    // Precondition of the untabbed checks: the players' region is expected for three or more
    // visible players.
    ASSERT_GE(launcher_model_visible_player_count(page.m()), 3);
    const ScreenItem* players = window.items().child_window("dash_ctrl");
    ASSERT_NE(players, nullptr);
    EXPECT_GE(players->y1 - players->y0, 100);
    EXPECT_GE(right->y1 - right->y0, 80);
    // On a short page the save panel is scrolled out of sight below the players' region.
    if (const ScreenItem* save = window.items().find("panel:save")) {
      EXPECT_GT(save->y0, players->y1) << "the save panel stands under the players' region";
    } else {
      EXPECT_LT(c.height, 640);
    }
  }
}

TEST(FooterWindow, TheSkipToggleAsksFirstAndSkipsOnlyOnConfirmation) {
  ScreenWindow window;
  Page page("wii");
  // Starts from off, so that both an early change and the confirmed one can be seen.
  page.m()->settings.skip_launcher = 0;
  // A game that Play can run: the skip is offered only then.
  page.m()->rom_loaded = true;
  std::snprintf(page.m()->rom_size_text, sizeof page.m()->rom_size_text, "%s", "1.00 MB (8 Mbit)");
  page.m()->media_key_present = true;
  page.m()->rom_verdict = kRomVerified;
  page.m()->disc_verdict = 1;
  // A peripheral that still waits to be applied could hold Play back, so all of them are marked as
  // applied.
  for (int i = 0; i < page.m()->peripheral_count; ++i) page.m()->peripherals[i].applied = 1;
  const auto draw = [&] { page.draw(); };
  // Checks that the setup above is complete. If Play gains another condition, the test stops here
  // with a clear cause and not later on a missing toggle.
  ASSERT_TRUE(launcher_model_play_enabled(page.m()));
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Skip launcher on boot") != nullptr; }, 10));
  // A click takes effect while later frames are drawn, so each click is followed by a wait for its
  // visible result and not by an immediate check.
  window.click("Skip launcher on boot");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Skip on Boot") != nullptr; }));
  settle(window, draw);
  EXPECT_EQ(page.m()->settings.skip_launcher, 0) << "nothing changes before the answer";
  window.click("Cancel");
  // The confirm button's disappearance is the sign that the dialog has closed. The setting is read
  // after that, when a late write would already have happened.
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Skip on Boot") == nullptr; }));
  EXPECT_EQ(page.m()->settings.skip_launcher, 0);

  // The second round also shows that cancelling left the toggle in working order.
  window.click("Skip launcher on boot");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Skip on Boot") != nullptr; }));
  settle(window, draw);
  window.click("Skip on Boot");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Skip on Boot") == nullptr; }));
  EXPECT_EQ(page.m()->settings.skip_launcher, 1);
  EXPECT_FALSE(page.m()->skip_confirm_open);
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(FooterWindow, RestoreDefaultsResetsTheSettingsOnlyOnConfirmation) {
  ScreenWindow window;
  Page page("wii");
  page.m()->view = kViewSettings;
  ASSERT_TRUE(launcher_model_can_restore_defaults(page.m()));
  const s32 default_volume = page.m()->defaults.volume;
  // Picks a value that is sure to differ from the default: 40 normally, or 41 when the default is
  // itself 40. Otherwise a reset could not be told from no change.
  page.m()->settings.volume = default_volume == 40 ? 41 : 40;
  const s32 changed = page.m()->settings.volume;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Restore Defaults") != nullptr; }, 10));
  window.click("Restore Defaults");
  // The footer's button and the dialog's confirm button share this label, so two matches mean that
  // the dialog is open and one means that it is closed.
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Restore Defaults").size() == 2; }));
  settle(window, draw);
  window.click("Cancel");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Restore Defaults").size() == 1; }));
  EXPECT_EQ(page.m()->settings.volume, changed);

  window.click("Restore Defaults");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Restore Defaults").size() == 2; }));
  settle(window, draw);
  // Clicking by label could hit the footer's button, so the dialog's one is taken as the last
  // drawn and clicked at its centre.
  const ScreenItem* confirm = last(window, "Restore Defaults");
  ASSERT_NE(confirm, nullptr);
  window.click_at(confirm->centre_x(), confirm->centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Restore Defaults").size() == 1; }));
  EXPECT_EQ(page.m()->settings.volume, default_volume);
  EXPECT_FALSE(page.m()->restore_defaults_confirm);
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(FooterWindow, TheLobbyBrowserFooterIsWideFrom708AndActsThroughTheHostsTable) {
  // The two widths on either side of the switch between the narrow and the wide footer.
  for (const int width : {707, 708}) {
    SCOPED_TRACE(width);
    ScreenWindow window(width, 600);
    Page page("wii", true);
    page.m()->view = kViewNetplay;
    page.m()->netplay_scope = 1;
    // The selection and the status text start with leftover values, so that the refresh can be
    // seen to clear them.
    page.m()->selected_lobby = 3;
    std::strcpy(page.m()->netplay_status, "Connecting");
    const auto draw = [&] { page.draw(); };
    if (width < 708) {
      ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Actions") != nullptr; }, 10));
      EXPECT_EQ(window.items().find("Refresh"), nullptr);
      // The narrow footer keeps Refresh inside the Actions menu, so the menu has to be open and in
      // its final place before Refresh can be clicked.
      window.click("Actions");
      ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Refresh") != nullptr; }));
      settle(window, draw);
    } else {
      ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Refresh") != nullptr; }, 10));
      EXPECT_EQ(window.items().find("Actions"), nullptr);
      EXPECT_NE(window.items().find("##np_host"), nullptr);
    }
    // Drawing the page may already have called the host. Clearing the record makes the counts
    // below cover what follows the click.
    page.host->clear_calls();
    window.click("Refresh");
    ASSERT_TRUE(window.frames_until(draw, [&] { return page.m()->lobby_list_requested; }));
    ASSERT_EQ(page.host->calls("netplay.set_lobby_scope").size(), 1u);
    // The host records its arguments as text, and the last one is the scope that the page was set
    // to above.
    EXPECT_EQ(page.host->calls("netplay.set_lobby_scope")[0].args.back(), "1");
    EXPECT_EQ(page.host->count("netplay.refresh_lobbies"), 1u);
    EXPECT_EQ(page.m()->selected_lobby, -1);
    EXPECT_STREQ(page.m()->netplay_status, "");
    EXPECT_EQ(window.imgui_errors(), 0);
  }
}

TEST(FooterWindow, AutomatchQueuesLeavesOrAsksWhichQueue) {
  ScreenWindow window;
  Page page("wii", true);
  page.m()->view = kViewNetplay;
  page.m()->netplay_scope = 2;
  // The scripted answers describe a player who is already waiting in a queue. In that state a
  // click on the button must leave the queue and must not open the question about which one to
  // join.
  page.host->answer("netplay.automatch_offered", 1);
  page.host->answer("netplay.automatch_state", 1);
  page.host->answer("netplay.queue_seconds", 75);
  page.host->answer("netplay.queue_waiting", 2);
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##np_automatch") != nullptr; }, 10));
  settle(window, draw);
  window.click("##np_automatch");
  ASSERT_TRUE(window.frames_until(draw, [&] { return page.host->count("netplay.leave_queue") == 1; }));
  EXPECT_FALSE(page.m()->automatch_open);

  // Now the player is in no queue and two are on offer, so the click has to ask which one.
  page.host->answer("netplay.automatch_state", 0);
  page.host->answer("netplay.queue_count", 2);
  // The footer must be drawn once with the new answers before the click, or the click would meet
  // the button as it was in the old state.
  window.frame(draw);
  window.click("##np_automatch");
  ASSERT_TRUE(window.frames_until(draw, [&] { return page.m()->automatch_open; }));

  // Closed by hand, so that an open question does not affect the last state under test.
  page.m()->automatch_open = false;
  page.host->answer("netplay.automatch_state", 2);
  window.frame(draw);
  window.frame(draw);
  const ScreenItem* sign = window.items().find("##np_automatch");
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(disabled(sign)) << "an offer waits for its answer";
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(FooterWindow, TheLobbyHostStartsOnlyAFullReadyRoomAndLeavesThroughTheHost) {
  ScreenWindow window;
  Page page("wii", true);
  LauncherModel* m = page.m();
  m->view = kViewLobby;
  // These three fields are given values that leaving the lobby has to undo. If they started as
  // false and 0, the checks at the end would pass without any reset.
  m->in_lan_lobby = true;
  m->lobby_mods_open = true;
  m->room_max_players = 4;
  // The room and the counter are shared by the whole program, so both are cleared before this test
  // fills in its own values.
  g_room = {};
  g_room.is_host = 1;
  // With only the host seated the play button must be disabled.
  g_room.occupied_seats = 1;
  g_lobby_starts = 0;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##lobby_play") != nullptr; }, 10));
  EXPECT_NE(window.items().find("Settings"), nullptr) << "the host's room button";
  EXPECT_TRUE(disabled(window.items().find("##lobby_play")));
  // The click on the disabled button is not judged at once. The count is read after the next,
  // enabled click, and a total of 1 shows that this one added nothing.
  window.click("##lobby_play");
  window.frame(draw);
  g_room.occupied_seats = 2;
  // The footer takes a snapshot of the room as it draws, so the second seat enables the button
  // without any other signal.
  ASSERT_TRUE(window.frames_until(draw, [&] { return !disabled(window.items().find("##lobby_play")); }));
  window.click("##lobby_play");
  ASSERT_TRUE(window.frames_until(draw, [&] { return g_lobby_starts > 0; }));
  EXPECT_EQ(g_lobby_starts, 1) << "the disabled button started nothing";

  // The same page now sees a guest who cannot launch the game: the button for choosing a ROM
  // appears, and the room button reads Room Info where the host had Settings.
  g_room.is_host = 0;
  g_room.cannot_launch = 1;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##lobby_select_rom") != nullptr; }));
  EXPECT_NE(window.items().find("Room Info"), nullptr);
  page.host->clear_calls();
  window.click("Leave Lobby");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->view == kViewNetplay; }));
  ASSERT_EQ(page.host->calls("netplay.leave_lobby").size(), 1u);
  EXPECT_EQ(page.host->calls("netplay.leave_lobby")[0].args.back(), "0");
  EXPECT_FALSE(m->in_lan_lobby);
  EXPECT_FALSE(m->lobby_mods_open);
  EXPECT_EQ(m->room_max_players, 0);
  EXPECT_FALSE(s_lobby_rom_dismissed);
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(FooterWindow, ABlockedPlayOpensTheSetupAndTheSideButtonQuitsOrOpensNetplay) {
  ScreenWindow window;
  Page page("wii", true);
  LauncherModel* m = page.m();
  // With the setup available, a play button that cannot launch leads there.
  m->cap_setup = true;
  m->setup_open = false;
  g_plays = 0;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##play") != nullptr; }, 10));
  ASSERT_FALSE(launcher_model_can_launch(m)) << "no game chosen yet";
  // The button is flagged as disabled and still reacts: the click opens the setup, and the count
  // of 0 shows that press_play was not called on the way.
  EXPECT_TRUE(disabled(window.items().find("##play")));
  window.click("##play");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->setup_open; }));
  EXPECT_EQ(g_plays, 0);

  window.click("NETPLAY");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->view == kViewNetplayMode; }));
  // The view changes while a frame is being drawn, so that frame's items can still come from the
  // old page. One more frame gives the new view's footer.
  window.frame(draw);
  EXPECT_EQ(window.items().find("##play"), nullptr) << "the netplay mode page has no play button";

  m->view = kViewDashboard;
  // A running game turns the same side button from NETPLAY into QUIT GAME, so the two labels must
  // never appear together.
  m->in_game = true;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("QUIT GAME") != nullptr; }));
  EXPECT_EQ(window.items().find("NETPLAY"), nullptr);
  window.click("QUIT GAME");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->exit_request == kExitQuit; }));
  EXPECT_EQ(window.imgui_errors(), 0);
}

// The launcher's fonts serve each ready sprite as the glyph U+F0000 + i; this loader does the same for
// the test's window, merged into the default font.
bool sprite_glyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void*, ImWchar codepoint,
                  ImFontGlyph* glyph, float* advance) {
  // For a codepoint below the first one this unsigned subtraction wraps round to a huge number,
  // but the next line rejects such codepoints before the index is used. U+F0000 gives 0 and
  // U+F0001 gives 1.
  const u64 index = static_cast<u64>(codepoint) - kEmojiFirstCodepoint;
  if (codepoint < kEmojiFirstCodepoint || index >= g_emoji_sprites.size() || !g_emoji_sprites[index].ready) {
    return false;
  }
  const EmojiSprite& sprite = g_emoji_sprites[index];
  // With `advance` given, the atlas wants only the width for laying out text, so nothing is packed
  // or drawn. It must match the AdvanceX set below, which is 13 for a sprite 12 pixels wide.
  if (advance != nullptr) {
    *advance = static_cast<float>(sprite.width + 1);
    return true;
  }
  // Reserves space in the atlas texture before the glyph is filled in. If there is no room the
  // glyph counts as not loaded.
  const ImFontAtlasRectId pack = ImFontAtlasPackAddRect(atlas, sprite.width, sprite.height);
  if (pack == ImFontAtlasRectId_Invalid) return false;
  glyph->Codepoint = codepoint;
  glyph->AdvanceX = static_cast<float>(sprite.width + 1);
  glyph->X0 = 0;
  // Centres the sprite in the line. At a baked size of 20 a sprite 12 pixels tall runs from 4 to
  // 16.
  glyph->Y0 = (baked->Size - static_cast<float>(sprite.height)) / 2;
  glyph->X1 = static_cast<float>(sprite.width);
  glyph->Y1 = glyph->Y0 + static_cast<float>(sprite.height);
  // A coloured glyph ignores the text colour, so the sprite stays magenta on the screen whatever
  // the theme or the disabled state asks of the text.
  glyph->Visible = glyph->Colored = true;
  glyph->PackId = pack;
  // The last argument is the length of a row in bytes: four per pixel, so 48 for a sprite 12
  // pixels wide.
  ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, glyph, ImFontAtlasPackGetRect(atlas, pack),
                                     const_cast<u8*>(sprite.pixels.data()), ImTextureFormat_RGBA32, sprite.width * 4);
  return true;
}

// Pixels of the test's sprite colour inside the item.
int magenta_pixels(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ScreenItem& item) {
  int magenta = 0;
  // Item coordinates are used directly as capture pixels, with no clamping. The item must
  // therefore lie wholly inside the window, and the window must run at scale 1.
  for (int y = static_cast<int>(item.y0); y < static_cast<int>(item.y1); ++y) {
    for (int x = static_cast<int>(item.x0); x < static_cast<int>(item.x1); ++x) {
      const auto px = shot.pixels[static_cast<std::size_t>(y) * shot.width + x];
      // Adds 1 for each match. The limits allow for slight blending and still keep the theme's red
      // accent out, because its blue is only about 38 of 255.
      magenta += px.r > 200 && px.g < 60 && px.b > 200;
    }
  }
  return magenta;
}

// The columns of a bar in which something other than the bar's own colour (taken at its right end, past
// any left-aligned text) is drawn, its border and rounded corners left out.
int marked_columns(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ImRect& bar) {
  const int x0 = static_cast<int>(bar.Min.x) + 4,
            x1 = std::min(static_cast<int>(bar.Max.x) - 4, static_cast<int>(shot.width));
  const int y0 = static_cast<int>(bar.Min.y) + 2,
            y1 = std::min(static_cast<int>(bar.Max.y) - 2, static_cast<int>(shot.height));
  // A bar that is too small, or that starts outside the capture, has no columns to count. This
  // also keeps the reference pixel below within the image.
  if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0) return 0;
  const auto at = [&](int x, int y) { return shot.pixels[static_cast<std::size_t>(y) * shot.width + x]; };
  // The reference colour comes from the middle of the last column inside the inset, so the bar
  // must have nothing drawn there.
  const auto ground = at(x1 - 1, (y0 + y1) / 2);
  int marked = 0;
  for (int x = x0; x < x1; ++x) {
    bool drawn = false;
    for (int y = y0; y < y1 && !drawn; ++y) {
      const auto px = at(x, y);
      // Adds up the differences of the three channels. White on a dark bar differs by several
      // hundred, while a faint edge that is 30 off in each channel reaches just 90 and does not
      // count.
      drawn = std::abs(px.r - ground.r) + std::abs(px.g - ground.g) + std::abs(px.b - ground.b) > 90;
    }
    marked += drawn;
  }
  return marked;
}

void merge_sprite_font() {
  // The font configuration stores the loader's address and the atlas goes on using it after this
  // function returns, so the loader has to be static.
  static ImFontLoader loader = [] {
    ImFontLoader l;
    l.Name = "test sprites";
    // Claims every codepoint that has an entry in the sprite list, ready or not. Whether the
    // sprite can be drawn is decided later, in sprite_glyph.
    l.FontSrcContainsGlyph = [](ImFontAtlas*, ImFontConfig*, ImWchar c) {
      return c >= kEmojiFirstCodepoint && c - kEmojiFirstCodepoint < g_emoji_sprites.size();
    };
    l.FontBakedLoadGlyph = sprite_glyph;
    return l;
  }();
  // Needs a current ImGui context, so callers create their ScreenWindow first.
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // The default font has to be added first, since merge mode adds its glyphs to the font before
  // it. Ordinary text and sprites can then stand in one string.
  atlas->AddFontDefault();
  ImFontConfig sprites;
  sprites.MergeMode = true;
  sprites.FontLoader = &loader;
  atlas->AddFont(&sprites);
}

TEST(FooterWindow, TheAutomatchSignShowsItsColourEmoji) {
  ScreenWindow window;
  merge_sprite_font();
  // Empties the program-wide sprite list, so that the first emoji drawn by this test becomes
  // sprite 0.
  emoji_sprites_reset();
  g_emoji_px = 16;
  Page page("wii", true);
  page.m()->view = kViewNetplay;
  page.m()->netplay_scope = 2;
  page.host->answer("netplay.automatch_offered", 1);
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##np_automatch") != nullptr; }, 10));
  ASSERT_EQ(g_emoji_sprites.size(), 1u);
  // These three bytes are the UTF-8 form of U+26A1, the lightning sign.
  EXPECT_EQ(g_emoji_sprites[0].sequence, "\xE2\x9A\xA1");
  window.frame(draw);
  window.frame(draw);
  const ScreenItem* sign = window.items().find("##np_automatch");
  ASSERT_NE(sign, nullptr);
  EXPECT_FALSE(disabled(sign));
  // A fully drawn sprite has 12 * 12 = 144 magenta pixels. The limit of 100 leaves room for edges
  // that blend with the button.
  EXPECT_GE(magenta_pixels(window.capture(), *sign), 100)
      << "the lightning sign is drawn from its sprite, 12 x 12 pixels";
  // The sprite list and the emoji size are global, so both are put back for the tests that run
  // after this one.
  emoji_sprites_reset();
  g_emoji_px = 0;
  EXPECT_EQ(window.imgui_errors(), 0);
}

// An edit field keeps what is typed into it in display form: each emoji becomes its sprite's character
// and shows as the sprite, the cursor stays right after what was typed, and restoring the field gives
// back exactly the bytes typed.
TEST(EmojiFieldWindow, TypedEmojiShowAsSpritesAndRestoreToTheTypedBytes) {
  SABLON_SKIP_ON_WINDOWS(
      "under Wine a key that the display's keyboard map gains while the program runs types no text, and "
      "xdotool types characters beyond the map on such keys");
  ScreenWindow window;
  merge_sprite_font();
  emoji_sprites_reset();
  g_emoji_px = 16;
  static char field[1024];
  // The buffer is static and would keep its text if the test ran again in the same process, so it
  // is emptied here.
  field[0] = '\0';
  const auto draw = [&] {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##emoji_field", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetNextItemWidth(400);
    // The callback runs after every edit and can rewrite the text while ImGui still holds it,
    // which is how a typed emoji becomes its sprite's character without waiting for the field to
    // lose focus.
    ImGui::InputText("##name", field, sizeof field, ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
    ImGui::End();
  };
  // Turns the field's display form back into plain text. The waits below compare this text,
  // because the field itself holds sprite characters.
  const auto restored = [&] {
    char plain[1024];
    emoji_restore(field, plain);
    return std::string(plain);
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##name") != nullptr; }, 10));
  window.click("##name");
  // Typing starts only once ImGui wants text input; keys sent before the field is active would be
  // lost.
  ASSERT_TRUE(window.frames_until(draw, [&] { return ImGui::GetIO().WantTextInput; }));
  window.type("go \xE2\x9A\xA1 now");
  ASSERT_TRUE(window.frames_until(draw, [&] { return restored() == "go \xE2\x9A\xA1 now"; })) << restored();
  // The bytes F3 B0 80 80 are the UTF-8 form of U+F0000, the character of sprite 0.
  EXPECT_EQ(std::string(field), "go \xF3\xB0\x80\x80 now") << "the lightning sign is sprite 0's character";
  // Typed in the middle, a second emoji lands where the cursor is, and the cursor stays after it.
  window.key("Left Left Left Left");
  // The four steps to the left pass over the characters of " now", so the cursor stands right
  // behind the first emoji. The x typed after the second emoji shows where the cursor went: it
  // would land elsewhere if replacing the emoji had moved the cursor.
  window.type("\xF0\x9F\x8E\xAEx");
  const std::string expect = "go \xE2\x9A\xA1\xF0\x9F\x8E\xAEx now";
  ASSERT_TRUE(window.frames_until(draw, [&] { return restored() == expect; })) << restored();
  // The second emoji is sprite 1, U+F0001, which differs from the first in its last byte.
  EXPECT_EQ(std::string(field), "go \xF3\xB0\x80\x80\xF3\xB0\x80\x81x now");
  ASSERT_EQ(g_emoji_sprites.size(), 2u);
  window.frame(draw);
  window.frame(draw);
  const ScreenItem* box = window.items().find("##name");
  ASSERT_NE(box, nullptr);
  // Two sprites make 2 * 144 = 288 pixels. The limit of 200 is more than one sprite can give, so
  // both must be visible.
  EXPECT_GE(magenta_pixels(window.capture(), *box), 200)
      << "both emoji are drawn from their sprites, 12 x 12 pixels each";
  emoji_sprites_reset();
  g_emoji_px = 0;
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(FooterWindow, BackspaceBringsTheFocusToTheFootersFirstButton) {
  // With netplay the first button of the footer is NETPLAY; without it, it is the play button,
  // which is greyed out here because no game is loaded.
  for (const bool netplay : {true, false}) {
    SCOPED_TRACE(netplay ? "with netplay" : "without netplay");
    ScreenWindow window;
    Page page("wii", netplay);
    const auto draw = [&] { page.draw(); };
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##play") != nullptr; }, 10));
    const ScreenItem* first = window.items().find(netplay ? "NETPLAY" : "##play");
    ASSERT_NE(first, nullptr);
    // The id is copied because the item belongs to the list of an earlier frame, while the focus
    // is compared over many later ones.
    const u32 id = first->id;
    // The greyed-out PLAY is no page's first focus; the key brings the focus to the footer's first button,
    // PLAY itself where nothing comes before it.
    EXPECT_NE(ImGui::GetFocusID(), id);
    window.key("BackSpace");
    ASSERT_TRUE(window.frames_until(draw, [&] { return ImGui::GetFocusID() == id; }));
    EXPECT_EQ(window.imgui_errors(), 0);
  }
}

TEST(FooterWindow, AGamepadsStartOrRightFaceButtonBringsTheFocusToTheFooter) {
  for (const SDL_GamepadButton button : {SDL_GAMEPAD_BUTTON_START, SDL_GAMEPAD_BUTTON_EAST}) {
    SCOPED_TRACE(static_cast<int>(button));
    ScreenWindow window;
    sablon::testing::VirtualGamepads pads;
    const SDL_JoystickID id = pads.attach("footer pad");
    // A virtual button is set through an open joystick, so the pad is opened here and closed again
    // at the end of each pass.
    SDL_Joystick* joystick = SDL_OpenJoystick(id);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    Page page("wii", true);
    const auto draw = [&] { page.draw(); };
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("NETPLAY") != nullptr; }, 10));
    const u32 netplay = window.items().find("NETPLAY")->id;
    // A press counts only once ImGui's backend has noticed the pad, and this flag shows that it
    // has.
    ASSERT_TRUE(
        window.frames_until(draw, [&] { return (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0; }));
    EXPECT_NE(ImGui::GetFocusID(), netplay);
    // The gamepad button's number is used as the joystick's button number, so the virtual pad must
    // map the two one to one. The button is held for two frames so that the press is seen before
    // the release.
    SDL_SetJoystickVirtualButton(joystick, button, true);
    window.frame(draw);
    window.frame(draw);
    SDL_SetJoystickVirtualButton(joystick, button, false);
    ASSERT_TRUE(window.frames_until(draw, [&] { return ImGui::GetFocusID() == netplay; }));
    SDL_CloseJoystick(joystick);
    EXPECT_EQ(window.imgui_errors(), 0);
  }
}

// The lobby record the host's join saw, and its scripted answer.
struct JoinSeen {
  int calls = 0;
  std::string id;
  // True when the lobby's address had a terminator within its field.
  bool terminated = false;
  std::string password;
  // What the host's join returns: 0 lets the join through, and -2 is shown to the player as a
  // wrong password.
  int answer = 0;
};
JoinSeen g_join;

int record_join(void*, const TrelkLauncherCNetplayLobby* lobby, const char* password, const char*) {
  ++g_join.calls;
  // strnlen stops at the end of the field, so an address without a terminator is not read past its
  // record. A length equal to the field's size means that no terminator was found.
  g_join.terminated = strnlen(lobby->id, sizeof lobby->id) < sizeof lobby->id;
  g_join.id.assign(lobby->id, strnlen(lobby->id, sizeof lobby->id));
  // A null password is stored as empty text, since a std::string cannot be assigned from null.
  g_join.password = password != nullptr ? password : "";
  return g_join.answer;
}

// Clicks the field, empties it and types `text`, until the model's buffer reads `expect`.
void replace_field(ScreenWindow& window, const std::function<void()>& draw, std::string_view label, const char* buffer,
                   const std::string& text, const std::string& expect) {
  // A failed ASSERT in here ends this helper but not the test that called it, which goes on with
  // its next line.
  window.click(label);
  ASSERT_TRUE(window.frames_until(draw, [&] { return ImGui::GetIO().WantTextInput; }));
  window.key("ctrl+a BackSpace");
  ASSERT_TRUE(window.frames_until(draw, [&] { return buffer[0] == '\0'; })) << label;
  // Empty text skips the typing, and the wait below is then met at once by the emptied buffer.
  if (!text.empty()) window.type(text);
  // `expect` is separate from `text` because a field may filter what is typed: "77a7" typed into
  // the port field reads "777".
  ASSERT_TRUE(window.frames_until(draw, [&] { return expect == buffer; })) << label << " reads " << buffer;
}

TEST(PageModalsWindow, JoinDirectRefusesBadPortsAndJoinsTheLanAddress) {
  ScreenWindow window;
  Page page("wii", true);
  // Puts the recording function into the table that the configuration points to. It works after
  // the model has been built because the page reads the table through that pointer.
  page.host->netplay.join_lobby = record_join;
  g_join = {};
  page.m()->view = kViewNetplay;
  page.m()->netplay_scope = 1;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Join Direct") != nullptr; }, 10));
  window.click("Join Direct");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Host IP") != nullptr; }));
  settle(window, draw);
  replace_field(window, draw, "Host IP", page.m()->join_address, "192.168.1.20", "192.168.1.20");
  // One below the lowest usable port, one above the highest, 65535, and no port at all.
  for (const char* port : {"0", "65536", ""}) {
    replace_field(window, draw, "Port", page.m()->join_port, port, port);
    window.frame(draw);
    // The footer has a button with the same label, so the dialog's one is taken as the last drawn.
    const ScreenItem* join = last(window, "Join Direct");
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(disabled(join)) << "port \"" << port << "\"";
    window.click_at(join->centre_x(), join->centre_y());
    window.frame(draw);
  }
  // Typed letters never reach the field; a port left over from elsewhere with one is still refused.
  replace_field(window, draw, "Port", page.m()->join_port, "77a7", "777");
  // An active text field works on its own copy and would write it back over the model. Moving to
  // the other field first lets the text put into the port below stay.
  window.click("Host IP");
  ASSERT_TRUE(window.frames_until(draw, [&] { return ImGui::GetActiveID() == window.items().find("Host IP")->id; }));
  std::strcpy(page.m()->join_port, "77a7");
  window.frame(draw);
  window.frame(draw);
  EXPECT_TRUE(disabled(last(window, "Join Direct")));
  // Covers every refused port above: none of the clicks on the disabled button reached the host.
  EXPECT_EQ(g_join.calls, 0);

  replace_field(window, draw, "Port", page.m()->join_port, "7777", "7777");
  const ScreenItem* join = last(window, "Join Direct");
  ASSERT_FALSE(disabled(join));
  window.click_at(join->centre_x(), join->centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Host IP") == nullptr; }));
  EXPECT_EQ(g_join.calls, 1);
  // The direct join builds the lobby address as "lan:", the typed address, a colon and the port.
  EXPECT_EQ(g_join.id, "lan:192.168.1.20:7777");
  EXPECT_TRUE(page.m()->in_lan_lobby);
  EXPECT_STREQ(page.m()->lan_address, "192.168.1.20:7777");
  EXPECT_FALSE(page.m()->join_direct_open);
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(PageModalsWindow, AWrongPasswordKeepsTheJoinDialogOpenWithTheReason) {
  ScreenWindow window;
  Page page("wii", true);
  page.host->netplay.join_lobby = record_join;
  g_join = {};
  // Set after the reset above, which would otherwise put the answer back to 0.
  g_join.answer = -2;
  // The host fills every byte of the lobby's address and name, with no terminator.
  TrelkLauncherCNetplayLobby listed{};
  std::memset(listed.id, 'a', sizeof listed.id);
  // Overwrites the first four bytes and no terminator, so the address reads as a LAN address and
  // still fills its field to the last byte.
  std::memcpy(listed.id, "lan:", 4);
  std::memset(listed.name, 'n', sizeof listed.name);
  listed.seats = 4;
  page.host->add_record("netplay.get_lobby", listed);
  page.m()->view = kViewNetplay;
  page.m()->selected_lobby = 0;
  // The dialog is opened through the model's flag, so the test needs no lobby list to click in.
  page.m()->join_lobby_open = true;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Password") != nullptr; }, 10));
  settle(window, draw);
  replace_field(window, draw, "Password", page.m()->join_password, "hunter2", "hunter2");
  window.click("Join");
  ASSERT_TRUE(window.frames_until(draw, [&] { return g_join.calls == 1; }));
  settle(window, draw);
  EXPECT_TRUE(g_join.terminated) << "the address reaches the host cut to its record";
  // The last byte gives way to the terminator, so the host sees one character less than the field
  // can hold.
  EXPECT_EQ(g_join.id.size(), sizeof listed.id - 1);
  EXPECT_EQ(g_join.password, "hunter2");
  EXPECT_STREQ(page.m()->netplay_status, "Incorrect password.");
  EXPECT_TRUE(page.m()->join_lobby_open);
  EXPECT_NE(window.items().find("Join"), nullptr) << "the dialog stays open";
  // The address names a LAN lobby, yet a refused join must not mark the player as being in one.
  EXPECT_FALSE(page.m()->in_lan_lobby);

  window.click("Cancel");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Password") == nullptr; }));
  EXPECT_STREQ(page.m()->netplay_status, "Incorrect password.") << "kept for the next opening";
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(PageModalsWindow, RemoveTakesExactlyOneEntryOffTheModerationList) {
  sablon::testing::TemporaryFolder folder("moderation");
  // A new, empty folder makes the list start empty, so the counts below come from the two entries
  // added here.
  trelk_moderation_load(sablon::platform::path_to_utf8(folder.path()).c_str());
  trelk_moderation_set("acct-1", "Ann", kModerationIgnored);
  trelk_moderation_set("acct-2", "Bob", kModerationBlocked);
  ScreenWindow window;
  Page page("wii", true);
  page.m()->moderation_open = true;
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Remove").size() == 2; }, 10));
  settle(window, draw);
  // Both rows have a button with this label and the click goes to the first. The checks after it
  // show that this row belongs to acct-1.
  window.click("Remove");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().starting_with("Remove").size() == 1; }));
  EXPECT_EQ(trelk_moderation_count(), 1);
  EXPECT_TRUE(trelk_moderation_is_blocked("acct-2")) << "the first row went, the second stayed";
  settle(window, draw);
  window.click("Remove");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Remove") == nullptr; }));
  EXPECT_EQ(trelk_moderation_count(), 0);
  window.click("Close");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Close") == nullptr; }));
  EXPECT_FALSE(page.m()->moderation_open);
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(PageModalsWindow, OneOfferedSaveAsksOnlyWhetherToReplace) {
  ScreenWindow window;
  Page page("wii", true);
  page.host->answer("rom_sources.count", 1);
  TrelkLauncherCRomSource game{};
  std::strcpy(game.label, "Disc One");
  std::strcpy(game.path, "/games/one.wad");
  game.state = 1;
  page.host->add_record("rom_sources.get", game);
  // Static because the offer carries a pointer to this record, and the host goes on returning the
  // offer while the page is drawn.
  static TrelkLauncherCSaveImportFile file{};
  file.id = 1;
  file.importable = 1;
  std::strcpy(file.name, "Slot A");
  TrelkLauncherCSaveImport offer{};
  offer.available = 1;
  offer.state = 2;
  offer.host_value = 1;
  std::strcpy(offer.path, "/saves/one.sav");
  offer.file_count = 1;
  offer.files = &file;
  page.host->add_record("save_import.get", offer);
  LauncherModel* m = page.m();
  m->save_import_confirm_open = true;
  m->save_import_index = 0;
  // Matches the id of the only file on offer, and the path set below matches the offer's path, so
  // the dialog finds the import that it is asked to confirm.
  m->save_import_file = 1;
  m->save_import_choice[0] = 1;
  std::strcpy(m->save_import_path, "/saves/one.sav");
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Replace Save") != nullptr; }, 10));
  settle(window, draw);
  // With a single file there is nothing to choose, so neither the file's name nor the button of
  // the choosing dialog may appear.
  EXPECT_EQ(window.items().find("Slot A"), nullptr) << "no choice for a single file";
  EXPECT_EQ(window.items().find("Import Save"), nullptr);
  window.click("Replace Save");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Replace Save") == nullptr; }));
  EXPECT_FALSE(m->save_import_confirm_open);
  EXPECT_EQ(m->save_import_request, 2) << "the window run turns the confirmed request into the save job";
  EXPECT_STREQ(m->save_import_status, "");
  EXPECT_EQ(window.imgui_errors(), 0);
}

TEST(PageModalsWindow, TheBuiltInBrowserOpensOverThePageAndDeliversTheChosenFile) {
  sablon::testing::TemporaryFolder folder("page-picker");
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the browser lists the folder.
  std::ofstream(folder.path() / "game.wad") << "x";
  ScreenWindow window;
  Page page("wii");
  std::string chosen;
  PickRequest request;
  request.mode = kPickOpenFile;
  request.title = "Select the game WAD";
  request.start_path = folder.path().string();
  // A cancelled pick leaves "(cancel)" and not an empty string. The wait for an answer then still
  // ends, and the comparison of paths fails with a readable value.
  request.on_pick = [&](const char* path) { chosen = path != nullptr ? path : "(cancel)"; };
  ui_pick(page.m(), request);
  ASSERT_TRUE(g_picker.open) << "without desktop dialogs the built-in browser answers";
  const auto draw = [&] { page.draw(); };
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("game.wad") != nullptr; }, 10));
  settle(window, draw);
  // Its window's title bar names the request: the title's strokes stand in the bar, across about the
  // width that the title's text takes.
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  const ImRect bar = GImGui->OpenPopupStack[0].Window->TitleBarRect();
  ASSERT_GT(bar.GetHeight(), 0.0f) << "the browser's window has a title bar";
  const float title_width = ImGui::CalcTextSize("Select the game WAD").x;
  // The gaps between letters and words leave some columns unmarked, so 60 percent of the text's
  // width is enough. A bar without a title would have hardly any marked columns.
  EXPECT_GE(marked_columns(window.capture(), bar), static_cast<int>(title_width * 0.6f));
  window.click("game.wad");
  // Clicking the file only selects it. The path is delivered by the confirm button, so the test
  // waits until the selection has arrived.
  ASSERT_TRUE(window.frames_until(draw, [&] { return std::string(g_picker.name).ends_with("game.wad"); }));
  window.click("Use selected file");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, (folder.path() / "game.wad").string());
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Use selected file") == nullptr; }));
  EXPECT_EQ(window.imgui_errors(), 0);
}

}  // namespace
