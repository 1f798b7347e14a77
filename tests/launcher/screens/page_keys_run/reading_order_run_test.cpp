// The arrow keys and a pad's d-pad on the launcher run's real window go through each page in the order a
// person reads it: Up from the page's last item names the items back row by row, each column to its end
// before the next, and Down from the header's button goes into the column under it and on down; Left and
// Right cross to the column beside.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display_tools.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/move_key_seen.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "launcher_screen/reading_walk.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ReadingWalk;
using sablon::testing::TemporaryFolder;

// The host's import of a game WAD, which these runs never start.
int refuse_wad(const char*, char*, int, char*, int, TrelkLauncherCProgressFn, void*) { return 0; }

// The game package's one gameplay mod.
struct ReadingMods : sablon::testing::OneFeatureMods<ReadingMods> {
  ReadingMods() {
    id = "disable-home-menu";
    name = "Disable HOME Menu";
  }
};

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// What a page's reading by Down and Up reached, by page.
struct Readings {
  std::map<std::string, std::vector<std::string>> down, up;
};

class ReadingOrderRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override { host.settings.fullscreen = 0; }

  // Reads each of `pages` (a name and its view) by Down and Up, by the arrow keys or by the d-pad, with
  // the key chosen or not.
  // With `installed`, a game WAD is installed and the game's mod offered. With `late`, each key reaches the
  // window a good while after it is sent, as on a loaded machine.
  Readings read(bool by_pad, bool key_chosen, const std::vector<std::pair<std::string, int>>& pages,
                bool installed = false, bool late = false) {
    installed_ = installed;
    Readings out;
    sablon::testing::VirtualGamepads pads;
    sablon::testing::PadNavigator pad;
    SDL_Joystick* joystick = nullptr;
    ReadingWalk walk;
    const auto move = [&](int dir) {
      if (by_pad)
        pad.tap(dir == 0 ? SDL_GAMEPAD_BUTTON_DPAD_UP : SDL_GAMEPAD_BUTTON_DPAD_DOWN);
      else if (late)
        EXPECT_TRUE(sablon::testing::display_command_in_background(
            "sleep 0.5; xdotool windowfocus --sync " + std::to_string(window) + " key " + (dir == 0 ? "Up" : "Down")));
      else
        key(dir == 0 ? "Up" : "Down");
    };
    int settled = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel*) {
           if (!by_pad) return;
           joystick = SDL_OpenJoystick(pads.attach("Reading pad"));
           pad.use(joystick);
         }}};
    for (const auto& [name, view] : pages) {
      list.push_back(
          {[](LauncherModel*) { return true; }, [view](LauncherModel* m) { launcher_model_set_view(m, view); }});
      list.push_back({[&, view, started = false](LauncherModel* m) mutable {
                        const bool tapping = by_pad && pad.tapping();
                        if (!started) {
                          settled = m->view == view && GImGui->OpenPopupStack.Size == 0 && !tapping ? settled + 1 : 0;
                          if (settled <= 4) return false;
                          settled = 0;
                          started = true;
                          walk.start(items);
                          return false;
                        }
                        return walk.frame(items, move, tapping);
                      },
                      [&, name](LauncherModel*) {
                        out.down[name] = walk.down;
                        out.up[name] = walk.up;
                      }});
    }
    list.push_back({[](LauncherModel*) { return true; },
                    [&](LauncherModel*) {
                      if (joystick != nullptr) SDL_CloseJoystick(joystick);
                      pads.clear();
                    }});
    run(std::move(list), key_chosen);
    return out;
  }

  // Runs the steps on one launcher run of the Wii host's pages, with the key chosen or not.
  void run(std::vector<Step> list, bool key_chosen) {
    std::size_t done = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), done);
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Reading test", config_path);
    // The key's row, with the key chosen or empty.
    if (!key_chosen) key_path[0] = '\0';
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    config.media_key_title = "Wii common key";
    config.media_key_help = "The common key file that opens the game WAD.";
    // The Wii host's import of a game WAD.
    config.disc_prepare_progress = refuse_wad;
    config.media_name = "Game WAD";
    config.media_label = "Game files";
    config.media_import_button = "Import game WAD";
    static const TrelkLauncherCModProvider kNoFeatures{};
    const TrelkLauncherCModProvider one = mods_.table();
    config.mod_provider = installed_ ? &one : &kNoFeatures;
    if (installed_) config.media_source_path = "demo.wad";
    limit = 8000;
    EXPECT_EQ(run_window("Reading test", &host.settings, config), kRunQuit);
    EXPECT_EQ(done, count) << "stopped at step " << done;
  }

  TemporaryFolder folder{"reading-order"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  char key_path[64] = "wii-common-key.bin";
  bool installed_ = false;
  struct Mods : ReadingMods {
    TrelkLauncherCModProvider table() { return feature_table(); }
  } mods_;
};

std::string joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += "  " + n + "\n";
  return all;
}

// Each page as Up reads it back from the page's last item to the header's first button (the page's title
// beside it is plain text, which no move lands on): up each column to its top, and from there to what lies
// over it: the home page's footer, its game column (the player column lies under no footer item) and
// Settings; Settings' common key, then the audio column over it and the Back button over that; the
// controller page's rows, its binding grid (a table, where Dear ImGui's own move goes down a column of the
// grid) and the row under it. (PLAY is greyed out: nothing is installed.)
const std::map<std::string, std::vector<std::string>> kReadingOrder = {
    {"dashboard", {"Settings", "(?)##Select your original game file.", "Import game WAD", "Skip launcher on boot"}},
    {"settings", {"< Back", "-##volume", "(?)##The common key file that opens the game WAD.", "Select key file..."}},
    {"controller",
     {"< Back", "Keyboard + Mouse##csrc", "##dz", "(unbound)###Up##bind0_0", "(unbound)###Right##bind3_0",
      "(unbound)###+##bind6_0", "(unbound)###B##bind9_0", "(unbound)###Pointer down##bind12_0", "Auto Map All"}},
    // The tabs' row, the row of the search (its box over the feature list), then the feature list (its
    // switch's row holds the feature's name beside it).
    {"mods", {"< Back", "Features", "##mod_search", "General##group", "##enabled"}},
};

// Down from the header's button at the top right goes to the item under it (the player tab, Volume's "+"),
// and on down from there, each column to its end before the next; the columns to its left are reached by
// Left. Pages not named here read by Down as by Up.
const std::map<std::string, std::vector<std::string>> kDownFromTheHeader = {
    {"dashboard", {"Settings", "##tab", "Keyboard + Mouse##src", "Configure", "Skip launcher on boot"}},
    {"settings", {"< Back", "+##volume", "(?)##The common key file that opens the game WAD.", "Select key file..."}},
    {"mods", {"< Back", "Features", "Disable all", "General##group", "##enabled"}},
};

const std::vector<std::string>& down_reading(const std::string& page) {
  const auto own = kDownFromTheHeader.find(page);
  return own != kDownFromTheHeader.end() ? own->second : kReadingOrder.at(page);
}

void expect_reading_order(const Readings& r, const std::vector<std::string>& pages) {
  for (const std::string& page : pages) {
    ASSERT_TRUE(r.down.contains(page)) << page;
    EXPECT_EQ(r.down.at(page), down_reading(page)) << page << " by Down:\n" << joined(r.down.at(page));
    std::vector<std::string> back = r.up.at(page);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, kReadingOrder.at(page)) << page << " by Up:\n" << joined(r.up.at(page));
  }
}

const std::vector<std::pair<std::string, int>> kPages = {
    {"dashboard", kViewDashboard}, {"settings", kViewSettings}, {"controller", kViewController}};

TEST_F(ReadingOrderRun, DownAndUpReadEachPageInOrderByTheArrowKeys) {
  expect_reading_order(read(false, true, kPages), {"dashboard", "settings", "controller"});
}

// Nothing installed and no key chosen.
TEST_F(ReadingOrderRun, DownAndUpReadEachPageInOrderByTheDpad) {
  expect_reading_order(read(true, false, kPages), {"dashboard", "settings", "controller"});
}

// A game installed and its mod offered: the home page reads as before, and the Mods page by its rows.
TEST_F(ReadingOrderRun, DownAndUpReadTheInstalledGamesPagesInOrder) {
  expect_reading_order(read(true, true, {{"dashboard", kViewDashboard}, {"mods", kViewMods}}, true),
                       {"dashboard", "mods"});
}

// However late the display delivers each key, the walk waits for it: the page reads the same.
TEST_F(ReadingOrderRun, AWalkByKeysThatArriveLateReadsThePageTheSame) {
  expect_reading_order(read(false, true, {{"dashboard", kViewDashboard}}, false, true), {"dashboard"});
}

// One arrow key from one item, and the item it should reach.
struct Move {
  int view;
  std::string from;
  std::string key;
  std::string to;
};

// The moves a person found wrong: Up from the game's "(?)" to a player tab, Left from the first player tab
// to nothing, Down from the import to the other column's Configure, Down from Volume to the other column,
// Down from the key's "(?)" past its row's first button. Each now goes where the page is read.
TEST_F(ReadingOrderRun, EachMoveGoesToTheItemAPersonReadsNext) {
  const std::string game_help = "(?)##Select your original game file.";
  const std::string key_help = "(?)##The common key file that opens the game WAD.";
  const std::vector<Move> moves = {
      {kViewDashboard, game_help, "Up", "Settings"},
      {kViewDashboard, "##tab", "Left", game_help},
      {kViewDashboard, "Import game WAD", "Down", "##tab"},
      {kViewDashboard, "Import game WAD", "Right", "Keyboard + Mouse##src"},
      {kViewDashboard, "Configure", "Left", "Import game WAD"},
      {kViewSettings, "-##volume", "Down", key_help},
      {kViewSettings, "-##volume", "Left", "2x##Window scale"},
      {kViewSettings, key_help, "Down", "Select key file..."},
      {kViewSettings, "Select key file...", "Right", "Clear"},
      {kViewSettings, "Clear", "Left", "Select key file..."},
      {kViewSettings, "Clear", "Up", key_help},
  };
  std::vector<std::string> went(moves.size());
  std::vector<Step> list;
  int settled = 0;
  u32 from = 0;
  sablon::testing::MoveKeySeen seen;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& move = moves[i];
    list.push_back({[](LauncherModel*) { return true; },
                    [view = move.view](LauncherModel* m) { launcher_model_set_view(m, view); }});
    // The page steady, and the focus put on the item as keys would leave it there.
    list.push_back({[&, view = move.view](LauncherModel* m) {
                      settled = m->view == view && GImGui->OpenPopupStack.Size == 0 ? settled + 1 : 0;
                      return settled > 4 && items.find(move.from) != nullptr;
                    },
                    [&](LauncherModel*) {
                      settled = 0;
                      from = items.find(move.from)->id;
                      sablon::testing::focus_as_keys_leave_it(*items.find(move.from));
                    }});
    list.push_back({[&](LauncherModel*) { return ++settled > 3 && GImGui->NavId == from; },
                    [&](LauncherModel*) {
                      key(move.key);
                      seen.sent();
                    }});
    // Where it went, or where it stayed, once the window has seen the key come and go.
    list.push_back({[&](LauncherModel*) { return seen.landed(); },
                    [&, i](LauncherModel*) {
                      went[i] =
                          seen.lost() ? "(the key never reached the window)" : sablon::testing::reading_name(focused());
                      settled = 0;
                    }});
  }
  run(std::move(list), true);
  for (std::size_t i = 0; i < moves.size(); ++i)
    EXPECT_EQ(went[i], moves[i].to) << moves[i].key << " from " << moves[i].from << " on view " << moves[i].view;
}

// The item of the frame named `name` that overlaps `over` most across (the player tab under Settings);
// the first so named where none does.
const sablon::testing::ScreenItem* most_under(const sablon::testing::ItemRegistry& items, const std::string& name,
                                              const sablon::testing::ScreenItem& over) {
  const sablon::testing::ScreenItem* best = items.find(name);
  float most = 0;
  for (const auto& item : items.items())
    if (item.id != 0 && item.named(name))
      if (const float o = std::min(item.x1, over.x1) - std::max(item.x0, over.x0); o > most) {
        most = o;
        best = &item;
      }
  return best;
}

// Down from a header's button goes to the item drawn under it, and Up from there comes back; Up from the
// footer goes to the column over it. By the arrow keys and by the d-pad alike: Down from Settings, at the
// top right of the home page, to the player tab under it (not the game column's first item on the far
// left), Up from that tab back to Settings (not the game column's last item), Up from "Skip launcher on
// boot" at the bottom left to the game column over it (not the player column's Configure); on Settings,
// Down from Back to Volume's "+" under it, and Up from there back.
TEST_F(ReadingOrderRun, UpAndDownGoToTheItemDrawnThatWayByKeysAndByThePad) {
  struct Move {
    int view;
    std::string from;
    bool down;
    std::string to;
    std::string under;  // the item `to` lies under, or `from` lies under for Up ("" for none)
  };
  const std::vector<Move> moves = {
      {kViewDashboard, "Settings", true, "##tab", "Settings"},
      {kViewDashboard, "##tab", false, "Settings", "Settings"},
      {kViewDashboard, "Skip launcher on boot", false, "Import game WAD", ""},
      {kViewSettings, "< Back", true, "+##volume", "< Back"},
      {kViewSettings, "+##volume", false, "< Back", ""},
  };
  for (const bool by_pad : {false, true}) {
    SCOPED_TRACE(by_pad ? "the d-pad" : "the arrow key");
    sablon::testing::VirtualGamepads pads;
    sablon::testing::PadNavigator pad;
    SDL_Joystick* joystick = nullptr;
    sablon::testing::MoveKeySeen seen;
    int settled = 0;
    u32 from = 0;
    std::vector<std::string> went(moves.size());
    std::vector<bool> under(moves.size(), true);
    std::vector<Step> list = {{[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings"); },
                               [&](LauncherModel*) {
                                 if (!by_pad) return;
                                 joystick = SDL_OpenJoystick(pads.attach("Reading pad"));
                                 pad.use(joystick);
                               }}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const Move& move = moves[i];
      list.push_back({[](LauncherModel*) { return true; },
                      [&, move](LauncherModel* m) {
                        launcher_model_set_view(m, move.view);
                        settled = 0;
                      }});
      list.push_back({[&, move](LauncherModel* m) {
                        settled = m->view == move.view && GImGui->OpenPopupStack.Size == 0 ? settled + 1 : 0;
                        return settled > 4 && items.find(move.from) != nullptr &&
                               (move.under.empty() || items.find(move.under) != nullptr);
                      },
                      [&, move](LauncherModel*) {
                        const sablon::testing::ScreenItem* at =
                            move.under.empty() || move.down ? items.find(move.from)
                                                            : most_under(items, move.from, *items.find(move.under));
                        from = at->id;
                        sablon::testing::focus_as_keys_leave_it(*at);
                        settled = 0;
                      }});
      // (A pad just plugged in is opened by the window's next frames.)
      list.push_back(
          {[&](LauncherModel*) { return ++settled > 10 && GImGui->NavId == from && !(by_pad && pad.tapping()); },
           [&, move](LauncherModel*) {
             if (by_pad)
               pad.tap(move.down ? SDL_GAMEPAD_BUTTON_DPAD_DOWN : SDL_GAMEPAD_BUTTON_DPAD_UP);
             else
               key(move.down ? "Down" : "Up");
             seen.sent();
           }});
      list.push_back({[&](LauncherModel*) {
                        const bool tapping = by_pad && pad.tapping();  // (called on every frame: it lets go)
                        return seen.landed() && !tapping;
                      },
                      [&, i, move](LauncherModel*) {
                        went[i] = seen.lost() ? "(the move never reached the window)"
                                              : sablon::testing::reading_name(focused());
                        if (move.down && !move.under.empty() && focused() != nullptr)
                          under[i] = focused()->id == most_under(items, move.to, *items.find(move.under))->id;
                      }});
    }
    list.push_back({[](LauncherModel*) { return true; },
                    [&](LauncherModel*) {
                      if (joystick != nullptr) SDL_CloseJoystick(joystick);
                      pads.clear();
                    }});
    run(std::move(list), true);
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const std::string what = (moves[i].down ? "Down from " : "Up from ") + moves[i].from;
      EXPECT_EQ(went[i], moves[i].to) << what;
      EXPECT_TRUE(under[i]) << what << ": the item reached is not the one drawn under " << moves[i].under;
    }
  }
}

// The first key on a page just opened is an arrow: it goes in reading order, as every later one does,
// whether it comes with the page's first frame or just after it: from the page's first item, or, back on
// the home page, from the item the person left it on (here Settings, which opened the page they leave).
TEST_F(ReadingOrderRun, TheFirstArrowOnAPageJustOpenedGoesInReadingOrder) {
  struct FirstMove {
    std::string page;
    int view;
    bool with_first_frame;  // the key comes with the page's first frame, else with the one after it
  };
  const std::vector<FirstMove> moves = {{"dashboard", kViewDashboard, false},
                                        {"dashboard", kViewDashboard, true},
                                        {"controller", kViewController, false},
                                        {"controller", kViewController, true}};
  std::vector<std::string> went(moves.size());
  std::vector<Step> list;
  sablon::testing::MoveKeySeen seen;
  int settled = 0;
  u32 settings = 0;
  // The key sent, and waited for until SDL holds it: the window's next frame takes it in.
  const auto down_now = [&] {
    key("Down");
    seen.sent();
    wait_for_keys(1);
  };
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const FirstMove& move = moves[i];
    // On the home page, steady, the focus put on Settings as keys would leave it; then the Settings page.
    list.push_back({[&](LauncherModel* m) {
                      settled = m->view == kViewDashboard && GImGui->OpenPopupStack.Size == 0 ? settled + 1 : 0;
                      return settled > 4 && items.find("Settings") != nullptr;
                    },
                    [&](LauncherModel*) {
                      settled = 0;
                      settings = items.find("Settings")->id;
                      sablon::testing::focus_as_keys_leave_it(*items.find("Settings"));
                    }});
    list.push_back({[&](LauncherModel*) { return ++settled > 3 && GImGui->NavId == settings; },
                    [&](LauncherModel* m) {
                      settled = 0;
                      launcher_model_set_view(m, kViewSettings);
                    }});
    // Settings steady, then the page opened.
    list.push_back({[&](LauncherModel* m) {
                      settled = m->view == kViewSettings && GImGui->NavId != 0 ? settled + 1 : 0;
                      return settled > 4;
                    },
                    [&](LauncherModel* m) {
                      settled = 0;
                      launcher_model_set_view(m, move.view);
                      if (move.with_first_frame) down_now();
                    }});
    // The key followed from the frame it is sent on, until it has come and gone and the move has landed.
    list.push_back({[&, sent = move.with_first_frame](LauncherModel* m) mutable {
                      if (sent) return seen.landed();
                      if (m->view == move.view) {
                        down_now();
                        sent = true;
                      }
                      return false;
                    },
                    [&, i](LauncherModel* m) {
                      went[i] =
                          seen.lost() ? "(the key never reached the window)" : sablon::testing::reading_name(focused());
                      launcher_model_set_view(m, kViewDashboard);
                    }});
  }
  run(std::move(list), true);
  for (std::size_t i = 0; i < moves.size(); ++i)
    EXPECT_EQ(went[i], down_reading(moves[i].page).at(1))
        << moves[i].page << (moves[i].with_first_frame ? ", with the first frame" : ", just after it");
}

}  // namespace
