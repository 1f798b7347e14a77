// Tab and Shift+Tab from a page's first frame on the launcher run's real window, and Enter, Space and a click
// on the item they reach, pressed as a person presses them (xdotool keys): Tab walks the whole page and wraps,
// a click on the greyed-out PLAY takes the focus, a binding taken by keys keeps it, and Enter in the file
// browser's name box takes the file.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "page_run_names.hpp"

namespace {

// From the dashboard's first frame Tab walks every item the mouse can use, header first, then the page's
// panels, then the footer, and wraps round, also from the greyed-out PLAY that Backspace brought the focus
// to; Enter on Settings opens it while the focus ring shows and while it does not. The page's first focus
// shows its ring from the start, so the first Tab goes on from an item the person saw focused.
TEST_F(PageKeysRun, TabWalksTheWholePageFromItsFirstFrameAndEnterPressesTheFocusedItem) {
  std::vector<std::string> walk;
  std::set<u32> seen;
  bool wrapped = false;
  u32 last = 0;
  int first_at = 0;
  const std::string picture = folder.file("first-frame.png");
  steps({
      // PLAY is greyed out: the page's first frame has its focus on the first item, where the walk starts,
      // its ring showing.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         first_at = frames;
       }},
      // The window as a person sees it once those frames are on the screen: the ring around Settings only.
      {[&](LauncherModel*) { return frames >= first_at + 2; },
       [&](LauncherModel*) {
         EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                    sablon::testing::shell_word("png:" + picture)),
                   0);
         ASSERT_NE(items.find("Settings"), nullptr);
         ASSERT_NE(items.find("Browse For ROM"), nullptr);
         EXPECT_GT(ring_pixels(picture, *items.find("Settings")), 40);
         EXPECT_EQ(ring_pixels(picture, *items.find("Browse For ROM")), 0);
         if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
           std::filesystem::copy_file(picture, std::string(keep) + "/first-frame.png",
                                      std::filesystem::copy_options::overwrite_existing);
         last = focused()->id;
         walk.push_back(focused()->label);
         seen.insert(last);
         key("Tab");
       }},
      // Each Tab moves the focus on, the first one too; the walk ends when it comes back to an item.
      {[&](LauncherModel*) {
         const ScreenItem* at = focused();
         if (at == nullptr || at->id == last) return false;
         last = at->id;
         if (!seen.insert(at->id).second) {
           wrapped = true;
           return true;
         }
         walk.push_back(at->label);
         if (walk.size() > 60) return true;
         key("Tab");
         return false;
       },
       [](LauncherModel*) {}},
  });
  std::string order;
  for (const auto& label : walk) order += label + " | ";
  ASSERT_TRUE(wrapped) << order;
  ASSERT_FALSE(walk.empty());
  // The first Tab goes on from the first item; Tab never stops on the greyed-out PLAY.
  ASSERT_GE(walk.size(), 3u) << order;
  EXPECT_EQ(walk[0], "Settings") << order;
  EXPECT_EQ(walk[1], "Browse For ROM") << order;
  EXPECT_EQ(std::find(walk.begin(), walk.end(), "PLAY##play"), walk.end()) << order;
  // The game panel's buttons, player 1's card in its own panel, and the footer's switch.
  for (const char* label : {"Browse For ROM", "Configure", "Skip launcher on boot"})
    EXPECT_NE(std::find(walk.begin(), walk.end(), label), walk.end()) << label << " in " << order;

  // Backspace brings the focus to the greyed-out PLAY, and Tab goes round from it to the page's first item.
  // Back on the dashboard from Settings, the focus starts again on the page's own items: Tab goes on
  // from there, not from the item the last page had focused.
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focus_on("Settings"); },
       [&](LauncherModel*) { key("BackSpace"); }},
      {[&](LauncherModel*) { return focus_on("PLAY##play"); }, [&](LauncherModel*) { key("Tab"); }},
      {[&](LauncherModel*) { return focus_on("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("< Back") != nullptr; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         last = focused()->id;
         key("Tab");
       }},
      {[&](LauncherModel*) { return focused() != nullptr && focused()->id != last; }, [](LauncherModel*) {}},
  });
}

// A click on the greyed-out PLAY puts the keyboard focus on it, as a click does on a lit button, whether the
// focus was on an item of the page's panels or of the footer: Tab then goes on from PLAY, round to the page's
// first item, and Shift+Tab back to the item before PLAY.
TEST_F(PageKeysRun, AClickOnTheGreyedOutPlayTakesTheFocus) {
  struct Case {
    const char* before;  // the item focused before the click
    const char* keys;    // pressed once PLAY has the focus
    const char* after;   // the item they bring the focus to
  };
  for (const Case& c : {Case{"Browse For ROM", "Tab", "Settings"}, Case{"Skip launcher on boot", "Tab", "Settings"},
                        Case{"Browse For ROM", "shift+Tab", "Skip launcher on boot"}}) {
    SCOPED_TRACE(std::string(c.before) + ", " + c.keys);
    bool clicked = false;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; }, [](LauncherModel*) {}},
        {tab_until([&](const ScreenItem* at) { return at->named(c.before); }),
         [&](LauncherModel*) { click_item(*items.find("PLAY##play")); }},
        // Once the click has come and gone.
        {[&](LauncherModel*) {
           clicked = clicked || ImGui::IsMouseClicked(ImGuiMouseButton_Left);
           return clicked && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
         },
         [&](LauncherModel* m) {
           EXPECT_TRUE(focus_on("PLAY##play")) << focus_label();
           EXPECT_FALSE(m->setup_open) << "the Wii host has no first-run setup";
           key(c.keys);
         }},
        {[&](LauncherModel*) { return focused() != nullptr && !focus_on("PLAY##play"); },
         [&](LauncherModel*) { EXPECT_TRUE(focus_on(c.after)) << focus_label(); }},
    });
  }
}

// Enter in the browser's name box answers as "Use selected file" does; Tab there reaches the listed
// files and Space picks one.
TEST_F(PageKeysRun, EnterInTheBrowsersNameBoxAcceptsTheFile) {
  const std::string chosen = folder.file("chosen.bin");
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { open_browser(m); }},
      {[&](LauncherModel*) { return items.find("chosen.bin##row") != nullptr && GImGui->ActiveId != 0; },
       [&](LauncherModel*) { type(chosen); }},
      {[&](LauncherModel*) { return std::string(g_picker.name) == chosen; }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) {}},
  });
  EXPECT_EQ(answer.value_or(""), chosen);
}

// On the controller page a binding listens on Enter and takes the next key; the binding keeps the focus
// though its caption changed, so that Tab goes on from it to the next row's binding.
TEST_F(PageKeysRun, ABindingTakenByKeysKeepsTheFocusForTheNextTab) {
  host.settings.controller_source[0] = kSourceKeyboard;
  host.settings.keyboard_mouse = 0;
  const auto binding = [&](int row) -> const ScreenItem* {
    const std::string tail = "##bind" + std::to_string(row) + "_0";
    for (const auto& item : items.items())
      if (item.label.ends_with(tail)) return &item;
    return nullptr;
  };
  const auto enter = [&](LauncherModel*) { key("Return"); };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Configure") != nullptr; },
       [](LauncherModel*) {}},
      {tab_until([](const ScreenItem* at) { return at->named("Configure"); }), enter},
      {[&](LauncherModel* m) { return m->view == kViewController && binding(1) != nullptr; }, [](LauncherModel*) {}},
      {tab_until([](const ScreenItem* at) { return at->label.ends_with("##bind0_0"); }), enter},
      {[](LauncherModel* m) { return m->capturing; }, [&](LauncherModel*) { key("q"); }},
      {[&](LauncherModel* m) { return !m->capturing && binding(0) != nullptr && binding(0)->shown() == "Q"; },
       [&](LauncherModel*) {
         const ScreenItem* at = focused();
         EXPECT_TRUE(at != nullptr && at->label.ends_with("##bind0_0")) << (at != nullptr ? at->label : "no focus");
         key("Tab");
       }},
      {[&](LauncherModel*) {
         const ScreenItem* at = focused();
         return at != nullptr && at->label.ends_with("##bind1_0");
       },
       [](LauncherModel*) {}},
  });
}

// Space presses the focused item as Enter does, each reached by Tab: a checkbox (the skip toggle, which asks
// first), its dialog's Cancel, a header button and a file of the browser's list, which it takes.
TEST_F(PageKeysRun, SpaceAndEnterPressTheFocusedCheckboxButtonAndBrowserRow) {
  const std::string chosen = folder.file("chosen.bin");
  const auto labelled = [](std::string_view label) {
    return [label](const ScreenItem* at) { return at->label == label; };
  };
  for (const char* press : {"space", "Return"}) {
    SCOPED_TRACE(press);
    answer.reset();
    steps({
        // A game that Play can run: the skip is offered only then.
        {[](LauncherModel* m) { return m->view == kViewDashboard; },
         [](LauncherModel* m) {
           m->rom_loaded = true;
           std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%s", "1.00 MB (8 Mbit)");
           m->media_key_present = true;
           m->rom_verdict = kRomVerified;
           m->disc_verdict = 1;
           for (int i = 0; i < m->peripheral_count; ++i) m->peripherals[i].applied = 1;
         }},
        {tab_until(labelled("Skip launcher on boot")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; },
         [](LauncherModel*) {}},
        {tab_until(labelled("Cancel")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return GImGui->OpenPopupStack.Size == 0 && !m->skip_confirm_open; },
         [&](LauncherModel* m) { EXPECT_EQ(m->settings.skip_launcher, 0); }},
        {tab_until(labelled("Settings")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel* m) { open_browser(m); }},
        {tab_until(labelled("chosen.bin##row")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, chosen); }},
    });
  }
}

}  // namespace
