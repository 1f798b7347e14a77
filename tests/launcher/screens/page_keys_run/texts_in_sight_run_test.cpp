// The texts around a focused item kept in sight on the launcher run's real window: Up onto the import's button
// shows the lines that label it and an import shows the game's name, a refused key's reason is scrolled into
// view, the last item reached by keys shows the note under it, and a tip shown for the keyboard focus covers
// no control beside it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher_screen/item_registry.hpp"
#include "page_run_names.hpp"

namespace {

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

// A key file refused in the smallest window: the refusal, below the key's buttons at the page's end, is
// scrolled into view as the browser closes.
TEST_F(PageViewRun, AKeyRefusedInTheSmallestWindowShowsItsRefusal) {
  int refused_at = 0;
  const std::string refusal = std::string("(?)##") + kRefusal;
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m); },
       [&](LauncherModel* m) { launcher_model_set_view(m, kViewSettings); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
  };
  // The file's name typed into the browser's name box and accepted with Enter, which come in order.
  for (Step& step : choose_the_short_key_by_keys(refused_at)) list.push_back(std::move(step));
  list.push_back(
      // Eight frames for the page to scroll.
      {[&](LauncherModel*) { return frames >= refused_at + 8; },
       [&](LauncherModel*) {
         const ScreenItem* shown = items.find(refusal);
         ASSERT_NE(shown, nullptr);
         EXPECT_TRUE(seen_in_body(*shown))
             << "the refusal at " << shown->y0 << ".." << shown->y1 << ", the page to " << body()->InnerClipRect.Max.y;
       }});
  steps(std::move(list));
}

// In the smallest window, Tab and Down onto Settings' last item, the host's optimisation, show the lines of
// its note under it whole: the page's body scrolls on to its end, the button and its ring still in sight.
TEST_F(PageViewRun, TheLastItemReachedByKeysShowsTheNoteUnderIt) {
  const char* const note =
      "Builds the game again, guided by how its code runs here: a training copy runs the game's first "
      "half-minute unseen, then the game is rebuilt with what it learnt. Your saves are not touched.";
  optimize_words = {"Optimize for this computer", note, "Builds.", "Waits."};
  for (const char* press : {"Tab", "Down"}) {
    SCOPED_TRACE(press);
    int reached_at = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
         [&](LauncherModel* m) {
           items.record_text();
           // A game installed: the optimisation is lit, with no line under it saying why it is not.
           m->rom_loaded = true;
           std::snprintf(m->rom_path, sizeof m->rom_path, "%s", folder.file("demo.wad").c_str());
           launcher_model_set_view(m, kViewSettings);
           tabbed_from = 0;
         }},
        {[&](LauncherModel* m) {
           if (m->view != kViewSettings || focused() == nullptr) return false;
           if (focus_on("Optimize...")) return true;
           EXPECT_FALSE(focus_on("PLAY##play") || focus_on("Restore Defaults")) << "passed the optimisation by";
           if (focused()->id != tabbed_from) {
             tabbed_from = focused()->id;
             key(press);
           }
           return false;
         },
         [&](LauncherModel*) { reached_at = frames; }},
        // Eight frames for the page to scroll.
        {[&](LauncherModel*) { return frames >= reached_at + 8; },
         [&](LauncherModel*) {
           window_shot(folder, std::string("optimize-note-by-") + press);
           ASSERT_TRUE(focus_on("Optimize..."));
           const ImGuiWindow* page = body();
           ASSERT_NE(page, nullptr);
           const ImRect shown = page->InnerClipRect;
           EXPECT_TRUE(seen_in_body(*focused()));
           EXPECT_GE(focused()->y0 - 5, shown.Min.y) << "the ring cut at the top";
           EXPECT_TRUE(items.shows_text(note)) << items.text();
           // The note is the last that the body draws.
           EXPECT_LE(page->DC.CursorMaxPos.y, shown.Max.y + 1)
               << "the body's content ends at " << page->DC.CursorMaxPos.y << ", shown to " << shown.Max.y;
         }},
    });
  }
}

// Whether an item is a child region, added to its parent under the id it was begun with.
bool region(u32 id) {
  for (const ImGuiWindow* window : GImGui->Windows)
    if (window->ID == id || ((window->Flags & ImGuiWindowFlags_ChildWindow) != 0 && window->ChildId == id)) return true;
  return false;
}

// Tab to each item whose tip shows for the keyboard focus, with the pointer resting away in a corner: the
// tip, inside the window, covers no control of the page, the focused one included.
TEST_F(PageViewRun, ATipShownForTheKeyboardFocusCoversNoControlBesideIt) {
  // A part of each tip's text: the Window scale combo's, and the key row's help mark's.
  const char* const tips[] = {"Window scale applies to windowed mode only.", "Select matching keys.bin"};
  std::size_t at = 0;
  int shown_for = 0, rested = 0;
  steps({
      rest_pointer_then_open(kViewSettings),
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

// Over a running game the game's WAD and its key cannot change: their controls are dim, and the page says
// why under them, on the home page and on Settings, reached by keys.
TEST_F(PageViewRun, OverARunningGameTheDimImportAndKeySayWhy) {
  prepare = wad_installed;
  in_game = true;
  media_name = "Game WAD";
  key_title = "Wii common key";
  const auto dim = [&](const char* label) {
    const ScreenItem* item = items.find(label);
    return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) != 0;
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         items.record_text();
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return dim("Import game WAD") && items.shows_text("Game WAD"); },
       [&](LauncherModel*) {
         EXPECT_TRUE(items.shows_text("The game is running: quit it to change the game WAD.")) << items.text();
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && dim("Select key file..."); },
       [&](LauncherModel*) {
         EXPECT_TRUE(items.shows_text("The game is running: quit it to change the Wii common key.")) << items.text();
       }},
  });
}

}  // namespace
