// What a person sees of a page, on the launcher run's real window driven by keys: a page opens at its top,
// a row whose state the person changed is scrolled into view in the smallest window, a tip shown for the
// keyboard focus covers neither the focused item nor the controls beside it, and the key's file browser
// starts at no other file than a key and says what is wrong with a name it does not take.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../../import/wad_fixture.hpp"
#include "launch/host_state.hpp"
#include "launch/package.hpp"
#include "launch/wii_descriptor.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// The region every page's body scrolls in.
ImGuiWindow* body() {
  for (ImGuiWindow* window : GImGui->Windows)
    if (std::string_view(window->Name).starts_with("##launcher/body_") && window->Active) return window;
  return nullptr;
}

// Whether an item lies whole in the visible part of the page's body.
bool seen_in_body(const ScreenItem& item) {
  const ImGuiWindow* region = body();
  if (region == nullptr) return false;
  const ImRect shown = region->InnerClipRect;
  return item.y0 >= shown.Min.y - 1 && item.y1 <= shown.Max.y + 1;
}

// Whether an item was added in the page's body or in a region inside it.
bool in_body(const ScreenItem& item) {
  const ImGuiWindow* region = body();
  for (const ImGuiWindow* w = ImGui::FindWindowByID(item.window); w != nullptr && region != nullptr;
       w = w->ParentWindow)
    if (w == region) return true;
  return false;
}

// Whether an item is a child region, added to its parent under the id it was begun with.
bool region(u32 id) {
  for (const ImGuiWindow* window : GImGui->Windows)
    if (window->ID == id || ((window->Flags & ImGuiWindowFlags_ChildWindow) != 0 && window->ChildId == id)) return true;
  return false;
}

// The host's key check, refusing every file as a person's too short file is refused.
constexpr const char* kRefusal = "The key file holds 10 bytes; a common key holds 16.";
int refuse_key(const char*, char* error, int error_size, void*) {
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", kRefusal);
  return 0;
}

// The host's key check taking every file, and no file, into the key's path.
int take_key(const char* path, char*, int, void* model) {
  auto* m = static_cast<LauncherModel*>(model);
  std::snprintf(m->media_key_path, static_cast<std::size_t>(m->media_key_path_size), "%s", path);
  return 1;
}

// The WAD the host names as installed, as the Wii host names the one its import installed.
char g_installed[512] = "";
void name_installed(const char* path) { std::snprintf(g_installed, sizeof g_installed, "%s", path); }

class PageViewRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    g_installed[0] = '\0';
    // No desktop file dialog: the launcher's own browser answers, as on a desktop without one.
    sablon::platform::set_environment_variable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.file("no-bus"));
    std::ofstream(short_key, std::ios::binary) << "0123456789";
  }

  void steps(std::vector<Step> list) {
    std::size_t state = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), state);
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("View test", config_path);
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    config.media_key_set = key_set;
    config.media_key_present = key_present ? 1 : 0;
    if (prepare != nullptr) {
      config.media_label = "Game WAD";
      config.media_import_button = "Import game WAD";
      config.disc_prepare = prepare;
      config.media_imported = name_installed;
      config.media_source_path = g_installed;
    }
    config.mod_provider = mods;
    EXPECT_EQ(run_window("View test", &host.settings, config), kRunQuit);
    EXPECT_EQ(state, count) << "stopped at step " << state;
  }

  // The window at the smallest size, as a person drags it there, asked again until it has the size.
  bool small(LauncherModel*) const {
    const ImVec2 shown = ImGui::GetMainViewport()->Size;
    if (shown.x == 640.0f && shown.y == 600.0f) return true;
    if (frames % 30 == 1)
      (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " 640 600");
    return false;
  }
  // Shift+Tab, one press each time the focus has moved (from `tabbed_from`, 0 to press on whatever has the
  // focus), until the focus is in the page's body; true once it is, on the body's last item in Tab's order
  // where it started below the body.
  bool shift_tab_into_body() {
    if (focused() == nullptr) return false;
    if (in_body(*focused())) return true;
    if (focused()->id != tabbed_from) {
      tabbed_from = focused()->id;
      key("shift+Tab");
    }
    return false;
  }
  // Once `ready` holds, with the focus on PLAY: Up, and, some frames on, `landed` looks at the item it went
  // to; then Shift+Tab from PLAY into the page's body, which must reach the same item, the body's last.
  std::vector<Step> up_from_play_to_the_body_end(std::function<bool()> ready,
                                                 std::function<void(const ScreenItem&)> landed) {
    return {
        {[ready](LauncherModel*) { return ready(); },
         [this](LauncherModel*) {
           ASSERT_TRUE(focus_on("PLAY##play")) << focus_label();
           pressed_at_ = frames;
           key("Up");
         }},
        {[this](LauncherModel*) { return frames >= pressed_at_ + 20; },
         [this, landed](LauncherModel*) {
           ASSERT_NE(focused(), nullptr);
           up_ = *focused();
           EXPECT_TRUE(GImGui->NavCursorVisible);
           landed(up_);
           key("BackSpace");
         }},
        {[this](LauncherModel*) { return focus_on("PLAY##play"); }, [this](LauncherModel*) { tabbed_from = 0; }},
        {[this](LauncherModel*) { return shift_tab_into_body(); },
         [this](LauncherModel*) {
           EXPECT_EQ(up_.id, focused()->id) << "Up from PLAY went to " << up_.label << ", not " << focused()->label;
         }},
    };
  }
  int pressed_at_ = 0;
  ScreenItem up_;

  // The pointer moved over the middle of the window, where a page's body is.
  void point_at_middle() const {
    const ImVec2 middle = ImGui::GetMainViewport()->GetCenter();
    EXPECT_EQ(sablon::testing::display_command("xdotool mousemove --window " + std::to_string(window) + " " +
                                               std::to_string(static_cast<int>(middle.x)) + " " +
                                               std::to_string(static_cast<int>(middle.y))),
              0);
  }
  // One notch of the wheel down where the pointer is, held until SDL has it, so that the window's next
  // frame takes it in.
  static void wheel_down() {
    EXPECT_EQ(sablon::testing::display_command("xdotool click 5"), 0);
    for (int tries = 0; tries < 5000; ++tries) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_MOUSE_WHEEL, SDL_EVENT_MOUSE_WHEEL) > 0) return;
      SDL_Delay(1);
    }
    ADD_FAILURE() << "the wheel never reached the window";
  }

  // Every pick opens the built-in browser, which the test drives (a Windows desktop's own dialog would
  // cover the window and hold the run).
  sablon::testing::BuiltinBrowserOnly builtin_only;
  TemporaryFolder folder{"page-view"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::string short_key = folder.file("short.bin");
  char key_path[512] = "";
  bool key_present = true;
  int (*key_set)(const char*, char*, int, void*) = refuse_key;  // the host's key check
  TrelkLauncherCPrepareFn prepare = nullptr;                    // the host's import of a WAD
  const TrelkLauncherCModProvider* mods = nullptr;              // the game's mods, where it has some
};

// Settings without the key, opened by keys, opens on the key's button and brings its row into view once
// it settles: not when the person has turned the wheel on the page first, whose view stays theirs (the focus
// stays where the page opened it).
TEST_F(PageViewRun, APersonsWheelOnTheFirstFramesKeepsTheFocusAndTheScroll) {
  key_present = false;
  int since = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      // The pointer rests over the middle of the window, where the page's body will be.
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { point_at_middle(); }},
      {[&](LauncherModel*) { return ImGui::GetIO().MousePos.y > 0 && focus_on("Settings"); },
       [&](LauncherModel*) { key("Return"); }},
      // The wheel turned on the page's second frame (too early to scroll it: its boxes take their sizes
      // later), taken in by the window before its next frame.
      {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
      {[&](LauncherModel*) { return frames == since + 1; }, [&](LauncherModel*) { wheel_down(); }},
      // Long after the page settled: the view is where the person's wheel left it.
      {[&](LauncherModel*) { return frames >= since + 10; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Select key file...")) << focus_label();
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f);
       }},
  });
}

// The host's import of a WAD that the key does not open.
int wad_the_key_does_not_open(const char*, char*, int, char* error, int error_size) {
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", "The WAD does not open with this common key.");
  return kTrelkPrepareKeyRefused;
}

// Settings opened by keys in the smallest window without a key, or with one the chosen WAD refused: the
// key's button has the focus and is brought into view by scrolling the page only as far as the button
// needs to show whole with its focus ring and the page's item spacing below it, so that the page's first
// items stay in sight as far as they can (the refusal's lines below the button among what may stay out of
// sight); the key's heading above it stays in sight.
TEST_F(PageViewRun, SettingsOpenedOnTheKeysButtonScrollsOnlyAsFarAsTheButtonNeeds) {
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a key the WAD refused" : "no key");
    key_present = refused;
    std::snprintf(key_path, sizeof key_path, "%s", refused ? short_key.c_str() : "");
    prepare = refused ? wad_the_key_does_not_open : nullptr;
    int since = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
         [&](LauncherModel* m) {
           if (refused) launcher_model_start_prepare_disc(m, wad.c_str());
         }},
        {[&](LauncherModel* m) { return !m->job_busy && m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) {
           EXPECT_EQ(m->media_key_refused, refused) << m->error_text;
           tabbed_from = 0;
         }},
        {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
        {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
        {[&](LauncherModel*) { return frames >= since + 10; },
         [&](LauncherModel*) {
           ASSERT_TRUE(focus_on("Select key file...")) << focus_label();
           ASSERT_NE(body(), nullptr);
           const ScreenItem& button = *focused();
           const ImRect shown = body()->InnerClipRect;
           const float scroll = body()->Scroll.y;
           // The scroll the button needs: how far its bottom, its ring (drawn 4 pixels out, 2 thick) and
           // the page's spacing would lie below the part of the body that shows, with the page at its top.
           const float room = 5.0f + ImGui::GetStyle().ItemSpacing.y;
           const float needed = std::max(0.0f, button.y1 + room + scroll - shown.Max.y);
           EXPECT_TRUE(seen_in_body(button)) << button.y0 << ".." << button.y1;
           EXPECT_GE(shown.Max.y - button.y1, room - 1.0f) << "the ring and the spacing below the button are cut";
           EXPECT_NEAR(scroll, needed, 1.0f) << "the page scrolled further than the button needs";
           // The help mark on the heading's line, the nearest above the button.
           std::optional<ScreenItem> heading;
           for (const ScreenItem& mark : items.starting_with("(?)"))
             if (in_body(mark) && mark.y1 <= button.y0 && (!heading || mark.y0 > heading->y0)) heading = mark;
           ASSERT_TRUE(heading.has_value());
           EXPECT_TRUE(seen_in_body(*heading)) << "the key's heading at " << heading->y0;
         }},
    });
  }
}

// A key the chosen WAD refused is one to choose again: after the WAD's import failed for want of the right
// key, Settings, opened by keys, gives the key's button the focus as it does with no key.
TEST_F(PageViewRun, AKeyTheWadRefusedGivesTheKeysButtonTheFocus) {
  int since = 0;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  std::snprintf(key_path, sizeof key_path, "%s", short_key.c_str());
  prepare = wad_the_key_does_not_open;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
      {[&](LauncherModel* m) { return !m->job_busy && m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         ASSERT_TRUE(m->media_key_refused) << m->error_text;
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
      {[&](LauncherModel*) { return frames >= since + 10; },
       [&](LauncherModel*) { EXPECT_TRUE(focus_on("Select key file...")) << focus_label(); }},
  });
}

// Settings, left scrolled down to the key's row, opens at its top on the next visit.
TEST_F(PageViewRun, APageOpensAtItsTopOnEveryVisit) {
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the first visit";
         tabbed_from = 0;
       }},
      // Tab down to the key's button at the page's end scrolls the page to it.
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [](LauncherModel*) {}},
      {[&](LauncherModel*) { return body() != nullptr && body()->Scroll.y > 0 && seen_in_body(*focused()); },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("< Back") != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the second visit";
       }},
  });
}

// Whether an item was added in the page's region `name` ("##header_nav", "##footer") or one inside it.
bool in_overlay(const ScreenItem& item, std::string_view name) {
  for (const ImGuiWindow* w = ImGui::FindWindowByID(item.window); w != nullptr; w = w->ParentWindow)
    if (std::string_view(w->Name).find(name) != std::string_view::npos) return true;
  return false;
}

// In the smallest window, Tab and Shift+Tab round the whole home page of the Wii host (its game panel with
// the WAD's import), and the arrows and a pad's d-pad walk it down to its end and back up: each item of the
// body that takes the focus lies whole in the part of the page that shows by the frame after, that is, as
// soon as the person can see the frame; the input source's box below the player tabs among them. Up from the
// footer and Down from the header go into the body past its part out of sight as well.
TEST_F(PageViewRun, EachMoveInTheSmallestWindowShowsTheFocusedItem) {
  prepare = wad_the_key_does_not_open;
  // Where a walk starts: keys pressed, each until the focus is in the page's region named.
  struct Start {
    const char* key;
    const char* region;
  };
  enum class Scrolled { kAny, kTop, kDown };  // where the body is scrolled as the walk starts
  struct Walk {
    const char* name;
    std::vector<const char*> keys;           // pressed until the focus comes back to an item, or stays still
    std::vector<SDL_GamepadButton> buttons;  // the same by a pad
    std::vector<Start> start = {};
    Scrolled scrolled = Scrolled::kAny;
  };
  const std::vector<Walk> walks = {
      {"Tab", {"Tab"}, {}},
      {"Shift+Tab", {"shift+Tab"}, {}},
      {"Down, then Up", {"Down", "Up"}, {}},
      {"the d-pad down, then up", {}, {SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_UP}},
      {"Up from the footer, the body at its top", {"Up"}, {}, {{"shift+Tab", "##footer"}}, Scrolled::kTop},
      {"Down from the header, the body scrolled down",
       {"Down"},
       {},
       {{"Tab", "##footer"}, {"Tab", "##header_nav"}},
       Scrolled::kDown},
  };
  sablon::testing::VirtualGamepads pads;
  // The rows of the body's items as Tab reaches them (items side by side on one row are reached one after
  // another): the arrows and the d-pad reach each row, an item of the row for Left and Right to go on from.
  struct Row {
    float top;
    std::vector<u32> ids;
    std::string shown;
  };
  std::vector<Row> by_tab;
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    const bool by_pad = !walk.buttons.empty();
    const std::size_t legs = by_pad ? walk.buttons.size() : walk.keys.size();
    std::vector<u32> seen;
    std::vector<u32> reached;
    std::vector<Row> rows;
    std::vector<std::string> hidden;
    u32 last = 0;
    int taken_at = 0;
    int pressed_at = 0;
    std::size_t leg = 0;
    bool checked = false;
    SDL_Joystick* joystick = nullptr;
    sablon::testing::PadNavigator pad;
    // One press of the leg's key, or one tap of its button (held two frames, let go for two).
    const auto press = [&] {
      pressed_at = frames;
      if (by_pad)
        pad.tap(walk.buttons[leg]);
      else
        key(walk.keys[leg]);
    };
    std::size_t started = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
         [&](LauncherModel*) { tabbed_from = 0; }},
        // The walk's start, each key pressed once the last one moved the focus.
        {[&](LauncherModel*) {
           if (focused() == nullptr) return false;
           for (; started < walk.start.size(); ++started) {
             if (!in_overlay(*focused(), walk.start[started].region)) break;
             tabbed_from = 0;
           }
           if (started == walk.start.size()) return true;
           if (focused()->id != tabbed_from) {
             tabbed_from = focused()->id;
             key(walk.start[started].key);
           }
           return false;
         },
         [&](LauncherModel*) {
           ASSERT_NE(body(), nullptr);
           if (walk.scrolled == Scrolled::kTop) {
             EXPECT_EQ(body()->Scroll.y, 0.0f) << "the body at its top";
           }
           if (walk.scrolled == Scrolled::kDown) {
             EXPECT_GT(body()->Scroll.y, 0.0f) << "the body scrolled down";
           }
           if (by_pad) {
             joystick = SDL_OpenJoystick(pads.attach("View test pad"));
             pad.use(joystick);
           }
           last = focused()->id;
           seen.push_back(last);
           checked = true;
           taken_at = frames;
         }},
        // A leg ends where it comes back to an item, or where the focus stays still after a press.
        {[&](LauncherModel*) {
           const bool tapping = pad.tapping();
           const ScreenItem* at = focused();
           if (at == nullptr) return false;
           if (at->id != last) {
             last = at->id;
             taken_at = frames;
             checked = false;
             if (in_body(*at)) {
               reached.push_back(at->id);
               if (rows.empty() || rows.back().top != at->y0) rows.push_back({at->y0, {}, at->label});
               rows.back().ids.push_back(at->id);
             }
             if (std::find(seen.begin(), seen.end(), at->id) == seen.end())
               seen.push_back(at->id);
             else if (legs == 1)
               return true;
             return seen.size() > 80;
           }
           if (!checked && frames == taken_at + 1) {
             checked = true;
             if (in_body(*at) && !seen_in_body(*at))
               hidden.push_back(at->shown() + " at " + std::to_string(at->y0) + ".." + std::to_string(at->y1) +
                                ", the page shows " + std::to_string(body()->InnerClipRect.Min.y) + ".." +
                                std::to_string(body()->InnerClipRect.Max.y));
           }
           if (!checked || tapping) return false;
           if (pressed_at > taken_at && frames < pressed_at + 30) return false;
           if (pressed_at > taken_at && ++leg == legs) return true;
           press();
           return false;
         },
         [&](LauncherModel*) {
           if (by_pad) {
             SDL_CloseJoystick(joystick);
             pads.clear();
           }
         }},
    });
    // (A walk round the page, by Tab, meets every item.)
    if (legs == 1 && walk.start.empty()) {
      EXPECT_GE(seen.size(), 8u);
    }
    std::string all;
    for (const std::string& item : hidden) all += item + "\n";
    EXPECT_TRUE(hidden.empty()) << "focused out of sight:\n" << all;
    if (by_tab.empty()) by_tab = rows;
    std::string missed;
    for (const Row& row : by_tab)
      if (std::none_of(row.ids.begin(), row.ids.end(),
                       [&](u32 id) { return std::find(reached.begin(), reached.end(), id) != reached.end(); }))
        missed +=
            "\"" + row.shown + "\" (item " + std::to_string(row.ids.front()) + ") at " + std::to_string(row.top) + "\n";
    EXPECT_TRUE(missed.empty()) << "rows not reached:\n" << missed;
  }
}

// The window opened at a size at which the home page's body needs no scrolling (its panels side by side),
// then shrunk by the window system to the smallest in one step, with the focus on PLAY: the first Up goes to
// the body's last item, as Shift+Tab from the footer's first item does, and shows it whole with its ring; it
// passes over none of the items below the player tabs that lie out of sight. The one-column layout the
// shrink brings is drawn for the first time then: the page never showed it before.
TEST_F(PageViewRun, TheFirstUpAfterAShrinkGoesToTheBodysLastItem) {
  for (const int after : {0, 1, 2, 10}) {
    SCOPED_TRACE(after);
    int sized_at = 0;
    const auto sized = [&](int w, int h) {
      const ImVec2 shown = ImGui::GetMainViewport()->Size;
      if (shown.x == static_cast<float>(w) && shown.y == static_cast<float>(h)) return true;
      if (frames % 30 == 1)
        (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " " +
                                               std::to_string(w) + " " + std::to_string(h));
      return false;
    };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return sized(1100, 880) && m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) { key("BackSpace"); }},
        {[&](LauncherModel*) { return focus_on("PLAY##play"); },
         [&](LauncherModel*) {
           ASSERT_NE(body(), nullptr);
           EXPECT_EQ(body()->ScrollMax.y, 0.0f) << "the body needs no scrolling at 1100 x 880";
         }},
        {[&](LauncherModel* m) { return sized(640, 600) && m != nullptr; }, [&](LauncherModel*) { sized_at = frames; }},
    };
    for (Step& step : up_from_play_to_the_body_end(
             [&] { return frames >= sized_at + after; },
             [](const ScreenItem& to) { EXPECT_TRUE(seen_in_body(to)) << to.y0 << ".." << to.y1; }))
      list.push_back(std::move(step));
    steps(std::move(list));
  }
}

// The light pixels (a caption's strokes) of a capture in a rectangle.
int light_pixels(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ImRect& r) {
  int count = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) || y >= static_cast<int>(shot.height)) continue;
      const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
      if (std::max({p.r, p.g, p.b}) > 150) ++count;
    }
  return count;
}

// The pixels of the focus ring's cyan in a capture (dimmed on the backdrop's scan lines, blended at its
// edges), in the band of six rows just outside an item's top (`top`) or bottom edge, the ring's reach.
int ring_pixels(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ScreenItem& item, bool top) {
  const int y0 = top ? static_cast<int>(item.y0) - 6 : static_cast<int>(item.y1);
  int count = 0;
  for (int y = y0; y < y0 + 6; ++y)
    for (int x = static_cast<int>(item.x0) - 6; x < static_cast<int>(item.x1) + 6; ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) || y >= static_cast<int>(shot.height)) continue;
      const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
      if (p.g > 100 && p.g > p.r + 60 && p.b > p.r + 60) ++count;
    }
  return count;
}

// The launcher's window as a person sees it now, taken from the display; also written as `name`.png to the
// folder SABLON_TEST_CAPTURES names, when it is set.
sablon::testing::WindowCapture<sablon::testing::Rgb> window_shot(const TemporaryFolder& folder,
                                                                 const std::string& name) {
  int count = 0;
  SDL_Window** shown = SDL_GetWindows(&count);
  SDL_Window* const window = count > 0 ? shown[0] : nullptr;
  SDL_free(shown);
  EXPECT_NE(window, nullptr);
  if (window == nullptr) return {};
  const std::string raw = folder.file(name + ".rgb");
  const auto shot = sablon::testing::capture_window<sablon::testing::Rgb>(window, raw);
  if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0') {
    EXPECT_EQ(sablon::testing::display_command("convert -size " + std::to_string(shot.width) + "x" +
                                               std::to_string(shot.height) + " -depth 8 " +
                                               sablon::testing::shell_word("rgb:" + raw) + " " +
                                               sablon::testing::shell_word(std::string(keep) + "/" + name + ".png")),
              0);
  }
  return shot;
}

// A game with more mod features than the Mods page's list shows, each with more options than its details
// show: the page's body fits the window, and the list and the details beside it scroll on their own.
struct ManyFeatureMods {
  static constexpr int kFeatures = 30, kOptions = 16;
  static int count(void*) { return kFeatures; }
  static int get(void*, int index, TrelkLauncherCModFeature* out) {
    if (index < 0 || index >= kFeatures) return 0;
    std::snprintf(out->id, sizeof out->id, "feature-%d", index);
    std::snprintf(out->package_id, sizeof out->package_id, "wii.gameplay");
    std::snprintf(out->name, sizeof out->name, "Feature %d", index + 1);
    out->enabled = 1;
    out->option_count = kOptions;
    return 1;
  }
  static int option_get(void*, const char*, const char*, int index, TrelkLauncherCModOption* out) {
    if (index < 0 || index >= kOptions) return 0;
    std::snprintf(out->id, sizeof out->id, "option-%d", index);
    std::snprintf(out->label, sizeof out->label, "Option %d", index + 1);
    std::snprintf(out->value, sizeof out->value, "false");
    out->kind = kModOptionSwitch;
    return 1;
  }
  static int set_enabled(void*, const char*, const char*, int) { return 1; }
  static int set_option(void*, const char*, const char*, const char*, const char*) { return 1; }
  static TrelkLauncherCModProvider table() {
    return {.feature_count = count,
            .feature_get = get,
            .feature_option_get = option_get,
            .feature_set_enabled = set_enabled,
            .feature_set_option = set_option};
  }
};

// The region of the page's body named `name` ("##mod_feature_list"), drawn this frame; null when none.
ImGuiWindow* body_region(std::string_view name) {
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string_view(w->Name).find(name) != std::string_view::npos && w->ParentWindow == body())
      return w;
  return nullptr;
}

// On the Mods page, whose body does not scroll while the feature list and the feature's details beside it
// do, Up from PLAY goes to the body's last item, as Shift+Tab does: the details' last option, below what
// they show. Neither the list nor the details is taken for the whole body.
TEST_F(PageViewRun, UpFromPlayOnAPageOfScrollingListsGoesToItsLastItem) {
  const TrelkLauncherCModProvider provider = ManyFeatureMods::table();
  mods = &provider;
  int opened_at = 0;
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel* m) { launcher_model_set_view(m, kViewMods); }},
      {[&](LauncherModel* m) {
         if (m->view != kViewMods || items.find("Disable all") == nullptr) return false;
         if (opened_at == 0) opened_at = frames;
         return frames >= opened_at + 6;
       },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->ScrollMax.y, 0.0f) << "the body scrolls";
         for (const char* name : {"##mod_feature_list", "##mod_feature_detail"}) {
           const ImGuiWindow* region = body_region(name);
           ASSERT_NE(region, nullptr) << name;
           EXPECT_GT(region->ScrollMax.y, 0.0f) << name << " does not scroll";
         }
         key("BackSpace");
       }},
  };
  for (Step& step : up_from_play_to_the_body_end(
           [&] { return focus_on("PLAY##play"); },
           [](const ScreenItem& to) {
             const ImGuiWindow* details = body_region("##mod_feature_detail");
             ASSERT_NE(details, nullptr);
             EXPECT_TRUE(to.y0 >= details->InnerClipRect.Min.y - 1 && to.y1 <= details->InnerClipRect.Max.y + 1)
                 << to.label << " at " << to.y0 << ".." << to.y1;
           }))
    list.push_back(std::move(step));
  steps(std::move(list));
}

// The host's import of a WAD that ends well, naming the file it installed.
int wad_installed(const char* source, char* result, int result_size, char*, int) {
  std::snprintf(result, static_cast<std::size_t>(result_size), "%s", source);
  return 1;
}

// The help mark on the line of the heading that labels `item`: the nearest above it in the page's body.
std::optional<ScreenItem> heading_mark_above(const sablon::testing::ItemRegistry& items, const ScreenItem& item) {
  std::optional<ScreenItem> heading;
  for (const ScreenItem& mark : items.starting_with("(?)"))
    if (in_body(mark) && mark.y1 <= item.y0 && (!heading || mark.y0 > heading->y0)) heading = mark;
  return heading;
}

// In the smallest window, Up onto the import's button from below, the page's body scrolled down past the game
// panel's heading, brings the button into view with the lines that label it: the heading "Game WAD" and the
// file line under it. An import that ends well, with the page left scrolled down, brings the line that names
// the installed game into view, while the focus goes on to PLAY.
TEST_F(PageViewRun, UpOntoTheImportButtonShowsTheGameItActsOnAndAnImportShowsItsName) {
  prepare = wad_installed;
  const std::string wad = folder.file("demo.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  int moved_at = 0, ended_at = 0;
  float heading_bottom = 0;  // where the heading's line ends in the body, scrolled to its top
  const auto shows_game_lines = [&](const ScreenItem& item) {
    const std::optional<ScreenItem> heading = heading_mark_above(items, item);
    ASSERT_TRUE(heading.has_value());
    EXPECT_TRUE(seen_in_body(*heading)) << "the heading at " << heading->y0 << ", the page from "
                                        << body()->InnerClipRect.Min.y;
    EXPECT_TRUE(items.shows_text("Game WAD"));
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) {
         items.record_text();
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Import game WAD"); },
       [&](LauncherModel*) {
         tabbed_from = 0;
         const std::optional<ScreenItem> heading = heading_mark_above(items, *focused());
         ASSERT_TRUE(heading.has_value());
         heading_bottom = heading->y1 + body()->Scroll.y;
       }},
      // Tab on down the body until its part above the button, the heading's, is scrolled out of sight.
      {[&](LauncherModel*) {
         if (focused() == nullptr) return false;
         if (heading_bottom - body()->Scroll.y < body()->InnerClipRect.Min.y) return true;
         if (focused()->id != tabbed_from) {
           tabbed_from = focused()->id;
           key("Tab");
         }
         return false;
       },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) {
         if (focus_on("Import game WAD")) return true;
         if (focused() != nullptr && focused()->id != tabbed_from) {
           tabbed_from = focused()->id;
           key("Up");
         }
         return false;
       },
       [&](LauncherModel*) { moved_at = frames; }},
      {[&](LauncherModel*) { return frames >= moved_at + 4; },
       [&](LauncherModel* m) {
         const ScreenItem& button = *focused();
         EXPECT_TRUE(seen_in_body(button)) << button.y0 << ".." << button.y1;
         shows_game_lines(button);
         EXPECT_TRUE(items.shows_text("Not selected"));
         // As the window shows it: the heading's caption, left of its help mark, and the focus ring whole
         // above and below the button, inside what the body shows.
         const auto shot = window_shot(folder, "import-button-revealed");
         const std::optional<ScreenItem> heading = heading_mark_above(items, button);
         ASSERT_TRUE(heading.has_value());
         const ImRect shown = body()->InnerClipRect;
         EXPECT_GT(light_pixels(shot, ImRect(shown.Min.x, heading->y0, heading->x0, heading->y1)), 20)
             << "no heading drawn at " << heading->y0;
         EXPECT_GT(ring_pixels(shot, button, true), 40) << "the ring above the button is cut";
         EXPECT_GT(ring_pixels(shot, button, false), 40) << "the ring below the button is cut";
         // The body left scrolled to its end, and an import that ends well.
         ImGui::SetScrollY(body(), body()->ScrollMax.y);
         launcher_model_start_prepare_disc(m, wad.c_str());
       }},
      {[&](LauncherModel* m) {
         if (ended_at == 0 && !m->job_busy && m->media_installs == 1 && items.find("Import game WAD") != nullptr)
           ended_at = frames;
         return ended_at != 0 && frames >= ended_at + 6;
       },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("PLAY##play")) << focus_label();
         const ScreenItem* import = items.find("Import game WAD");
         ASSERT_NE(import, nullptr);
         shows_game_lines(*import);
         // The file line between the heading's line and the button names the installed WAD, drawn inside
         // what the body shows.
         EXPECT_TRUE(items.shows_text("demo.wad"));
         const auto shot = window_shot(folder, "import-ended");
         const std::optional<ScreenItem> heading = heading_mark_above(items, *import);
         ASSERT_TRUE(heading.has_value());
         const ImRect name(import->x0, heading->y1, import->x1, import->y0);
         const ImRect shown = body()->InnerClipRect;
         EXPECT_TRUE(name.Min.y >= shown.Min.y - 1 && name.Max.y <= shown.Max.y + 1)
             << "the name's line at " << name.Min.y << ".." << name.Max.y;
         EXPECT_GT(light_pixels(shot, name), 20) << "no name drawn";
       }},
  });
}

// A Down from the header that scrolls the page's body back to its part out of sight waits for that part's
// items: it belongs to the page and the item it left from. A key pressed with it that moves the focus
// itself (Tab), or goes back to the home page (Escape, whose item that opened the page takes the focus
// again), leaves the focus where that key put it.
TEST_F(PageViewRun, AMoveWaitingForThePageToScrollIsDroppedWhenTheFocusMovesOrThePageGoes) {
  prepare = wad_the_key_does_not_open;
  struct Case {
    const char* key;    // pressed with the Down
    int view;           // the page it leaves the focus on
    const char* focus;  // the item
  };
  for (const Case& c :
       {Case{"Tab", kViewController, "Keyboard + Mouse"}, Case{"Escape", kViewDashboard, "Configure"}}) {
    SCOPED_TRACE(c.key);
    int sent_at = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
         [&](LauncherModel*) { tabbed_from = 0; }},
        {[&](LauncherModel*) { return tab_to("Configure"); }, [&](LauncherModel*) { key("Return"); }},
        // Shift+Tab from the page's first item goes round to its last, scrolling the body to its end, and
        // Tab back to the first, in the header.
        {[&](LauncherModel* m) { return m->view == kViewController && focus_on("< Back"); },
         [&](LauncherModel*) { key("shift+Tab"); }},
        {[&](LauncherModel*) { return focused() != nullptr && in_body(*focused()); },
         [&](LauncherModel*) { key("Tab"); }},
        {[&](LauncherModel*) { return focus_on("< Back"); },
         [&](LauncherModel*) {
           ASSERT_NE(body(), nullptr);
           ASSERT_GT(body()->Scroll.y, 0.0f) << "the body scrolled down";
           // Both keys go down before the window's next frame.
           key(std::string("keydown Down keydown ") + c.key + " keyup Down keyup " + c.key);
           sent_at = frames;
         }},
        {[&](LauncherModel* m) { return m->view == c.view && frames >= sent_at + 20; },
         [&](LauncherModel*) { EXPECT_TRUE(focus_on(c.focus)) << focus_label(); }},
    });
  }
}

// A key file refused in the smallest window: the refusal, below the key's buttons at the page's end, is
// scrolled into view as the browser closes.
TEST_F(PageViewRun, AKeyRefusedInTheSmallestWindowShowsItsRefusal) {
  int refused_at = 0;
  const std::string refusal = std::string("(?)##") + kRefusal;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m); },
       [&](LauncherModel* m) { launcher_model_set_view(m, kViewSettings); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
      // The file's name typed into the browser's name box and accepted with Enter, which come in order.
      {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         type(short_key);
         key("Return");
       }},
      {[&](LauncherModel* m) { return m->media_key_error[0] != '\0' && GImGui->OpenPopupStack.Size == 0; },
       [&](LauncherModel*) { refused_at = frames; }},
      // Eight frames for the page to scroll.
      {[&](LauncherModel*) { return frames >= refused_at + 8; },
       [&](LauncherModel*) {
         const ScreenItem* shown = items.find(refusal);
         ASSERT_NE(shown, nullptr);
         EXPECT_TRUE(seen_in_body(*shown))
             << "the refusal at " << shown->y0 << ".." << shown->y1 << ", the page to " << body()->InnerClipRect.Max.y;
       }},
  });
}

// Tab to each item whose tip shows for the keyboard focus, with the pointer resting away in a corner: the
// tip, inside the window, covers no control of the page, the focused one included.
TEST_F(PageViewRun, ATipShownForTheKeyboardFocusCoversNoControlBesideIt) {
  // A part of each tip's text: the Window scale combo's, and the key row's help mark's.
  const char* const tips[] = {"Window scale applies to windowed mode only.", "Select matching keys.bin"};
  std::size_t at = 0;
  int shown_for = 0, rested = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         items.record_text();
         ScreenItem corner;
         corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
         point_at(corner);
         launcher_model_set_view(m, kViewSettings);
         tabbed_from = 0;
       }},
      {[&](LauncherModel* m) {
         if (m->view != kViewSettings || focused() == nullptr) return false;
         const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
         if (tip == nullptr || !tip->Active || !items.shows_text(tips[at])) {
           shown_for = 0;
           // A tip shows after the focus has rested a while: each item is given that while.
           if (focused()->id != tabbed_from) {
             tabbed_from = focused()->id;
             rested = 0;
           } else if (++rested == 40) {
             key("Tab");
           }
           return false;
         }
         // The tip measures itself unseen first, then stands where it stays.
         if (++shown_for < 4) return false;
         const ImRect r = tip->Rect();
         const ImVec2 size = ImGui::GetIO().DisplaySize;
         EXPECT_TRUE(r.Min.x >= 0 && r.Min.y >= 0 && r.Max.x <= size.x && r.Max.y <= size.y) << tips[at];
         for (const ScreenItem& item : items.items()) {
           if (item.id == 0 || region(item.id)) continue;
           EXPECT_FALSE(r.Overlaps(ImRect(item.x0 + 1, item.y0 + 1, item.x1 - 1, item.y1 - 1)))
               << "the tip \"" << tips[at] << "\" at " << r.Min.x << "," << r.Min.y << " " << r.Max.x << "," << r.Max.y
               << " covers " << item.label << " at " << item.x0 << "," << item.y0 << " " << item.x1 << "," << item.y1;
         }
         return ++at == std::size(tips);
       },
       [](LauncherModel*) {}},
  });
}

// Each name the key's browser does not take (a file of another type, a folder, nothing) is answered with
// the sentence naming the files it takes, on every press.
TEST_F(PageViewRun, TheKeysBrowserAnswersANameItDoesNotTakeWithTheFilesItTakes) {
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  const std::string home = folder.path().string();
  const std::optional<std::string> kept_home = sablon::platform::environment_variable("HOME");
  sablon::platform::set_environment_variable("HOME", home);
  const std::string takes = "Select an existing file matching: ";
  struct Name {
    std::string typed;
    std::string answer;  // the browser's warning begins so (each is the same sentence: it is cleared between)
  };
  const std::vector<Name> names = {
      {wad, takes},
      {home, takes},
      {folder.file("missing.bin"), takes},
  };
  std::size_t at = 0;
  int phase = 0;
  std::string last_message;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         std::snprintf(m->rom_path, sizeof m->rom_path, "%s", wad.c_str());
         launcher_model_set_view(m, kViewSettings);
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         key("ctrl+a Delete");
         type(names[at].typed);
         key("Return");
       }},
      // Each answer; then the box clicked, as a person clicks it (the pointer first, the press on a later
      // frame), emptied (Ctrl+A, Delete) and given the next name once it takes the keys.
      {[&](LauncherModel*) {
         const ScreenItem* box = items.find("##builtin_picker_selected");
         if (box == nullptr) return false;
         if (phase == 1) {
           press();
           phase = 2;
         } else if (phase == 2 && GImGui->ActiveId == box->id) {
           key("ctrl+a Delete");
           type(names[at].typed);
           key("Return");
           phase = 0;
         } else if (phase == 0) {
           if (g_picker.message[0] != '\0') last_message = g_picker.message;
           if (!std::string_view(g_picker.message).starts_with(names[at].answer)) return false;
           g_picker.message[0] = '\0';
           if (++at == names.size()) return true;
           point_at(*box);
           phase = 1;
         }
         return false;
       },
       [&](LauncherModel*) { key("Escape"); }},
  });
  sablon::platform::set_environment_variable("HOME", kept_home);
  EXPECT_EQ(at, names.size()) << "the browser said: " << last_message;
}

// Settings opened by a Return (or a pad's A) on the home page's Settings button, and Down (or the d-pad's
// down) pressed from one to six frames after it (by keys also with the Return itself): the person's move goes
// from the item they last saw focused to the next one in reading order. It is not lost while the press that
// opened the page is still down. Without the key the page opens on the key's button, and a Down that comes
// before the page showed its focus goes on from there, as one that comes after.
TEST_F(PageViewRun, ADownJustAfterThePressThatOpenedThePageMovesTheFocus) {
  // Where a Down from each item of the page a person can see focused then goes (the key's button is the
  // page's last). One pressed while the home page's Settings still showed the focus goes from the item the
  // page opens on.
  const std::vector<std::pair<std::string, std::string>> next = {{"< Back", "2x##Window scale"},
                                                                 {"Select key file...", "Select key file..."}};
  sablon::testing::VirtualGamepads pads;
  for (const bool by_pad : {false, true})
    for (const bool with_key : {true, false})
      for (int delay = by_pad ? 1 : 0; delay <= 6; ++delay) {
        SCOPED_TRACE(std::string(by_pad ? "by the pad, " : "by keys, ") + (with_key ? "with the key" : "without it") +
                     ", Down " + std::to_string(delay) + " frames after the press");
        key_present = with_key;
        int sent_at = 0;
        std::string seen, went;
        SDL_Joystick* joystick = nullptr;
        sablon::testing::PadNavigator pad;
        // The pad's buttons go down and come up by the test's own frames, each seen on the frame after.
        const auto button = [&](SDL_GamepadButton which, bool down) {
          SDL_SetJoystickVirtualButton(joystick, which, down);
        };
        steps({
            {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
             [&](LauncherModel*) {
               tabbed_from = 0;
               if (!by_pad) return;
               joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
               pad.use(joystick);
             }},
            {[&](LauncherModel*) {
               if (!by_pad) return tab_to("Settings");
               return !pad.tapping() && pad.reach(items, items.find("Settings"));
             },
             [&](LauncherModel*) {
               seen = focus_label();
               if (by_pad) {
                 button(SDL_GAMEPAD_BUTTON_SOUTH, true);
               } else {
                 key(delay == 0 ? "Return Down" : "Return");
                 wait_for_keys(delay == 0 ? 2 : 1);
               }
               sent_at = frames;
             }},
            {[&](LauncherModel*) {
               if (by_pad && frames == sent_at + 2) button(SDL_GAMEPAD_BUTTON_SOUTH, false);
               return delay == 0 || frames == sent_at + delay;
             },
             [&](LauncherModel*) {
               if (delay == 0) return;
               seen = focus_label();
               if (by_pad) {
                 button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
               } else {
                 key("Down");
                 wait_for_keys(1);
               }
             }},
            {[&](LauncherModel*) {
               if (by_pad && frames == sent_at + 2) button(SDL_GAMEPAD_BUTTON_SOUTH, false);
               if (by_pad && frames == sent_at + delay + 2) button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, false);
               return frames >= sent_at + 20;
             },
             [&](LauncherModel*) {
               went = focus_label();
               if (by_pad) {
                 SDL_CloseJoystick(joystick);
                 pads.clear();
               }
             }},
        });
        // The page opens on "< Back" with the key, on the key's button without it.
        std::string expected = with_key ? "2x##Window scale" : "Select key file...";
        for (const auto& [from, to] : next)
          if (seen == from) expected = to;
        EXPECT_TRUE(went.starts_with(expected)) << "the focus, seen on " << seen << ", went to " << went;
      }
}

// The Wii host's Restore Defaults, pressed in the smallest window as a person presses it: the question
// says what a Wii user keeps (the common key, the installed game and its saves), not a cartridge
// console's ROM, SRAM and save states, and each of its buttons' captions stands clear of the button's
// border by the frame's padding, in the fonts the launcher draws in. Cancelled it changes nothing; taken,
// a changed setting is back at its default while the key stays chosen and the panel still names the game.
TEST_F(PageViewRun, TheWiiHostsRestoreDefaultsSaysWhatItKeepsAndItsCaptionsFitTheirButtons) {
  SABLON_SKIP_CAPTURE_UNDER_WINE("the dialog's buttons are probed in a capture of the window");
  namespace wad = sablon::import::testing;
  sablon::launch::TitlePackage package;
  package.boot_title = wad::kGameTitle;
  package.uid = wad::kGameUser;
  package.gid = wad::kGameGroup;
  package.name = "Demo";
  package.import_wad = true;
  const std::string user = folder.file("user");
  std::filesystem::create_directories(user);
  sablon::launch::open_host_state(package, user);
  const sablon::launch::WiiDescriptor wii{package, user};
  // The key and the game, chosen and installed before Settings is opened.
  const sablon::import::AesKey common = wad::random_key();
  const std::string key_file = folder.file("key.bin"), game = folder.file("game.wad");
  std::ofstream(key_file, std::ios::binary) << std::string(common.begin(), common.end());
  const std::vector<u8> bytes = sablon::import::write_wad(wad::game_title(), common, wad::random_key());
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto keeps = [&](LauncherModel* m) {
    EXPECT_EQ(std::string(m->media_key_path), key_file) << "the key stays chosen";
    EXPECT_TRUE(m->media_key_present);
    EXPECT_EQ(launcher_game_panel::game_file_line(*m).text, "game.wad") << "the panel still names the game";
    EXPECT_TRUE(launcher_model_can_launch(m));
  };
  int opened_at = -1, settled_at = -1, turned = -1;
  std::size_t state = 0;
  step_through(
      std::vector<Step>{
          {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && items.find("Settings"); },
           [&](LauncherModel* m) {
             ASSERT_TRUE(launcher_model_set_system_media_key_path(m, key_file.c_str()));
             launcher_model_start_prepare_disc(m, game.c_str());
           }},
          {[](LauncherModel* m) { return !m->job_busy; },
           [&](LauncherModel* m) {
             ASSERT_STREQ(m->error_text, "");
             keeps(m);
             items.record_text();
             click_item(*items.find("Settings"));
           }},
          // A setting changed from its default: the volume turned down a step.
          {[&](LauncherModel* m) {
             if (m->view != kViewSettings || !items.find("-##volume")) return false;
             if (settled_at < 0) settled_at = frames;
             return frames >= settled_at + 8;  // the page laid out where the pointer goes
           },
           [&](LauncherModel* m) {
             turned = m->settings.volume - 5;
             ASSERT_NE(turned, m->defaults.volume);
             click_item(*items.find("-##volume"));
           }},
          {[&](LauncherModel* m) { return m->settings.volume == turned && items.find("Restore Defaults"); },
           [&](LauncherModel*) { click_item(*items.find("Restore Defaults")); }},
          {[&](LauncherModel* m) {
             if (!m->restore_defaults_confirm || items.starting_with("Restore Defaults").size() != 2) return false;
             if (opened_at < 0) opened_at = frames;
             return frames >= opened_at + 8;  // the dialog sized and centred
           },
           [&](LauncherModel*) {
             EXPECT_TRUE(items.shows_text("Your Wii common key, the installed game and its saves are not changed."));
             EXPECT_FALSE(items.shows_text("SRAM"));
             const auto shot = window_shot(folder, "restore-defaults");
             const float pad = ImGui::GetStyle().FramePadding.x;
             for (const char* caption : {"Cancel", "Restore Defaults"}) {
               const std::vector<ScreenItem> found = items.starting_with(caption);
               ASSERT_FALSE(found.empty()) << caption;
               const ScreenItem& b = found.back();  // the dialog's, drawn after the page's
               // The strips between each side's border and where the padding ends: no caption there.
               const ImRect left(b.x0 + 2, b.y0 + 2, b.x0 + pad - 2, b.y1 - 2);
               const ImRect right(b.x1 - pad + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2);
               EXPECT_EQ(light_pixels(shot, left), 0) << caption << " touches its left border";
               EXPECT_EQ(light_pixels(shot, right), 0) << caption << " touches its right border";
               EXPECT_GT(light_pixels(shot, ImRect(b.x0, b.y0, b.x1, b.y1)), 0) << caption << " is drawn";
             }
             key("Escape");
           }},
          {[](LauncherModel* m) { return !m->restore_defaults_confirm; },
           [&](LauncherModel* m) {
             EXPECT_EQ(m->settings.volume, turned) << "Cancel restores nothing";
             click_item(*items.find("Restore Defaults"));
           }},
          // The dialog's own Restore Defaults, pressed as the sentence above it promises.
          {[&](LauncherModel* m) {
             return m->restore_defaults_confirm && items.starting_with("Restore Defaults").size() == 2;
           },
           [&](LauncherModel*) { click_item(items.starting_with("Restore Defaults").back()); }},
          {[](LauncherModel* m) { return !m->restore_defaults_confirm; },
           [&](LauncherModel* m) {
             EXPECT_EQ(m->settings.volume, m->defaults.volume) << "the changed setting is back at its default";
             keeps(m);
           }},
      },
      state);
  EXPECT_EQ(run_window("Demo", &host.settings, wii.config()), kRunQuit);
  EXPECT_EQ(state, 8u) << "stopped at step " << state;
  sablon::launch::reset_host_state();
}

// A button that goes away under the focus leaves the focus, with its ring, on the item beside it: Clear
// pressed by keys on the key's row leaves it on "Select key file...", and Tab goes on from there.
TEST_F(PageViewRun, AButtonThatGoesAwayUnderTheFocusLeavesItOnTheItemBeside) {
  std::snprintf(key_path, sizeof key_path, "%s", "wii-common-key.bin");
  key_set = take_key;
  u32 from = 0;
  int gone_at = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Clear") && GImGui->NavCursorVisible; },
       [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return items.find("Clear") == nullptr; }, [&](LauncherModel*) { gone_at = frames; }},
      // The frame after the one without it.
      {[&](LauncherModel*) { return frames >= gone_at + 2; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Select key file...")) << focus_label();
         EXPECT_TRUE(GImGui->NavCursorVisible);
         from = focused() != nullptr ? focused()->id : 0;
         key("Tab");
       }},
      {[&](LauncherModel*) { return focused() != nullptr && focused()->id != from && GImGui->NavCursorVisible; },
       [](LauncherModel*) {}},
  });
}

// The wheel scrolling the focused item's panel out of view leaves the focus on it: on the controller page in
// the smallest window, the input source's box, focused by Tab, keeps the focus while the page's wheel takes
// its panel out of sight, and Return, which presses the focused item, does not leave the page.
TEST_F(PageViewRun, AWheelThatScrollsTheFocusOutOfViewLeavesItThere) {
  u32 source = 0;
  int notches = 0, next = 0, out_of_sight = -1;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel* m) { launcher_model_set_view(m, kViewController); }},
      {[&](LauncherModel* m) { return m->view == kViewController && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("##csrc"); },
       [&](LauncherModel*) {
         source = focused()->id;
         point_at_middle();
       }},
      // A notch down every other frame, each taken in by the window before its next frame, until the box is
      // drawn no more and two notches after.
      {[&](LauncherModel*) {
         if (ImGui::GetIO().MousePos.y <= 0 || frames < next) return false;
         if (out_of_sight < 0 && items.find("##csrc") == nullptr) out_of_sight = notches;
         if (notches >= 40 || (out_of_sight >= 0 && notches >= out_of_sight + 2)) return true;
         wheel_down();
         ++notches;
         next = frames + 2;
         return false;
       },
       [&](LauncherModel* m) {
         ASSERT_EQ(items.find("##csrc"), nullptr) << "the wheel did not take the box out of sight";
         EXPECT_EQ(GImGui->NavId, source) << focus_label();
         EXPECT_EQ(m->view, kViewController);
         key("Return");
         next = frames;
       }},
      {[&](LauncherModel*) { return frames >= next + 10; },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->view, kViewController) << "Return pressed an item the person never chose";
         EXPECT_EQ(GImGui->NavId, source) << focus_label();
       }},
  });
}

#ifndef NDEBUG
// The visit keeps the state of one part of the page: a second part asking in the same frame would make each
// see the other's state as a change, so a build with assertions stops at it.
TEST(PageVisitState, ASecondPartAskingInOneFrameIsAFault) {
  page_keys_reset(false);
  EXPECT_FALSE(page_visit_state_changed("key missing"));
  EXPECT_DEATH(page_visit_state_changed("key ready"), "second part of the page");
}
#endif

}  // namespace
