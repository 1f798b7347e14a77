// Where a tip shown for the keyboard focus lies on the launcher run's real window: the greyed-out PLAY's reason
// and every other focus tip cover none of the texts, headings and pictures around their item.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher_host/one_feature_mods.hpp"
#include "page_run_names.hpp"

namespace {

// The game package's one gameplay mod.
struct HomeLockMods : sablon::testing::OneFeatureMods<HomeLockMods> {
  HomeLockMods() {
    id = "disable-home-menu";
    name = "HOME button lock";
  }
  // Its package's name, a second line in the feature's row, and what the feature does, as the game gives.
  static void describe(const HomeLockMods&, TrelkLauncherCModFeature* out) {
    std::snprintf(out->package_name, sizeof out->package_name, "%s", "Gameplay");
    std::snprintf(out->description, sizeof out->description, "%s",
                  "The HOME button no longer opens the HOME Menu during play.");
  }
  TrelkLauncherCModProvider table() { return feature_table(); }
};

// The host's import, turning every WAD down as one cut short: its sentence names the file, and the page
// writes out only what a person can do.
int refuse_cut_wad(const char* source, char*, int, char* error, int error_size, TrelkLauncherCProgressFn, void*) {
  std::snprintf(error, static_cast<std::size_t>(error_size),
                "The game WAD %s is cut short: its header names more bytes than the file holds. Copy or download "
                "the WAD again.",
                source);
  return 0;
}

// The greyed-out PLAY, given the focus by Backspace and pressed with Enter while the pointer rests
// elsewhere: the reason it gives for staying grey shows above it, inside the window, covering neither the
// button nor the page's words.
TEST_F(PageKeysRun, TheReasonOfAFocusedGreyedOutPlayHidesNothing) {
  steps({
      // The pointer rests in a corner, away from PLAY, whose tooltip would otherwise follow it.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { point_at_corner(); }},
      {[&](LauncherModel*) { return ImGui::GetIO().MousePos.x < 10 && ImGui::GetIO().MousePos.y < 10; },
       [&](LauncherModel*) { key("BackSpace"); }},
      {[&](LauncherModel*) { return focus_on("PLAY##play"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return tooltip() != nullptr; },
       [&](LauncherModel*) {
         const ImRect tip = tooltip()->Rect();
         const ScreenItem* play = items.find("PLAY##play");
         ASSERT_NE(play, nullptr);
         EXPECT_FALSE(tip.Overlaps(ImRect(play->x0, play->y0, play->x1, play->y1)))
             << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y;
         const ImVec2 size = ImGui::GetIO().DisplaySize;
         EXPECT_TRUE(tip.Min.x >= 0 && tip.Min.y >= 0 && tip.Max.x <= size.x && tip.Max.y <= size.y);
         // Nothing the page says lies under it: no text item of the page's panels meets it.
         for (const ScreenItem& item : items.items()) {
           if (item.label.empty() || item.named("PLAY##play") || item.label.starts_with("##")) continue;
           EXPECT_FALSE(tip.Overlaps(ImRect(item.x0, item.y0, item.x1, item.y1))) << item.label;
         }
       }},
  });
}

// The share of light pixels (text, headings, pictures' light parts) in a rectangle of a capture.
double light_share(const std::string& picture, const ImRect& r) {
  const std::string crop = std::to_string(static_cast<int>(r.GetWidth())) + "x" +
                           std::to_string(static_cast<int>(r.GetHeight())) + "+" +
                           std::to_string(static_cast<int>(r.Min.x)) + "+" + std::to_string(static_cast<int>(r.Min.y));
  const std::string out =
      sablon::testing::tool_out("/usr/bin/convert", {picture, "-crop", crop, "+repage", "-colorspace", "Gray",
                                                     "-threshold", "45%", "-format", "%[fx:mean]", "info:"});
  return std::atof(out.c_str());
}

// The test lends the run a mods table of its own, which the fixture reads only while the test's steps run:
// g++ takes the fixture's pointer to it for one that outlives the test.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// A tip shown for the keyboard focus covers none of the texts, headings and pictures around its item: the
// window's picture under the tip, taken once the tip has gone, is as empty of light pixels as the panel's
// plain background. Window scale's tip under Settings' DISPLAY heading, the game panel's "(?)" by the
// game's art and the PLAYER 1 heading, Mods' "Disable all" above the list's General heading, a feature's
// checkbox beside its row's two lines. In the smallest window no place beside the key's "(?)" at the foot
// of Settings is clear of texts (the Volume row above it, the key's row and the footer below it): its tip
// stays next to it, over a sliver of the Volume row, rather than going off to lie over Play. The "(?)" of a
// failed import leaves the sentence written under it in sight: it goes below it; at 800 x 600, where that
// sentence is the body's last line and below it lie the footer and Play, it goes above the row, over the
// import button that Shift+Tab goes to, rather than over the sentence: what an item tells outweighs the
// page's footer and the items the keys go to next.
TEST_F(PageKeysRun, AFocusTooltipLeavesTheTextsAroundItsItemInSight) {
  prepare = refuse_wad;
  key_block = true;
  HomeLockMods offered;
  const TrelkLauncherCModProvider table = offered.table();
  mods = &table;
  struct Case {
    LauncherView view;
    const char* tip_text;
    int width = 0, height = 0;                          // the window's size; 0 for the launcher's own
    bool clear_beside = true;                           // a place next to the item leaves every text in sight
    TrelkLauncherCPrepareProgressFn refusal = nullptr;  // the host's refusal of a WAD imported first
    const char* focus = nullptr;  // the item whose tip it is, where the tip's text is written on the page too
    int lines_under = 0;          // the lines written just under the item's row, which the tip leaves in sight
  };
  for (const auto& [view, tip_text, width, height, clear_beside, refusal, focus, lines_under] :
       {Case{kViewSettings, "Window scale applies to windowed mode only."},
        Case{kViewDashboard, "Select your original game file."}, Case{kViewMods, "Disable every installed mod feature"},
        Case{kViewMods, "Enable HOME button lock", 640, 600},
        Case{kViewSettings, "The Wii common key decrypts your WAD.", 640, 600, false},
        Case{kViewDashboard, "is cut short", 0, 0, true, refuse_cut_wad, nullptr, 1},
        Case{kViewDashboard, "does not open with this common key", 800, 600, false, refuse_wad,
             "(?)##The WAD does not open with this common key. Choose the key that belongs to it.", 1}}) {
    const bool refused = refusal != nullptr;
    prepare = refused ? refusal : refuse_wad;
    key_block = !refused;  // the import runs with a key at hand
    const std::string size_file = folder.file("launcher-window.ini");
    std::filesystem::remove(size_file);
    if (width != 0) std::ofstream(size_file) << "logical_width=" << width << "\nlogical_height=" << height << "\n";
    ImRect tip, item;
    float spacing = 0, line = 0, window_width = 0;
    u32 last = 0;
    int tabs = 0, on_item = 0;
    // The page round the focused item, as it stands: the item's place and every region's scroll and size.
    std::vector<float> place;
    int steady = 0;
    bool captured = false;
    const auto place_now = [&](const ScreenItem& at) {
      std::vector<float> now = {at.x0, at.y0, at.x1, at.y1};
      for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active) now.insert(now.end(), {w->Scroll.x, w->Scroll.y, w->Pos.x, w->Pos.y, w->Size.x, w->Size.y});
      return now;
    };
    const std::string picture = folder.file("under-tip.png");
    // The focus's tip: the pointer, put in the window's corner, rests on no item. (Left where the test before
    // put it, it may rest on an item whose own tip shows once it has been still for long enough, which the
    // frames of a loaded machine reach sooner.)
    const auto tip_shows = [&](LauncherModel*) {
      return tooltip() != nullptr && GImGui->HoveredId == 0 && items.shows_text(tip_text) &&
             (focus == nullptr || focus_on(focus));
    };
    std::vector<sablon::testing::Step> before;
    if (refused) {
      const std::string wad = folder.file("game.wad");
      std::ofstream(wad, std::ios::binary) << "not a wad";
      before = {{[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
                 [wad](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
                {[](LauncherModel* m) { return !m->job_busy && m->error_text[0] != '\0'; }, [](LauncherModel*) {}}};
    }
    steps(std::move(before),
          {
              rest_pointer_then_open(view),
              // Tab, as a person does, until the tip shows.
              {[&](LauncherModel* m) {
                 // Only a tip shown after the page's picture counts.
                 const bool shown = captured && tip_shows(m);
                 if (m->view != view || tooltip_frames(shown) > 3) return shown;
                 // Each item is given the time its tip takes to show, as Dear ImGui's own hover timer counts it
                 // (an item that asks for no tip leaves the timer at nought).
                 const ScreenItem* at = focused();
                 if (at == nullptr || tabs >= 80) return false;
                 if (at->id != last) {
                   last = at->id;
                   on_item = 0;
                   steady = 0;
                   captured = false;
                   place.clear();
                 }
                 // The page as the focus found it once it has stopped moving (a Tab may scroll it over a few
                 // frames), before any tip of the item shows: what the tip will lie on. Until then the tip is held
                 // back (its timer, and a tip shown at once for the focus is left undrawn), so that however slowly
                 // the frames come no tip is in the picture.
                 if (!captured) {
                   GImGui->HoverItemDelayTimer = -1000.0f;
                   for (ImGuiWindow* w : GImGui->Windows)
                     if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0) w->HiddenFramesCannotSkipItems = 2;
                   std::vector<float> now = place_now(*at);
                   steady = now == place ? steady + 1 : 0;
                   place = std::move(now);
                   if (steady < 4) return false;
                   EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                              sablon::testing::shell_word("png:" + picture)),
                             0);
                   captured = true;
                   GImGui->HoverItemDelayTimer = 0.0f;
                   return false;
                 }
                 if (tip_shows(m)) return false;
                 const float timer = GImGui->HoverItemDelayTimer;
                 if ((++on_item > 5 && timer == 0.0f) || timer > ImGui::GetStyle().HoverDelayNormal * 2) {
                   ++tabs;
                   last = 0;
                   key("Tab");
                 }
                 return false;
               },
               [&](LauncherModel*) {
                 tip = tooltip()->Rect();
                 item = ImRect(focused()->x0, focused()->y0, focused()->x1, focused()->y1);
                 spacing = ImGui::GetStyle().ItemSpacing.y;
                 line = ImGui::GetTextLineHeightWithSpacing();
                 window_width = ImGui::GetMainViewport()->Size.x;
               }},
          });
    ASSERT_GT(tip.GetArea(), 0.0f) << tip_text;
    if (clear_beside) {
      EXPECT_LT(light_share(picture, tip), 0.0005)
          << tip_text << " at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y;
    } else {
      const float dx = std::max({0.0f, item.Min.x - tip.Max.x, tip.Min.x - item.Max.x});
      const float dy = std::max({0.0f, item.Min.y - tip.Max.y, tip.Min.y - item.Max.y});
      EXPECT_FALSE(tip.Overlaps(item)) << tip_text;
      EXPECT_LE(dx + dy, 2 * spacing + 1) << tip_text << " is " << dx << " across and " << dy << " down from its item";
    }
    if (lines_under > 0) {
      const ImRect under(0, item.Max.y + 1, window_width, item.Max.y + lines_under * line);
      EXPECT_FALSE(tip.Overlaps(under)) << tip_text << " at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x
                                        << "," << tip.Max.y << " hides the lines under its item";
    }
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
      std::filesystem::copy_file(
          picture,
          std::string(keep) + "/under-tip-" + std::to_string(view) + "-" + std::string(tip_text).substr(0, 12) + ".png",
          std::filesystem::copy_options::overwrite_existing);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
