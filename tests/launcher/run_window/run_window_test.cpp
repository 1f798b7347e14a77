// The launcher run as a host calls it: a real window with an OpenGL 3.3 core context under the virtual
// display, a script that resizes it, takes a shot and presses Play, and a frame that changes two settings
// through model commands. Everything the run leaves behind is read back by outside tools.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/run/run.hpp"
#include "launcher/shell/script.hpp"
#include "launcher_frame/stand_in_frame.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/process.hpp"
#include "support/display_tools.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::read_text;
using sablon::testing::stand_in_frame_record;
using sablon::testing::TemporaryFolder;

using sablon::testing::display_path;
using sablon::testing::tool_out;
sablon::platform::ProcessResult tool(const std::string& program, const std::vector<std::string>& args) {
  return sablon::testing::run_tool(program, args);
}

// The two changes the pages would make: the window scale and frame blending.
void change_two_settings(LauncherModel* m, int frame, void*) {
  if (frame != 0) return;
  launcher_model_set_scale(m, 4);
  launcher_model_toggle_frame_blend(m);
}

const char kUserFile[] =
    "; my own notes stay\n"
    "[Graphics]\n"
    "Shader=crt\n"
    "MyOwnKey = keep me\n"
    "\n"
    "[Sound]\n"
    "Volume=70\n";

class LauncherRunWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    config_path = folder.file("config.ini");
    std::ofstream(config_path, std::ios::binary) << kUserFile;
    host.config.settings_path = config_path.c_str();
    host.config.icon_path = nullptr;
    host.config.in_game = 0;
    host.settings.fullscreen = 0;
    host.settings.window_scale = 2;
    host.settings.frame_blend = 0;
    sablon::testing::stand_in_frame_set_hook(change_two_settings, nullptr);
    launcher_debug_init_script(nullptr);  // no script carried over from another test's launch
    // Whether marks print is decided at the process's first mark.
    sablon::testing::set_environment("ZAV_BOOT_TIMING", "1");
  }
  void TearDown() override {
    sablon::testing::stand_in_frame_set_hook(nullptr, nullptr);
    sablon::testing::stand_in_frame_end_while_busy(false);
    sablon::testing::unset_environment("ZAV_SCRIPT");
  }

  int run(const std::string& script) {
    sablon::testing::set_environment("ZAV_SCRIPT", script.c_str());
    const int result = trelk_launcher_run_window("Launcher test", &host.settings, &host.config, nullptr, game.c_str(),
                                                 out, sizeof out);
    return result;
  }

  TemporaryFolder folder{"run-window"};
  LauncherTestHost host{"wii"};
  std::string config_path;
  std::string game = folder.file("my game.wad");
  char out[1024] = {};
};

TEST_F(LauncherRunWindow, ScriptedRunLaunchesAndKeepsExactlyTheChangedSettings) {
  const std::string shot = folder.file("shot one.png");
  ASSERT_EQ(run("size:900x700;wait:2;shot:" + shot + ";play;wait:1;quit"), kRunLaunch);
  EXPECT_STREQ(out, game.c_str());
  EXPECT_TRUE(stand_in_frame_record().assets_cleared);
  EXPECT_TRUE(stand_in_frame_record().gl_core);
  EXPECT_GE(stand_in_frame_record().gl_major * 10 + stand_in_frame_record().gl_minor, 33);

  // config.ini: the user's lines as they were, plus exactly the two changed keys.
  const std::string before = folder.file("before.ini");
  std::ofstream(before, std::ios::binary) << kUserFile;
  const auto diff = tool("/usr/bin/diff", {display_path(before), display_path(config_path)});
  EXPECT_EQ(diff.status, 1) << diff.err;
  std::vector<std::string> added;
  for (std::size_t at = 0; at < diff.out.size();) {
    const std::size_t end = diff.out.find('\n', at);
    const std::string line = diff.out.substr(at, end - at);
    if (line.rfind("> ", 0) == 0) added.push_back(line.substr(2));
    EXPECT_NE(line.rfind("< ", 0), 0u) << "no line of the user's is lost: " << line;
    at = end == std::string::npos ? diff.out.size() : end + 1;
  }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"FrameBlend = 1", "WindowScale = 4"}));
  EXPECT_EQ(tool_out("/usr/bin/python3",
                     {"-c",
                      "import configparser,sys\n"
                      "c=configparser.ConfigParser(interpolation=None)\n"
                      "c.read(sys.argv[1])\n"
                      "print(c['Graphics']['WindowScale'],c['Graphics']['FrameBlend'],c['Graphics']['MyOwnKey'])",
                      display_path(config_path)}),
            "4 1 keep me\n");
  EXPECT_EQ(host.settings.window_scale, 4) << "the host's record holds the committed settings";
  EXPECT_EQ(host.settings.frame_blend, 1);

  // The shot: a valid PNG of the window's pixel size that shows the frame, not a blank buffer.
  EXPECT_NE(tool_out("/usr/bin/pngcheck", {display_path(shot)}).find("OK"), std::string::npos);
  EXPECT_EQ(tool_out("/usr/bin/identify", {"-format", "%w %h", display_path(shot)}), "900 700");
  const int colours = std::stoi(tool_out("/usr/bin/identify", {"-format", "%k", display_path(shot)}));
  EXPECT_GE(colours, 2) << "backdrop and accent bar";
  EXPECT_NE(tool_out("/usr/bin/convert", {display_path(shot), "-format", "%[fx:maxima.r>0.3]", "info:"}), "0")
      << "the accent bar is there";

  // The window's last size is kept beside config.ini and the next run opens at it; after a launch the
  // next run goes on with the same script rather than a new one.
  EXPECT_EQ(read_text(folder.file("launcher-window.ini")),
            "# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n");
  sablon::testing::stand_in_frame_set_hook(nullptr, nullptr);
  EXPECT_EQ(run("play"), kRunQuit);
  EXPECT_EQ(stand_in_frame_record().logical_width, 900);
  EXPECT_EQ(stand_in_frame_record().logical_height, 700);
}

TEST_F(LauncherRunWindow, ClosingWithoutPlayQuitsAndClearsTheMatch) {
  std::memset(host.settings.netplay_match, 0x11, sizeof host.settings.netplay_match);
  std::snprintf(out, sizeof out, "untouched");
  EXPECT_EQ(run("quit"), kRunQuit);
  EXPECT_STREQ(out, "untouched");
  for (const u64 word : host.settings.netplay_match) EXPECT_EQ(word, 0u);
  EXPECT_NE(read_text(config_path).find("WindowScale = 4"), std::string::npos) << "changes are saved on a quit too";
}

void note_config_ini_flag(LauncherModel* m, int frame, void* user) {
  if (frame == 0) *static_cast<int*>(user) = m->config_ini_supported ? 1 : 0;
  change_two_settings(m, frame, nullptr);
}

TEST_F(LauncherRunWindow, AHostWithoutConfigIniKeepsItsFileAsItWas) {
  int flag = -1;
  sablon::testing::stand_in_frame_set_hook(note_config_ini_flag, &flag);
  EXPECT_EQ(run("quit"), kRunQuit);
  EXPECT_EQ(flag, 1) << "NINTENDO WII keeps config.ini";
  std::ofstream(config_path, std::ios::binary) << kUserFile;
  host.config.console_name = "PLAYSTATION";
  // That console keeps its bindings in files of its own, here beside config.ini.
  const std::string keybinds = folder.file("keybinds.ini");
  host.config.keybinds_path = keybinds.c_str();
  EXPECT_EQ(run("quit"), kRunQuit);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(read_text(config_path), kUserFile);
}

TEST_F(LauncherRunWindow, InGameMenuWorksOnTheRunningGamesSettings) {
  std::ofstream(config_path, std::ios::binary) << "[Graphics]\nWindowScale=5\nFrameBlend=1\n";
  host.config.in_game = 1;
  sablon::testing::stand_in_frame_set_hook(nullptr, nullptr);
  EXPECT_EQ(run("quit"), kRunQuit);
  EXPECT_EQ(host.settings.window_scale, 2) << "the file is not read";
  EXPECT_EQ(host.settings.frame_blend, 0);
}

TEST_F(LauncherRunWindow, MarksTheBootStepsInOrder) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("quit"), kRunQuit);
  const std::string log = testing::internal::GetCapturedStderr();
  std::size_t at = 0;
  for (const char* mark :
       {"tkui:run_window:enter", "tkui:platform_open:begin", "tkui:platform_open:window+gl_ready",
        "tkui:model+binds_ready", "tkui:backend_run:begin", "tkui:backend_closed", "tkui:platform_closed"}) {
    const std::size_t found = log.find(std::string("ms  ") + mark + "\n", at);
    EXPECT_NE(found, std::string::npos) << mark << " in order in:\n" << log;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(LauncherRunWindow, RunOnANullHostWindowFailsAtOnce) {
  const int runs = stand_in_frame_record().runs;
  EXPECT_EQ(trelk_launcher_run_on_window(nullptr, "x", &host.settings, &host.config, nullptr, nullptr, out, sizeof out),
            kRunFailure);
  EXPECT_EQ(stand_in_frame_record().runs, runs);
}

// What the frame ends with, for the tests below.
struct Ending {
  int exit_request;
  const char* build_output;
  bool disc_quit;
};

void end_with(LauncherModel* m, int frame, void* user) {
  const auto* ending = static_cast<const Ending*>(user);
  if (frame == 0) change_two_settings(m, frame, nullptr);
  std::snprintf(m->build_output_path, sizeof m->build_output_path, "%s", ending->build_output);
  m->disc_quit_requested = ending->disc_quit;
  m->exit_request = ending->exit_request;
}

TEST_F(LauncherRunWindow, RelaunchAndEarlyExitAnswerTheirOwnResults) {
  // The host's disc check closed the launcher: the frame's changes are neither committed nor saved.
  Ending early{kExitQuit, "", true};
  sablon::testing::stand_in_frame_set_hook(end_with, &early);
  EXPECT_EQ(run(""), kRunEarlyExit);
  EXPECT_EQ(read_text(config_path), kUserFile);
  EXPECT_EQ(host.settings.window_scale, 2);
  EXPECT_EQ(host.settings.frame_blend, 0);

  Ending relaunch{kExitRestart, "/builds/new game", false};
  sablon::testing::stand_in_frame_set_hook(end_with, &relaunch);
  EXPECT_EQ(run(""), kRunRelaunch);
  EXPECT_STREQ(out, game.c_str()) << "the game path comes back as for a launch";
  char program[8];
  EXPECT_TRUE(trelk_launcher_relaunch_exe(program, sizeof program));
  EXPECT_STREQ(program, "/builds") << "cut to the buffer";

  Ending bare_relaunch{kExitRestart, "", false};
  sablon::testing::stand_in_frame_set_hook(end_with, &bare_relaunch);
  EXPECT_EQ(run(""), kRunRelaunch);
  EXPECT_FALSE(trelk_launcher_relaunch_exe(program, sizeof program)) << "a relaunch without a program";
}

// A DLC import still running when the frame loop ends is waited for; a mod import queued but never
// started is dropped, so the provider never sees it.
std::atomic<bool> g_dlc_finished{false};
std::atomic<bool> g_dlc_release{false};

int slow_dlc_import(void*, const char*, char*, int) {
  while (!g_dlc_release) std::this_thread::yield();
  g_dlc_finished = true;
  return 1;
}

void start_jobs_and_quit(LauncherModel* m, int frame, void* user) {
  if (frame != 0) return;
  if (*static_cast<const bool*>(user)) {
    launcher_model_import_dlc(m, "/dlc/pack.wad");
    EXPECT_TRUE(m->dlc_running);
  } else {
    launcher_model_import_mod_resource(m, "pack", "feature", "resource", "/mods/file.bin");
    EXPECT_TRUE(m->job_busy) << m->mod_note;
  }
  m->exit_request = kExitQuit;
}

TEST_F(LauncherRunWindow, WaitsForARunningDlcImportAndDropsAQueuedModImport) {
  sablon::testing::stand_in_frame_end_while_busy(true);
  host.config.dlc_import = slow_dlc_import;
  host.config.media_key_required = 0;
  bool dlc = true;
  sablon::testing::stand_in_frame_set_hook(start_jobs_and_quit, &dlc);
  g_dlc_finished = false;
  g_dlc_release = false;
  std::thread releaser([] {
    while (!sablon::testing::stand_in_frame_loop_ended()) std::this_thread::yield();
    g_dlc_release = true;
  });
  EXPECT_EQ(run(""), kRunQuit);
  releaser.join();
  EXPECT_TRUE(g_dlc_finished) << "the run returned only after the import ended";

  dlc = false;
  EXPECT_EQ(run(""), kRunQuit);
  EXPECT_EQ(host.count("mods.resource_import"), 0u);
}

// The same run on a window the host made: the window is the host's before and after.
TEST_F(LauncherRunWindow, RunsOnTheHostsWindowAndLeavesItOpen) {
  trelk_launcher_set_preserve_sdl(1);
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Host window", 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  sablon::testing::set_environment("ZAV_SCRIPT", "size:300x300;play");
  EXPECT_EQ(trelk_launcher_run_on_window(window, "ignored", &host.settings, &host.config, nullptr, game.c_str(), out,
                                         sizeof out),
            kRunLaunch);
  EXPECT_STREQ(out, game.c_str());
  int w = 0, h = 0;
  EXPECT_TRUE(SDL_GetWindowSize(window, &w, &h)) << "the host's window is still there";
  EXPECT_EQ(w, 640) << "a script does not resize the host's window";
  EXPECT_FALSE(std::filesystem::exists(folder.file("launcher-window.ini")));
  EXPECT_EQ(stand_in_frame_record().logical_width, 640);
  SDL_DestroyWindow(window);
  SDL_Quit();
  trelk_launcher_set_preserve_sdl(0);
}

// The game's assets folder gives the theme its colours (theme_game.ini in its "assets" subfolder), and the
// frame is told the folder for as long as it runs.
TEST_F(LauncherRunWindow, TheGamesThemeFileColoursTheWindow) {
  const std::filesystem::path assets = folder.path() / "game" / "assets";
  std::filesystem::create_directories(assets);
  std::ofstream(assets / "theme_game.ini") << "[colors]\nbackground = #FF0000\naccent=#00FF00 ; bar\n";
  const std::string shot = folder.file("themed.png");
  sablon::testing::set_environment("ZAV_SCRIPT", ("shot:" + shot + ";quit").c_str());
  const std::string game_folder = (folder.path() / "game").string() + "/";
  EXPECT_EQ(trelk_launcher_run_window("Launcher test", &host.settings, &host.config, game_folder.c_str(), nullptr, out,
                                      sizeof out),
            kRunQuit);
  EXPECT_EQ(stand_in_frame_record().assets_folder, game_folder);
  EXPECT_TRUE(stand_in_frame_record().assets_cleared);
  const std::string rgb = "%[fx:int(255*p{X}.r+0.5)],%[fx:int(255*p{X}.g+0.5)],%[fx:int(255*p{X}.b+0.5)]";
  auto pixel = [&](const std::string& at) {
    std::string format = rgb;
    for (std::size_t i; (i = format.find('X')) != std::string::npos;) format.replace(i, 1, at);
    return tool_out("/usr/bin/convert", {display_path(shot), "-format", format, "info:"});
  };
  EXPECT_EQ(pixel("2,2"), "255,0,0") << "the backdrop";
  const int w = std::stoi(tool_out("/usr/bin/identify", {"-format", "%w", display_path(shot)}));
  const int h = std::stoi(tool_out("/usr/bin/identify", {"-format", "%h", display_path(shot)}));
  // The accent bar spans an eighth to three eighths across, and lies an eighth up from the bottom.
  EXPECT_EQ(pixel(std::to_string(w / 4) + "," + std::to_string(h - h / 8 - h / 32)), "0,255,0") << "the bar";
}

}  // namespace
