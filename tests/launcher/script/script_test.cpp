// The script driver: its text, one command a frame against a model, and the events it synthesises.
#include "launcher/shell/script.hpp"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script_text.hpp"
#include "launcher_host/launcher_host.hpp"
#include "support/loaded_libraries.hpp"
#include "support/scoped_environment.hpp"

namespace {

using namespace sablon::launcher;
using sablon::testing::LauncherTestHost;

TEST(LauncherScriptText, SplitsKeepsSixtyFourAndSkipsEmptyCommands) {
  std::string text;
  // The doubled semicolon puts an empty command after each wait. If those counted towards the
  // limit, the last one kept would be wait:31 instead of wait:63.
  for (int i = 0; i < 70; ++i) text += "wait:" + std::to_string(i) + ";;";
  const auto commands = script_split(text);
  ASSERT_EQ(commands.size(), 64u);
  EXPECT_EQ(commands.front(), "wait:0");
  EXPECT_EQ(commands.back(), "wait:63");
  // Spaces and tabs are dropped in front of a command but kept behind it, and a command of blanks
  // alone counts as empty.
  EXPECT_EQ(script_split("  \t view:mods ; ;quit  "), (std::vector<std::string>{"view:mods ", "quit  "}));
  // Only the first 2047 characters count.
  const std::string long_text = std::string(2043, 'x') + ";quit;play";
  // 2043 letters and ";qui" make 2047 characters, so "quit" loses its last letter and "play" is
  // never seen.
  EXPECT_EQ(script_split(long_text).back(), "qui");
  EXPECT_TRUE(script_split("").empty());
}

// A command with an argument matches up to and including its colon, which keeps "dlc:" apart from
// "dlcs:" and "import-save:" from "import-save-source:". "play" takes no argument, so "play:now"
// is unknown. An unknown command keeps its whole text as the argument, and "shot:" is valid with
// an empty one.
TEST(LauncherScriptText, CommandsMatchByExactNameOrByTheirPrefix) {
  struct Case {
    const char* text;
    ScriptOp op;
    const char* argument;
  };
  const Case cases[] = {
      {"play", ScriptOp::kPlay, ""},
      {"play:now", ScriptOp::kUnknown, "play:now"},
      {"import-save:/a.sav", ScriptOp::kImportSave, "/a.sav"},
      {"import-save-source:2", ScriptOp::kImportSaveSource, "2"},
      {"import-save-review", ScriptOp::kImportSaveReview, ""},
      {"dlcs:a|b", ScriptOp::kDlcs, "a|b"},
      {"dlc:a", ScriptOp::kDlc, "a"},
      {"media-key:k", ScriptOp::kMediaKey, "k"},
      {"shot:", ScriptOp::kShot, ""},
      {"Quit", ScriptOp::kUnknown, "Quit"},
  };
  for (const Case& c : cases) {
    const ScriptCommand command = script_command_parse(c.text);
    EXPECT_EQ(command.op, c.op) << c.text;
    EXPECT_EQ(command.argument, c.argument) << c.text;
  }
  EXPECT_EQ(script_view_index("netplay"), 3);
  EXPECT_EQ(script_view_index("Netplay"), -1) << "names are case-sensitive";
  EXPECT_EQ(script_view_index("custom_content"), 10);
}

// The handlers are plain functions without an object, so their answers and counters are globals,
// which the fixture sets anew for each test.
bool g_play_accepts = true;
int g_play_calls = 0;
// When it accepts, it also puts the launch request on the model; that pending request is what the
// script then waits for. A refusal leaves the model alone.
bool play(LauncherModel* m) {
  ++g_play_calls;
  if (g_play_accepts) launcher_model_launch_request(m);
  return g_play_accepts;
}

std::vector<int> g_netplay_answers;
std::vector<std::string> g_netplay_seen;
// Records each command it is asked, then takes the next prepared answer, or 1 once they run out.
// An answer of 0 makes the script ask again in the next frame, 1 moves it on, and -1 ends it.
int netplay(LauncherModel*, const char* command) {
  g_netplay_seen.push_back(command);
  const int answer = g_netplay_answers.empty() ? 1 : g_netplay_answers.front();
  if (!g_netplay_answers.empty()) g_netplay_answers.erase(g_netplay_answers.begin());
  return answer;
}

// A model over a recording host and a platform record without a window: model commands only.
class LauncherScript : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_model_init(m, &host.settings, &host.config, nullptr);
    launcher_debug_set_play_handler(play);
    launcher_debug_set_netplay_handler(netplay);
    g_play_accepts = true;
    g_play_calls = 0;
    g_netplay_answers.clear();
    g_netplay_seen.clear();
  }
  // The driver's script is global, so it is cleared here; otherwise the rest of it would run in
  // the next test.
  void TearDown() override {
    launcher_model_release(m);
    launcher_debug_init_script(nullptr);
  }
  // Steps until the script asks to quit; answers the number of frames it took.
  int frames_to_quit(int limit = 100) {
    for (int frame = 1; frame <= limit; ++frame) {
      launcher_debug_step(&platform, m);
      // The request is not cleared here. A test that calls this a second time first sets
      // kExitNone, or the old request would count as a quit in frame 1.
      if (m->exit_request == kExitQuit) return frame;
    }
    return -1;
  }

  LauncherTestHost host{"psx"};
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  // Declared after model because members are initialised in order of declaration.
  LauncherModel* m = model.get();
  LauncherPlatform platform{};
};

TEST_F(LauncherScript, WaitSkipsExactlyItsFramesAndTheEndQuits) {
  // Six steps in all: one reads the wait, three pass, the fifth changes the view and the sixth
  // finds the script at its end.
  launcher_debug_init_script("wait:3;view:mods");
  EXPECT_TRUE(launcher_debug_active());
  launcher_debug_step(&platform, m);  // wait:3
  for (int i = 0; i < 3; ++i) {
    launcher_debug_step(&platform, m);
    EXPECT_NE(m->view, kViewMods) << "frame " << i << " of the wait";
  }
  launcher_debug_step(&platform, m);
  EXPECT_EQ(m->view, kViewMods);
  EXPECT_EQ(m->exit_request, kExitNone);
  launcher_debug_step(&platform, m);
  EXPECT_EQ(m->exit_request, kExitQuit) << "a finished script quits";
}

TEST_F(LauncherScript, ModelCommandsReachTheModel) {
  // Starts as true, so that the script turning it off can be seen.
  m->netplay_connected = true;
  TrelkLauncherCModFeature feature{};
  // The first record is left blank and the second gets its names, so "looks" and "crt" can reach
  // the host only if mod-select:1 really chose the second feature.
  host.add_record("mods.feature_get", feature);
  std::snprintf(feature.id, sizeof feature.id, "crt");
  std::snprintf(feature.package_id, sizeof feature.package_id, "looks");
  host.add_record("mods.feature_get", feature);
  host.answer("mods.feature_set_option", 1);
  launcher_debug_init_script("view:Netplay;view:netplay;player:12;mod-select:1;mod-option:speed:fast;quit");
  // One frame for each of the six commands. The misspelt view:Netplay uses up its frame too,
  // without stopping the script.
  EXPECT_EQ(frames_to_quit(), 6);
  EXPECT_EQ(m->view, kViewNetplay);
  EXPECT_FALSE(m->netplay_connected);
  // The script asked for player 12; the model holds it at 7.
  EXPECT_EQ(m->config_player, 7);
  EXPECT_EQ(m->mod_selected_feature, 1);
  const auto calls = host.calls("mods.feature_set_option");
  ASSERT_EQ(calls.size(), 1u);
  // The package and the feature come from the selected record, the option and its value from the
  // command's two parts, "speed" and "fast".
  EXPECT_EQ(calls[0].args[1], "looks");
  EXPECT_EQ(calls[0].args[2], "crt");
  EXPECT_EQ(calls[0].args[3], "speed");
  EXPECT_EQ(calls[0].args[4], "fast");
  ASSERT_FALSE(host.calls("mods.feature_get").empty());
  EXPECT_EQ(host.calls("mods.feature_get").back().args[1], "1");
}

TEST_F(LauncherScript, PlayWaitsForTheLaunchAndSkipsAWaitingNetplayStart) {
  launcher_debug_init_script("play;netplay:wait-start;quit");
  launcher_debug_step(&platform, m);
  EXPECT_EQ(g_play_calls, 1);
  launcher_debug_step(&platform, m);  // the launch is announced: the script waits
  EXPECT_EQ(m->exit_request, kExitNone);
  // The frame launches the game.
  m->exit_request = kExitLaunch;
  launcher_debug_note_launch();
  launcher_debug_step(&platform, m);
  EXPECT_TRUE(g_netplay_seen.empty());
  // The next frame loop carries on after the skipped command.
  m->exit_request = kExitNone;
  // Carries on with the script where it stood. Only quit is left, so one frame is enough; from the
  // start it would have to go through play again.
  launcher_debug_init();
  EXPECT_EQ(frames_to_quit(), 1);
  EXPECT_TRUE(g_netplay_seen.empty()) << "netplay:wait-start was skipped once the launch was seen";
}

TEST_F(LauncherScript, RefusalsEndTheScript) {
  g_play_accepts = false;
  launcher_debug_init_script("play;quit");
  // The refusal itself ends the script in the frame of the play command, before quit is reached.
  EXPECT_EQ(frames_to_quit(), 1) << "a refused Play quits at once";

  m->exit_request = kExitNone;
  launcher_debug_init_script("netplay:join;netplay:host;view:mods");
  // Two zeros hold join back for two frames, 1 accepts it in the third, and -1 refuses host in the
  // fourth. That gives four frames and "join" seen three times.
  g_netplay_answers = {0, 0, 1, -1};
  EXPECT_EQ(frames_to_quit(), 4);
  EXPECT_EQ(g_netplay_seen, (std::vector<std::string>{"join", "join", "join", "host"}));
  // The command after the refusal must not run.
  EXPECT_NE(m->view, kViewMods);
}

TEST_F(LauncherScript, RefusedPreparationQuitsWithTheModNote) {
  launcher_debug_init_script("play;view:mods");
  launcher_debug_step(&platform, m);
  launcher_model_launch_finish(m, false);  // the frame's mod preparation refused the launch
  // The note is printed during the next step, so the capture has to start before it.
  testing::internal::CaptureStderr();
  launcher_debug_step(&platform, m);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[dbg] Play preparation refused: "), std::string::npos);
  EXPECT_EQ(m->exit_request, kExitQuit);
}

// While loading there is no model, so only the platform is passed. A wait is worked off, but a
// command that needs the model stays next in line however often this is called, until a full step
// runs it. The return value is true only once quit is reached.
TEST_F(LauncherScript, TheLoadingScreenRunsOnlyWindowCommands) {
  launcher_debug_init_script("wait:1;view:mods;quit");
  EXPECT_FALSE(launcher_debug_step_pending(&platform));  // wait:1
  EXPECT_FALSE(launcher_debug_step_pending(&platform));  // the wait
  EXPECT_FALSE(launcher_debug_step_pending(&platform));  // view: waits for a model
  EXPECT_FALSE(launcher_debug_step_pending(&platform));
  launcher_debug_step(&platform, m);
  EXPECT_EQ(m->view, kViewMods);
  EXPECT_TRUE(launcher_debug_step_pending(&platform)) << "quit";
}

TEST_F(LauncherScript, NoScriptDoesNothing) {
  sablon::testing::unset_environment("ZAV_SCRIPT");
  launcher_debug_init();
  EXPECT_FALSE(launcher_debug_active());
  launcher_debug_step(&platform, m);
  // Having no script differs from having finished one: a finished script asks to quit, this leaves
  // the launcher running.
  EXPECT_EQ(m->exit_request, kExitNone);
  EXPECT_FALSE(launcher_debug_step_pending(&platform));
}

// The events a script pushes, as the window's event queue delivers them.
class LauncherScriptEvents : public LauncherScript {
 protected:
  void SetUp() override {
    LauncherScript::SetUp();
    // Set before the window opens, so that it is never shown on the desktop.
    launcher_platform_set_hidden_window(1);
    ASSERT_TRUE(launcher_platform_open(&platform, "Script test", 640, 480)) << SDL_GetError();
    sablon::testing::keep_loaded_libraries();
    SDL_PumpEvents();
    // Opening a window queues events of its own. They are thrown away so that each test sees only
    // what its script pushed.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  }
  // Undoes SetUp in reverse. The hidden setting is global and would otherwise apply to windows
  // opened by later tests.
  void TearDown() override {
    launcher_platform_close(&platform);
    launcher_platform_set_hidden_window(0);
    LauncherScript::TearDown();
  }
  // Takes a single step, so the script should hold one command. The filter on types leaves out
  // window events, which the system may add at any time.
  std::vector<SDL_Event> events_of(const std::string& script) {
    launcher_debug_init_script(script.c_str());
    launcher_debug_step(&platform, m);
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_EVENT_MOUSE_MOTION || e.type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
          e.type == SDL_EVENT_MOUSE_BUTTON_UP || e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_KEY_UP ||
          e.type == SDL_EVENT_TEXT_INPUT || e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
          e.type == SDL_EVENT_GAMEPAD_BUTTON_UP || e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION)
        events.push_back(e);
    }
    return events;
  }
};

// Axes run from 0 to 5 and buttons from 0 to 31, and a value must fit a signed 16-bit number, so
// 40000 is over the limit of 32767. Both highest indexes and the lowest value, -32768, are
// accepted.
TEST_F(LauncherScriptEvents, PadCommandsOutOfRangePushNothing) {
  EXPECT_TRUE(events_of("padaxis:6,100").empty());
  EXPECT_TRUE(events_of("padbutton:32").empty());
  EXPECT_TRUE(events_of("padaxis:0,40000").empty());
  const auto button = events_of("padbutton:31");
  // One command is a full press: down, then up. The size is asserted first because the lines below
  // index into the list.
  ASSERT_EQ(button.size(), 2u);
  EXPECT_EQ(button[0].type, SDL_EVENT_GAMEPAD_BUTTON_DOWN);
  EXPECT_EQ(button[0].gbutton.which, 42u);
  EXPECT_EQ(button[0].gbutton.button, 31);
  EXPECT_EQ(button[1].type, SDL_EVENT_GAMEPAD_BUTTON_UP);
  const auto axis = events_of("padaxis:5,-32768");
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_EQ(axis[0].gaxis.axis, 5);
  EXPECT_EQ(axis[0].gaxis.value, -32768);
}

TEST_F(LauncherScriptEvents, ClicksKeysAndTextCarryTheWindow) {
  const SDL_WindowID id = SDL_GetWindowID(platform.window);
  const auto click = events_of("click:12.5,30,3");
  // The pointer is moved to the spot before the button goes down, so the launcher knows what lies
  // under it when the press arrives.
  ASSERT_EQ(click.size(), 3u);
  EXPECT_EQ(click[0].type, SDL_EVENT_MOUSE_MOTION);
  EXPECT_EQ(click[1].type, SDL_EVENT_MOUSE_BUTTON_DOWN);
  EXPECT_EQ(click[1].button.button, 3);
  EXPECT_EQ(click[1].button.clicks, 1);
  EXPECT_FLOAT_EQ(click[1].button.x, 12.5f);
  EXPECT_EQ(click[2].type, SDL_EVENT_MOUSE_BUTTON_UP);
  // The first event is a motion, read here through the button member. SDL keeps the window's id at
  // the same place in both structures.
  for (const auto& e : click) EXPECT_EQ(e.button.windowID, id);
  EXPECT_EQ(events_of("click:9,9,7")[1].button.button, 1) << "an unknown button clicks the first";

  const auto key = events_of("key:Return");
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0].key.key, SDLK_RETURN);
  EXPECT_EQ(key[0].key.scancode, SDL_SCANCODE_RETURN);
  EXPECT_TRUE(key[0].key.down);
  EXPECT_EQ(key[0].key.windowID, id);
  // Key names are matched without regard to case, unlike the names of views.
  EXPECT_EQ(events_of("key:escape")[0].key.key, SDLK_ESCAPE);
  EXPECT_TRUE(events_of("key:nosuchkey").empty());

  const auto text = events_of("text:" + std::string(300, 'y'));
  ASSERT_EQ(text.size(), 1u);
  // 300 characters are cut to 255, and they arrive as one event rather than several.
  EXPECT_EQ(std::string(text[0].text.text), std::string(255, 'y'));
}

TEST_F(LauncherScriptEvents, SizeResizesOnlyTheLaunchersOwnWindow) {
  launcher_debug_init_script("size:700x650;size:0x400");
  launcher_debug_step(&platform, m);
  // Each step runs one command, so the second size has not been read yet.
  EXPECT_EQ(platform.logical_width, 700);
  EXPECT_EQ(platform.logical_height, 650);
  launcher_debug_step(&platform, m);
  // A width of zero voids the whole command.
  EXPECT_EQ(platform.logical_width, 700) << "a size that is not positive is ignored";
  platform.host_window = true;
  launcher_debug_init_script("size:800x600");
  launcher_debug_step(&platform, m);
  EXPECT_EQ(platform.logical_width, 700) << "a host's window keeps its size";
  // Put back before TearDown closes the window, which the launcher opened itself.
  platform.host_window = false;
}

}  // namespace
