// The focused item kept in sight on the launcher run's real window in the smallest window: every move by Tab,
// the arrows and a pad's d-pad shows the item it goes to, Up from PLAY goes to the body's last item also
// after a shrink and on a page of scrolling lists, a move waiting for the page to scroll gives way to a key
// that moves the focus itself, and the wheel may scroll the focused item out of view without moving the focus.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher_screen/pad_navigator.hpp"
#include "page_run_names.hpp"
#include "virtual_gamepads.hpp"

namespace {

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
  // A row's top is its place in the body's content, which the body's scroll, moving as the row is walked
  // (to show what lies under an item), leaves the same.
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
               const float top = at->y0 + body()->Scroll.y;
               if (rows.empty() || rows.back().top != top) rows.push_back({top, {}, at->label});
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

}  // namespace
