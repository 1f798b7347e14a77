// The launcher window run on a real window under the test display: frames counted through the host's
// frame hook, items read from the item registry, clicks and keys by xdotool, and the text it shows
// read back from the registry and a window capture.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/input_sources.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/item_registry.hpp"
#include "loaded_libraries.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/scoped_environment.hpp"
#include "virtual_gamepads.hpp"
#include "window_capture.hpp"
#include "window_manager.hpp"

namespace {

using sablon::testing::ItemRegistry;
using sablon::testing::LauncherTestHost;

// Boot marks are switched on for the whole process at its first mark.
const bool kBootTimingOn = (sablon::testing::set_environment("ZAV_BOOT_TIMING", "1"), true);

::testing::Environment* const kWindowManager = ::testing::AddGlobalTestEnvironment(new sablon::testing::WindowManager);

// Standard error of a stretch of the test, read back from a file.
class StderrCapture {
 public:
  StderrCapture() : path_(std::filesystem::temp_directory_path() / ("window-run-stderr-" + std::to_string(getpid()))) {
    std::fflush(stderr);
    saved_ = dup(2);
#ifdef _WIN32
    const int fd = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
#endif
    dup2(fd, 2);
    close(fd);
  }
  std::string finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    {
      std::ifstream in(path_);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }  // closed before it goes: Windows removes no open file
    std::filesystem::remove(path_);
    return text;
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

// One launcher window run driven from the host's frame hook: `each_frame` runs after every drawn frame
// (with the registry holding that frame's items) and may click or type; a run that does not end within
// `limit` frames is closed and fails.
class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
    sablon::testing::unset_environment("ZAV_SCRIPT");
    host_ = std::make_unique<LauncherTestHost>("wii");
    launcher_model_init(&model_, &host_->settings, &host_->config, nullptr);
    launcher_theme_for_game(&theme_, "wii");
    ASSERT_TRUE(launcher_platform_open(&platform_, "window run test", 960, 720));
    sablon::testing::keep_loaded_libraries();
  }
  void TearDown() override {
    launcher_platform_close(&platform_);
    launcher_model_release(&model_);
    trelk_launcher_set_host_frame_hook(nullptr, nullptr);
  }

  int run(int limit = 900) {
    limit_ = limit;
    frames_ = 0;
    platform_.quit_requested = false;
    trelk_launcher_set_host_frame_hook(&WindowRunTest::hook, this);
    const int code = launcher_backend_run(&platform_, &model_, &theme_);
    items_.detach();
    trelk_launcher_set_host_frame_hook(nullptr, nullptr);
    EXPECT_LE(frames_, limit_) << "the run did not end by itself";
    return code;
  }

  static void hook(void* context, LauncherModel*, LauncherPlatform* platform, s32 stage) {
    auto* self = static_cast<WindowRunTest*>(context);
    // Before the run's first frame is built: Dear ImGui's reports of misuse fail the test, also where
    // its asserts are off.
    if (ImGuiContext* imgui = ImGui::GetCurrentContext(); imgui != nullptr && imgui->ErrorCallback == nullptr) {
      imgui->ErrorCallbackUserData = self;
      imgui->ErrorCallback = [](ImGuiContext*, void* user, const char* message) {
        ++static_cast<WindowRunTest*>(user)->imgui_errors_;
        ADD_FAILURE() << "Dear ImGui: " << (message != nullptr ? message : "");
      };
    }
    if (stage != 1) return;
    if (self->items_.context() != ImGui::GetCurrentContext()) self->items_.install(ImGui::GetCurrentContext());
    self->items_.next_frame();
    ++self->frames_;
    if (self->each_frame) self->each_frame(self->frames_);
    if (self->frames_ > self->limit_) platform->quit_requested = true;
  }

  unsigned long x11() const { return static_cast<unsigned long>(sablon::testing::x11_window(platform_.window)); }
  void tool(const std::string& command) { EXPECT_EQ(sablon::testing::display_command(command), 0) << command; }
  // Clicks the centre of the item shown with this label in the frame just drawn.
  bool click(const char* label) {
    const sablon::testing::ScreenItem* item = items_.find(label);
    if (item == nullptr) return false;
    // One connection to the display: the click lands where the pointer was moved, with no wait for a
    // motion that does not happen when the pointer is already there.
    tool("xdotool mousemove --window " + std::to_string(x11()) + " " +
         std::to_string(static_cast<int>(item->centre_x())) + " " + std::to_string(static_cast<int>(item->centre_y())) +
         " click 1");
    return true;
  }
  // Asks the window manager to close the window (Alt+F4), as a person does; the manager may take a while
  // to manage a new window, so callers ask again on later frames until the close is seen.
  void close_window() {
    (void)sablon::testing::display_command("timeout 5 xdotool windowactivate --sync " + std::to_string(x11()) +
                                           " key --clearmodifiers alt+F4 2>/dev/null");
  }
  void key(const char* keys) { tool("xdotool windowfocus --sync " + std::to_string(x11()) + " key " + keys); }
  bool shows(const char* label) const { return items_.find(label) != nullptr; }
  // Combos report no label: one is found by the id it gets inside one of the frame's child windows,
  // under the integer id `scope` when one is given (a player panel pushes its player's index).
  const sablon::testing::ScreenItem* combo(const char* id, const int* scope = nullptr) const {
    for (const auto& child : items_.items()) {
      if (child.label.find('/') == std::string::npos) continue;
      const ImGuiWindow* window = ImGui::FindWindowByName(child.label.c_str());
      if (window == nullptr) continue;
      const ImGuiID seed = scope != nullptr ? ImHashData(scope, sizeof *scope, window->ID) : window->ID;
      const ImGuiID wanted = ImHashStr(id, 0, seed);
      for (const auto& item : items_.items())
        if (item.id == wanted) return &item;
    }
    return nullptr;
  }
  // A verified game the model may launch.
  void verified_game() {
    model_.rom_sources = nullptr;
    model_.rom_loaded = true;
    std::snprintf(model_.rom_path, sizeof model_.rom_path, "%s", "/games/verified.wad");
    std::snprintf(model_.rom_size_text, sizeof model_.rom_size_text, "%s", "64 MiB");
    model_.disc_verdict = 1;
    model_.rom_verdict = kRomVerified;
    model_.media_key_required = false;
    model_.peripheral_count = 0;
    model_.bios_applies = false;
    model_.netplay_session = nullptr;
  }

  // A mod provider without preparation, whose commit succeeds: Play commits and launches at once.
  void committing_provider() {
    committing_ = host_->mods;
    committing_.prepare_with_progress = nullptr;
    committing_.commit_with_progress = nullptr;
    committing_.prepare_in_background = 0;
    model_.mod_provider = &committing_;
    host_->answer("mods.commit", 1);
  }

  std::unique_ptr<LauncherTestHost> host_;
  TrelkLauncherCModProvider committing_{};
  LauncherModel model_{};
  LauncherTheme theme_{};
  LauncherPlatform platform_{};
  ItemRegistry items_;
  std::function<void(int)> each_frame;
  int frames_ = 0;
  int limit_ = 0;
  int imgui_errors_ = 0;
};

std::vector<std::string> boot_marks(const std::string& log) {
  std::vector<std::string> marks;
  for (std::size_t at = log.find("tkui:"); at != std::string::npos; at = log.find("tkui:", at + 1)) {
    const std::size_t end = log.find('\n', at);
    marks.push_back(log.substr(at, end - at));
  }
  return marks;
}

const std::vector<std::string> kBootMarks = {"tkui:backend_run:begin", "tkui:imgui_gl_ready", "tkui:textures_loaded",
                                             "tkui:fonts_built",       "tkui:first_swap",     "tkui:action_requested",
                                             "tkui:input_closed",      "tkui:backend_closed"};

TEST_F(WindowRunTest, SmokeLimitDrawsThreeFramesAndQuitsWithTheBootMarksInOrder) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "window-run-no-assets";
  std::filesystem::create_directories(empty);
  const std::string empty_name = sablon::platform::path_to_utf8(empty);
  // Once with the default lookup, once with an assets folder that holds nothing: no fonts, no images.
  for (const char* folder : {static_cast<const char*>(nullptr), empty_name.c_str()}) {
    SCOPED_TRACE(folder != nullptr ? folder : "(default)");
    sablon::testing::set_environment("ZAV_SMOKE_FRAMES", "3");
    sablon::testing::set_environment("ZAV_BOOT_TIMING", "1");
    launcher_backend_set_assets_directory(folder);
    model_.exit_request = kExitNone;
    ASSERT_TRUE(kBootTimingOn);
    StderrCapture capture;
    const int code = run();
    const std::string log = capture.finish();
    launcher_backend_set_assets_directory(nullptr);
    sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(frames_, 3);
    EXPECT_EQ(boot_marks(log), kBootMarks) << log;
    EXPECT_EQ(g_boxart.id, 0u);
    EXPECT_EQ(s_launch_commit, nullptr);
    EXPECT_EQ(s_save_import, nullptr);
  }
  std::filesystem::remove_all(empty);
}

// The first run ends by the window's close button while the built-in browser is open; the browser's
// callbacks hold that run's model and must not reach the second run.
TEST_F(WindowRunTest, ASecondRunInTheProcessStartsCleanAfterAClosedBrowser) {
  int picked = 0;
  s_automap_i = 3;
  s_automap_player = 0;
  each_frame = [&](int frame) {
    if (frame == 2) {
      PickRequest request;
      request.start_path = std::filesystem::temp_directory_path().string();
      request.on_pick = [&](const char*) { ++picked; };
      open_builtin_picker(&model_, std::move(request));
    }
    if (frame >= 4 && frame % 20 == 4) {
      EXPECT_TRUE(g_picker.open);
      close_window();
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_FALSE(g_picker.open);
  EXPECT_FALSE(static_cast<bool>(g_picker.on_pick));
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(s_automap_i, -1);
  EXPECT_EQ(s_automap_player, -1);

  platform_.quit_requested = false;
  model_.exit_request = kExitNone;
  sablon::testing::set_environment("ZAV_SMOKE_FRAMES", "2");
  each_frame = nullptr;
  EXPECT_EQ(run(), 2);
  sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
  EXPECT_EQ(frames_, 2);
  EXPECT_EQ(picked, 0);
}

TEST_F(WindowRunTest, PlayWithACommittingProviderShowsTheLaunchForOneFrameAndCommitsOnce) {
  verified_game();
  committing_provider();
  host_->clear_calls();
  ASSERT_TRUE(launcher_model_can_launch(&model_));
  std::vector<int> launching_frames;
  bool clicked = false;
  each_frame = [&](int frame) {
    if (shows("Launching...")) launching_frames.push_back(frame);
    if (!clicked && frame >= 2) clicked = click("##play");
  };
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(clicked);
  // One frame announces the launch; the next one launches and is the run's last.
  EXPECT_EQ(launching_frames, (std::vector<int>{frames_ - 1, frames_}));
  const auto commits = host_->calls("mods.commit");
  ASSERT_EQ(commits.size(), 1u);
  ASSERT_EQ(commits[0].args.size(), 2u);
  EXPECT_EQ(commits[0].args[1], launcher_model_effective_rom_path(&model_));
  EXPECT_EQ(model_.exit_request, kExitLaunch);
}

// A commit that throws is a refused launch: the Mods page shows why and the window stays.
TEST_F(WindowRunTest, ACommitThatThrowsRefusesTheLaunchAndShowsTheReason) {
  verified_game();
  static TrelkLauncherCModProvider provider{};
  provider = TrelkLauncherCModProvider{};
  provider.commit = [](void*, const char*) -> int { throw std::runtime_error("disk full"); };
  model_.mod_provider = &provider;
  bool clicked = false;
  bool reason_seen = false;
  each_frame = [&](int frame) {
    if (!clicked && frame >= 2) clicked = click("##play");
    if (std::string(model_.mod_note) == "disk full") {
      reason_seen = true;
      platform_.quit_requested = true;
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_TRUE(reason_seen);
  EXPECT_EQ(model_.view, kViewMods);
  EXPECT_EQ(model_.launch_state, kLaunchIdle);
}

class PreparationTest : public WindowRunTest {
 protected:
  void SetUp() override {
    WindowRunTest::SetUp();
    verified_game();
    provider_ = host_->mods;
    provider_.prepare_status = nullptr;  // Play queues the preparation at once
    model_.mod_provider = &provider_;
    host_->answer("mods.prepare_with_progress", 1);
    host_->answer("mods.commit", 1);
    host_->hold("mods.prepare_with_progress");
  }
  TrelkLauncherCModProvider provider_{};
};

TEST_F(PreparationTest, CancelLandsOnModsWithPreparationCanceled) {
  bool played = false, canceled = false, released = false;
  bool message_seen = false;
  each_frame = [&](int frame) {
    if (!played && frame >= 2) played = click("##play");
    // The job's view replaces the page: its Cancel is the only button.
    if (!canceled && s_launch_commit != nullptr && s_launch_commit->active && shows("Cancel"))
      canceled = click("Cancel");
    if (canceled && !released && s_launch_commit != nullptr && s_launch_commit->cancel_requested.load()) {
      released = true;
      host_->release("mods.prepare_with_progress");
    }
    if (std::string(model_.mod_note) == "Preparation canceled." && shows("##play")) {
      message_seen = true;
      platform_.quit_requested = true;
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_TRUE(canceled);
  EXPECT_TRUE(message_seen);
  EXPECT_EQ(model_.view, kViewMods);
  EXPECT_EQ(host_->count("mods.commit"), 0u);
}

TEST_F(PreparationTest, AltF4WhilePreparingWaitsForTheJobAndLaunchesNothing) {
  bool played = false, closed = false, released = false, told = false;
  items_.record_text();
  each_frame = [&](int frame) {
    if (!played && frame >= 2) played = click("##play");
    const bool preparing = s_launch_commit != nullptr && s_launch_commit->active;
    if (preparing && !told && frame % 20 == 0) {
      closed = true;
      close_window();
    }
    // The job's view says why the window stays, and the close cancels a preparation that can be
    // cancelled, every frame until it ends.
    if (closed && preparing && items_.shows_text("Closing when preparation finishes.")) told = true;
    if (told && !released && preparing && s_launch_commit->cancel_requested.load()) {
      released = true;
      host_->release("mods.prepare_with_progress");
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_TRUE(told);
  EXPECT_TRUE(released);
  EXPECT_EQ(host_->count("mods.commit"), 0u);
  EXPECT_NE(model_.exit_request, kExitLaunch);
}

}  // namespace

namespace {

// GameCube, like the Wii, remembers physical pads by identity: both re-match them every frame.
TEST_F(WindowRunTest, PhysicalPadsAreMatchedEveryFrameOnWiiAndGameCube) {
  sablon::testing::VirtualGamepads pads;
  const SDL_JoystickID pad = pads.attach("virtual pad");
  ASSERT_NE(pad, 0u);
  for (const char* console : {"wii", "gamecube"}) {
    SCOPED_TRACE(console);
    launcher_model_release(&model_);
    host_ = std::make_unique<LauncherTestHost>(console);
    model_ = LauncherModel{};
    launcher_model_init(&model_, &host_->settings, &host_->config, nullptr);
    model_.settings.controller_source[0] = kSourceGamepad;
    model_.settings.controller_slot[0] = 0;
    model_.settings.controller_guid[0][0] = '\0';
    model_.settings.controller_identity[0][0] = '\0';
    sablon::testing::set_environment("ZAV_SMOKE_FRAMES", "3");
    EXPECT_EQ(run(), 2);
    sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
    EXPECT_EQ(model_.gamepad_instance[0], static_cast<s32>(pad));
    EXPECT_EQ(model_.settings.controller_slot[0], static_cast<s32>(pad) + 1);
  }
}

// The Saturn shows each gamepad player's chosen pad by name every frame, and says when it is gone; the
// players past the console's count and the players on other sources keep what they show.
TEST_F(WindowRunTest, SaturnPlayersShowTheirPadsNameOrThatItIsDisconnected) {
  sablon::testing::VirtualGamepads pads;
  const SDL_JoystickID pad = pads.attach("Saturn pad");
  launcher_model_release(&model_);
  host_ = std::make_unique<LauncherTestHost>("saturn");
  model_ = LauncherModel{};
  launcher_model_init(&model_, &host_->settings, &host_->config, nullptr);
  ASSERT_GE(model_.player_count, 2);
  ASSERT_LT(model_.player_count, kLauncherMaxPlayers);
  LauncherSettings& s = model_.settings;
  const int past = model_.player_count;  // the first player past the count
  for (const int p : {0, 1, past}) s.controller_source[p] = kSourceGamepad;
  s.controller_slot[0] = static_cast<s32>(pad) + 1;
  s.controller_slot[1] = static_cast<s32>(pad) + 2;  // a pad that is not there
  s.controller_slot[past] = static_cast<s32>(pad) + 1;
  std::snprintf(model_.gamepad_label[past], sizeof model_.gamepad_label[past], "%s", "kept");
  int step = 0;
  each_frame = [&](int frame) {
    if (frame < 2) return;
    if (step == 0 && g_pad_count > 0) {
      EXPECT_STREQ(model_.gamepad_label[0], "Saturn pad");
      EXPECT_EQ(model_.gamepad_instance[0], static_cast<s32>(pad));
      EXPECT_STREQ(model_.gamepad_label[1], "Gamepad disconnected");
      EXPECT_EQ(model_.gamepad_instance[1], 0);
      EXPECT_STREQ(model_.gamepad_label[past], "kept");
      pads.detach(pad);
      step = 1;
    } else if (step == 1 && g_pad_count == 0) {
      EXPECT_STREQ(model_.gamepad_label[0], "Gamepad disconnected");
      EXPECT_EQ(model_.gamepad_instance[0], 0);
      step = 2;
      platform_.quit_requested = true;
    }
    if (frame > 300) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(step, 2);
}

// Play pressed just as the chosen game's mods need preparing: the background preparation that starts
// meanwhile becomes Play's, so its end commits the staged mods and launches.
TEST_F(PreparationTest, ALaunchFallingDueDuringABackgroundPreparationLaunchesWhenItEnds) {
  provider_ = host_->mods;  // with the prepare check and the revision
  host_->answer("mods.prepare_status", 1);
  host_->answer("mods.revision", 7);
  bool clicked = false, changed = false, released = false;
  each_frame = [&](int frame) {
    if (!clicked && frame >= 2) clicked = click("##play");
    if (!changed && model_.launch_state == kLaunchRequested) {
      // The mods change on the frame Play was pressed.
      changed = true;
      host_->answer("mods.revision", 8);
      host_->answer("mods.prepare_status", 0);
    }
    if (changed && !released && s_launch_commit != nullptr && s_launch_commit->active &&
        model_.launch_state == kLaunchDue) {
      released = true;
      host_->answer("mods.prepare_status", 1);
      host_->release("mods.prepare_with_progress");
    }
  };
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(released);
  EXPECT_EQ(host_->count("mods.prepare_with_progress"), 1u);
  EXPECT_EQ(host_->count("mods.commit"), 1u);
  EXPECT_EQ(model_.mod_note[0], '\0');
}

struct LoadingPoll {
  int calls = 0;
  std::vector<int> cancels;
  int canceled_frames = 0;
  sablon::testing::ItemRegistry items;
  bool cancel_button_after_cancel = false;
  bool canceling_shown = false;
  std::string status_shown;  // the longest run of the host's x's the window showed
};

int loading_poll(void* user, s32 cancel, char* status, u64 size) {
  auto* p = static_cast<LoadingPoll*>(user);
  ++p->calls;
  p->cancels.push_back(cancel);
  // A host that fills the whole buffer, leaving no end of text of its own.
  std::memset(status, 'x', size);
  if (cancel != 0 && ++p->canceled_frames > 3) return 7;
  return 0;
}

TEST(LoadingWindow, ReturnsThePollsFirstAnswerAndPassesTheCloseOnAsCancel) {
  // The GL driver the loading windows load stays for the process, as in the window runs above.
  LauncherPlatform warm{};
  ASSERT_TRUE(launcher_platform_open(&warm, "loading window test", 320, 240));
  sablon::testing::keep_loaded_libraries();
  launcher_platform_close(&warm);
  EXPECT_EQ(trelk_launcher_run_loading("t", nullptr, nullptr, nullptr, nullptr), -1);
  // An answer on the first poll ends the window before any frame.
  int polls = 0;
  EXPECT_EQ(trelk_launcher_run_loading(
                nullptr, nullptr, nullptr,
                [](void* user, s32, char*, u64) {
                  ++*static_cast<int*>(user);
                  return 5;
                },
                &polls),
            5);
  EXPECT_EQ(polls, 1);

  LoadingPoll poll;
  struct Frames {
    LoadingPoll* poll;
    int frame = 0;
  } frames{&poll};
  trelk_launcher_set_host_frame_hook(
      [](void* context, LauncherModel* m, LauncherPlatform* platform, s32 stage) {
        auto* f = static_cast<Frames*>(context);
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(stage, 1);
        if (f->poll->items.context() != ImGui::GetCurrentContext()) f->poll->items.install(ImGui::GetCurrentContext());
        f->poll->items.next_frame();
        const bool canceled = !f->poll->cancels.empty() && f->poll->cancels.back() != 0;
        if (canceled && f->poll->items.find("Cancel") != nullptr) f->poll->cancel_button_after_cancel = true;
        if (canceled && f->poll->items.shows_text("Canceling startup\xE2\x80\xA6")) f->poll->canceling_shown = true;
        const std::string& text = f->poll->items.text();
        if (const std::size_t at = text.find('x'); at != std::string::npos)
          f->poll->status_shown = text.substr(at, text.find_first_not_of('x', at) - at);
        if (!canceled && ++f->frame % 20 == 2) {
          const auto id = sablon::testing::x11_window(platform->window);
          (void)sablon::testing::display_command("timeout 5 xdotool windowactivate --sync " + std::to_string(id) +
                                                 " key --clearmodifiers alt+F4 2>/dev/null");
        }
        if (f->frame > 900) platform->quit_requested = true;
      },
      &frames);
  poll.items.record_text();
  EXPECT_EQ(trelk_launcher_run_loading("Game", nullptr, nullptr, loading_poll, &poll), 7);
  poll.items.detach();
  trelk_launcher_set_host_frame_hook(nullptr, nullptr);
  ASSERT_FALSE(poll.cancels.empty());
  EXPECT_EQ(poll.cancels.front(), 0);
  EXPECT_EQ(poll.cancels.back(), 1);
  // Once canceled, it stays canceled, and Cancel gives way to "Canceling startup…".
  const auto first = std::find(poll.cancels.begin(), poll.cancels.end(), 1);
  EXPECT_TRUE(std::all_of(first, poll.cancels.end(), [](int c) { return c == 1; }));
  EXPECT_FALSE(poll.cancel_button_after_cancel);
  EXPECT_TRUE(poll.canceling_shown);
  EXPECT_EQ(poll.status_shown, std::string(255, 'x')) << "the host's text ends within its buffer";
}

}  // namespace

namespace {

// The header as a person uses it: the dashboard's buttons right-aligned in their order, Mods held back
// without a valid game, and Back leading where each page says.
TEST_F(WindowRunTest, HeaderButtonsRouteBetweenThePages) {
  TrelkLauncherCModProvider provider{};
  model_.mod_provider = &provider;
  model_.credits_text = "Made by us.";
  model_.host_shortcuts_global = true;  // the host's actions are assist tools
  model_.rom_loaded = false;
  struct Step {
    int view_before;  // set before the click when not -1
    const char* click;
    int view_after;
  };
  const std::vector<Step> steps = {
      {kViewDashboard, "Settings", kViewSettings},
      {-1, "< Back", kViewDashboard},
      {-1, "Credits", kViewCredits},
      {-1, "< Back", kViewDashboard},
      {-1, "Assist Tools", kViewAssistTools},
      {-1, "< Back", kViewDashboard},
      {kViewSignIn, "< Back", kViewNetplayMode},
      {kViewNetplay, "< Back", kViewNetplayMode},
      {kViewNetplayMode, "< Back", kViewDashboard},
      {kViewMods, "< Back", kViewDashboard},
  };
  std::size_t step = 0;
  bool clicked = false, layout_checked = false;
  int settle = 0;
  each_frame = [&](int frame) {
    if (frame < 2) return;
    if (!layout_checked) {
      layout_checked = true;
      const auto* settings = items_.find("Settings");
      const auto* mods = items_.find("Mods");
      const auto* custom = items_.find("Custom Content");
      const auto* assist = items_.find("Assist Tools");
      const auto* credits = items_.find("Credits");
      ASSERT_TRUE(settings != nullptr && mods != nullptr && custom != nullptr && assist != nullptr &&
                  credits != nullptr);
      EXPECT_FLOAT_EQ(mods->x0 - settings->x1, 6);
      EXPECT_FLOAT_EQ(custom->x0 - mods->x1, 6);
      EXPECT_FLOAT_EQ(custom->x1 - custom->x0, 155);
      EXPECT_FLOAT_EQ(assist->x0 - custom->x1, 6);
      EXPECT_FLOAT_EQ(credits->x0 - assist->x1, 6);
      EXPECT_FLOAT_EQ(credits->x1, 960 - theme_.space_lg);  // the window's content edge
      EXPECT_EQ(mods->item_flags & ImGuiItemFlags_Disabled, 0);
      model_.disc_quit_requested = true;  // the model now refuses the Mods page
      return;
    }
    if (model_.disc_quit_requested) {
      const auto* mods = items_.find("Mods");
      ASSERT_NE(mods, nullptr);
      EXPECT_NE(mods->item_flags & ImGuiItemFlags_Disabled, 0);
      model_.disc_quit_requested = false;
      return;
    }
    if (step == steps.size()) {
      platform_.quit_requested = true;
      return;
    }
    const Step& s = steps[step];
    if (!clicked) {
      if (s.view_before >= 0 && model_.view != s.view_before) {
        model_.view = s.view_before;
        return;  // drawn once before the click
      }
      clicked = click(s.click);
      EXPECT_TRUE(clicked) << s.click << " in view " << model_.view;
      settle = 0;
    } else if (model_.view == s.view_after || ++settle > 120) {
      EXPECT_EQ(model_.view, s.view_after) << "after " << s.click << " (step " << step << ")";
      ++step;
      clicked = false;
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(step, steps.size());
}

// Leaving a lobby returns the page to Netplay on the next frame; joining one shows the Lobby; a view
// out of range draws the header and the footer around an empty body.
TEST_F(WindowRunTest, LobbyFollowUpAndAnUnknownView) {
  model_.netplay_available = true;
  model_.netplay = nullptr;  // the LAN lobby flag decides
  model_.in_lan_lobby = true;
  model_.lobby_mods_open = true;
  std::vector<int> views;
  each_frame = [&](int frame) {
    views.push_back(model_.view);
    if (frame == 3) model_.in_lan_lobby = false;
    if (frame == 5) model_.view = 42;
    if (frame == 7) {
      EXPECT_TRUE(shows("##play"));
      EXPECT_TRUE(shows("< Back"));
      platform_.quit_requested = true;
    }
  };
  EXPECT_EQ(run(), 2);
  ASSERT_GE(views.size(), 5u);
  EXPECT_EQ(views[0], kViewLobby);
  EXPECT_EQ(views[3], kViewNetplay);  // frame 4, after the lobby was left in frame 3
  EXPECT_FALSE(model_.lobby_mods_open);
  EXPECT_FALSE(model_.lobby_list_requested);
}

// Opened from a running game, Play resumes in the same frame with no launch announced; with the save
// import question open, Play does nothing.
TEST_F(WindowRunTest, PlayInGameResumesAtOnceAndWaitsForTheSaveQuestion) {
  verified_game();
  model_.mod_provider = nullptr;
  model_.save_import_confirm_open = true;
  bool clicked_blocked = false, clicked = false, launching = false;
  int after_blocked = 0;
  each_frame = [&](int frame) {
    if (shows("Launching...")) launching = true;
    if (frame < 2) return;
    if (!clicked_blocked) {
      clicked_blocked = click("##play");
    } else if (model_.save_import_confirm_open && ++after_blocked == 30) {
      EXPECT_EQ(model_.launch_state, kLaunchIdle);
      model_.save_import_confirm_open = false;
      model_.in_game = true;
    } else if (!model_.save_import_confirm_open && !clicked) {
      clicked = click("##play");
    }
  };
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(launching);
}

}  // namespace

namespace {

// The mods page's key capture takes the next key before the page sees it; Escape ends the capture.
TEST_F(WindowRunTest, TheModKeyCaptureTakesTheNextKeyAndEscapeEndsIt) {
  std::string result;
  bool armed = false, released = false, typed = false, escaped = false;
  bool enter_held_after = true;
  int waited = 0, since_release = 0;
  each_frame = [&](int frame) {
    // Enter goes down before the capture starts, as the key that armed it, and comes up during it: the
    // page sees the release, so Enter does not stay held there.
    if (frame == 2) {
      tool("xdotool windowfocus --sync " + std::to_string(x11()) + " keydown Return");
      return;
    }
    if (!armed) {
      if (!ImGui::IsKeyDown(ImGuiKey_Enter) && ++waited < 600) return;
      s_mod_binding_capture = {};
      s_mod_binding_capture.active = 1;
      tool("xdotool keyup --window " + std::to_string(x11()) + " Return");
      armed = true;
      return;
    }
    if (!released) {
      if (++since_release < 10) return;
      enter_held_after = ImGui::IsKeyDown(ImGuiKey_Enter);
      EXPECT_EQ(s_mod_binding_capture.result[0], '\0') << "a release stores nothing";
      released = true;
      key("a");
      typed = true;
      return;
    }
    if (typed && !escaped && s_mod_binding_capture.result[0] != '\0') {
      result = s_mod_binding_capture.result;
      EXPECT_EQ(s_mod_binding_capture.active, 1u);  // the mods page ends it, not the window
      key("Escape");
      escaped = true;
      return;
    }
    if ((escaped && s_mod_binding_capture.active == 0) || ++waited > 600) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(), 2);
  EXPECT_FALSE(enter_held_after);
  EXPECT_EQ(result, "key:4");
  EXPECT_EQ(s_mod_binding_capture.active, 0u);
  EXPECT_EQ(s_mod_binding_capture.result[0], '\0');
}

// A Wii key capture on a real window: a key stores its scancode in the host's arrays, Backspace unbinds,
// and Escape ends the capture, stores nothing and never reaches the page; the releases do reach it, so
// no key stays held there.
TEST_F(WindowRunTest, AWiiKeyCaptureStoresTheScancodeAndEscapeReachesNoPage) {
  s32* row = model_.settings.binding_key[0];
  row[3] = 7;
  int step = 0, waited = 0;
  bool page_saw_escape = false, key_held_after = false;
  each_frame = [&](int frame) {
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) page_saw_escape = true;
    if (frame < 2) return;
    switch (step) {
      case 0:
        launcher_model_begin_capture(&model_, 3);
        key("q");
        step = 1;
        return;
      case 1:
        if (model_.capturing) break;
        EXPECT_EQ(row[3], SDL_SCANCODE_Q);
        launcher_model_begin_capture(&model_, 3);
        key("BackSpace");
        step = 2;
        return;
      case 2:
        if (model_.capturing) break;
        EXPECT_EQ(row[3], 0);
        row[3] = SDL_SCANCODE_Q;
        s_automap_i = 4;
        s_automap_player = 0;
        launcher_model_begin_capture(&model_, 3);
        key("Escape");
        step = 3;
        return;
      case 3:
        if (model_.capturing) break;
        EXPECT_EQ(row[3], SDL_SCANCODE_Q) << "Escape stores nothing";
        EXPECT_EQ(s_automap_i, -1) << "Escape also ends the page's Auto Map walk";
        EXPECT_EQ(s_automap_player, -1);
        step = 4;
        waited = 0;
        return;
      case 4:
        // A few frames for the releases to arrive.
        if (++waited < 10) return;
        key_held_after =
            ImGui::IsKeyDown(ImGuiKey_Q) || ImGui::IsKeyDown(ImGuiKey_Escape) || ImGui::IsKeyDown(ImGuiKey_Backspace);
        platform_.quit_requested = true;
        return;
      default: return;
    }
    if (++waited > 600) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(step, 4);
  EXPECT_FALSE(page_saw_escape);
  EXPECT_FALSE(key_held_after);
}

// The Wii controller page as a person uses it: "Configure" on the dashboard opens it, a click on a
// binding listens for a key, the key is stored, Backspace unbinds, Escape leaves the binding and the
// page alone, and "Auto Map All" walks the 15 rows in order.
TEST_F(WindowRunTest, TheWiiControllerPageBindsKeysByClicksAndAutoMap) {
  s32* keys = model_.settings.binding_key[0];
  model_.settings.controller_source[0] = kSourceKeyboard;
  model_.settings.keyboard_mouse = 0;  // keys only: the mouse buttons are not offered
  model_.cap_gyro = false;             // as the Wii host: no motion card above the grid
  auto binding = [&](int row) -> const sablon::testing::ScreenItem* {
    const std::string tail = "##bind" + std::to_string(row) + "_0";
    for (const auto& item : items_.items())
      if (item.label.size() >= tail.size() &&
          item.label.compare(item.label.size() - tail.size(), tail.size(), tail) == 0)
        return &item;
    return nullptr;
  };
  auto click_item = [&](const sablon::testing::ScreenItem* item) {
    tool("xdotool mousemove --window " + std::to_string(x11()) + " " +
         std::to_string(static_cast<int>(item->centre_x())) + " " + std::to_string(static_cast<int>(item->centre_y())) +
         " click 1");
  };
  const std::string letters = "abcdefghijklmno";
  bool page_saw_escape = false;
  int auto_row = 0, wait = 0;
  std::vector<std::function<bool()>> steps = {
      [&] { return click("Configure"); },
      [&] { return model_.view == kViewController && binding(8) != nullptr; },
      [&] {
        click_item(binding(8));
        return true;
      },
      [&] { return shows("[ press a key... ]") && model_.capturing; },
      [&] {
        key("q");
        return true;
      },
      [&] { return !model_.capturing && binding(8) != nullptr && binding(8)->shown() == "Q"; },
      [&] {
        EXPECT_EQ(keys[8], SDL_SCANCODE_Q);
        click_item(binding(8));
        return true;
      },
      [&] { return model_.capturing; },
      [&] {
        key("BackSpace");
        return true;
      },
      [&] { return !model_.capturing; },
      [&] {
        EXPECT_EQ(keys[8], 0) << "Backspace unbinds";
        keys[8] = SDL_SCANCODE_Q;
        click_item(binding(8));
        return true;
      },
      [&] { return model_.capturing; },
      [&] {
        page_saw_escape = false;
        key("Escape");
        return true;
      },
      [&] { return !model_.capturing && ++wait > 5; },
      [&] {
        EXPECT_EQ(keys[8], SDL_SCANCODE_Q) << "Escape stores nothing";
        EXPECT_EQ(model_.view, kViewController) << "Escape reached no page";
        EXPECT_FALSE(page_saw_escape);
        return click("Auto Map All");
      },
      [&] {
        // One key per row, each once the walk armed that row.
        if (!model_.capturing) return s_automap_i < 0 && auto_row == 15;
        if (model_.capture_index != auto_row) return false;
        key(std::string(1, letters[static_cast<std::size_t>(auto_row)]).c_str());
        ++auto_row;
        return false;
      },
      [&] {
        for (int row = 0; row < 15; ++row) EXPECT_EQ(keys[row], SDL_SCANCODE_A + row) << "row " << row;
        return click("Auto Map All");
      },
      [&] { return model_.capturing && model_.capture_index == 0; },
      [&] {
        key("Escape");
        return true;
      },
      [&] { return !model_.capturing && ++wait > 12; },
      [&] {
        EXPECT_EQ(s_automap_i, -1) << "Escape ends the walk";
        EXPECT_FALSE(model_.capturing) << "and the walk armed no further row";
        EXPECT_EQ(keys[0], SDL_SCANCODE_A);
        return true;
      },
  };
  std::size_t step = 0;
  int waited = 0;
  each_frame = [&](int frame) {
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) page_saw_escape = true;
    if (frame < 2 || step >= steps.size()) {
      if (step >= steps.size()) platform_.quit_requested = true;
      return;
    }
    const std::size_t before = step;
    if (steps[step]()) {
      ++step;
      wait = 0;
    }
    if (step == before && ++waited > 1200) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(2400), 2);
  EXPECT_EQ(step, steps.size()) << "stopped at step " << step;
}

// Two identical virtual pads on the Wii: the source combo lists them as "Pad (1)" and "Pad (2)"; with the
// second chosen there, a pad capture ignores the first, stores the second's button, and takes a stick
// at 20000 but not at 19999; unplugging it shows "disconnected" on the player's panel.
TEST_F(WindowRunTest, AWiiPadCaptureListensToTheChosenPadOnly) {
  sablon::testing::VirtualGamepads pads;
  const SDL_JoystickID first = pads.attach("Pad");
  const SDL_JoystickID second = pads.attach("Pad");
  s32* row = model_.settings.binding_pad[0];
  row[2] = row[3] = 0;
  SDL_Joystick* one = nullptr;
  SDL_Joystick* two = nullptr;
  int step = 0, waited = 0, idle = 0;
  each_frame = [&](int frame) {
    if (frame < 2) return;
    auto settle = [&] { return ++idle >= 4; };  // frames for the virtual pads' events to arrive
    switch (step) {
      case 0: {
        const int player = 0;
        const sablon::testing::ScreenItem* sources = combo("##src", &player);
        // A few frames for the dashboard's layout to settle under the pointer.
        if (g_pad_count < 2 || sources == nullptr || ++idle < 8) break;
        tool("xdotool mousemove --window " + std::to_string(x11()) + " " +
             std::to_string(static_cast<int>(sources->centre_x())) + " " +
             std::to_string(static_cast<int>(sources->centre_y())) + " click 1");
        step = 10;
        return;
      }
      case 10:
        if (!shows("Pad (1)") || !shows("Pad (2)")) break;
        click("Pad (2)");
        idle = 0;
        step = 11;
        return;
      case 11: {
        if (model_.gamepad_instance[0] != static_cast<s32>(second)) break;
        one = SDL_GetJoystickFromID(first);
        two = SDL_GetJoystickFromID(second);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        step = 1;
        return;
      }
      case 1:
        EXPECT_EQ(selected_capture_pad_instance(&model_), static_cast<s32>(second) + 1);
        launcher_model_begin_pad_capture(&model_, 2);
        SDL_SetJoystickVirtualButton(one, SDL_GAMEPAD_BUTTON_SOUTH, true);
        idle = 0;
        step = 2;
        return;
      case 2:
        if (!settle()) return;
        EXPECT_TRUE(model_.capturing) << "the first pad is not the player's";
        EXPECT_EQ(row[2], 0);
        SDL_SetJoystickVirtualButton(one, SDL_GAMEPAD_BUTTON_SOUTH, false);
        SDL_SetJoystickVirtualButton(two, SDL_GAMEPAD_BUTTON_EAST, true);
        step = 3;
        return;
      case 3:
        if (model_.capturing) break;
        EXPECT_EQ(row[2], SDL_GAMEPAD_BUTTON_EAST + 1);
        SDL_SetJoystickVirtualButton(two, SDL_GAMEPAD_BUTTON_EAST, false);
        launcher_model_begin_pad_capture(&model_, 3);
        SDL_SetJoystickVirtualAxis(two, SDL_GAMEPAD_AXIS_LEFTY, 19999);
        idle = 0;
        step = 4;
        return;
      case 4:
        if (!settle()) return;
        EXPECT_TRUE(model_.capturing) << "19999 is below the threshold";
        EXPECT_EQ(row[3], 0);
        SDL_SetJoystickVirtualAxis(two, SDL_GAMEPAD_AXIS_LEFTY, 20000);
        step = 5;
        return;
      case 5:
        if (model_.capturing) break;
        EXPECT_EQ(row[3], 100 + 2 * SDL_GAMEPAD_AXIS_LEFTY + 1);
        SDL_SetJoystickVirtualAxis(two, SDL_GAMEPAD_AXIS_LEFTY, 0);
        items_.record_text();
        idle = 0;
        step = 6;
        return;
      case 6:
        // The player's panel reads the pad's state; unplugging it turns it to "disconnected".
        if (!settle() || !items_.shows_text("connected")) break;
        EXPECT_FALSE(items_.shows_text("disconnected"));
        pads.detach(second);
        step = 7;
        return;
      case 7:
        if (!items_.shows_text("disconnected")) break;
        EXPECT_EQ(model_.gamepad_instance[0], 0);
        step = 8;
        platform_.quit_requested = true;
        return;
      default: return;
    }
    if (++waited > 600) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(step, 8);
}

struct Rgb {
  u8 r, g, b;
};

// What the window shows is the launcher's page over its backdrop, with or without the assets: the
// capture of a drawn frame is neither blank nor a single colour.
TEST_F(WindowRunTest, TheDrawnPageReachesTheScreen) {
  std::vector<Rgb> pixels;
  unsigned width = 0;
  each_frame = [&](int frame) {
    if (frame == 4) {
      const auto capture =
          sablon::testing::capture_window<Rgb>(platform_.window, "/tmp/window-run-capture-" + std::to_string(getpid()));
      pixels = capture.pixels;
      width = capture.width;
      platform_.quit_requested = true;
    }
  };
  EXPECT_EQ(run(), 2);
  ASSERT_EQ(width, 960u);
  ASSERT_FALSE(pixels.empty());
  const Rgb first = pixels.front();
  const auto differs = std::count_if(pixels.begin(), pixels.end(),
                                     [&](const Rgb& p) { return p.r != first.r || p.g != first.g || p.b != first.b; });
  EXPECT_GT(differs, static_cast<long>(pixels.size() / 100));
  std::filesystem::remove("/tmp/window-run-capture-" + std::to_string(getpid()));
}

}  // namespace

namespace {

// A native save request runs the host's preview on the save job's thread, with the job's view over the
// page, and its failure text lands in the save status; a host without the callbacks cannot start one.
TEST_F(WindowRunTest, SaveRequestsRunOnTheSaveJobAndReportTheirEnd) {
  model_.save_import = &host_->save_import;
  host_->answer("save_import.preview", 0);
  host_->answer_text("save_import.last_error", "not a save of this game");
  std::snprintf(model_.save_import_path, sizeof model_.save_import_path, "%s", "/saves/data.bin");
  model_.save_import_index = 1;
  // The frame hook is not called while the save job's view is shown: each frame here is one with the
  // page, before the job started or after it ended.
  bool requested = false;
  each_frame = [&](int frame) {
    if (frame == 2) {
      model_.save_import_request = 1;
      requested = true;
    } else if (requested && host_->count("save_import.preview") == 1) {
      EXPECT_EQ(model_.save_import_request, 0);
      EXPECT_FALSE(s_save_import->active);
      platform_.quit_requested = true;
    }
  };
  EXPECT_EQ(run(), 2);
  const auto calls = host_->calls("save_import.preview");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"ptr", "1", "/saves/data.bin"}));
  EXPECT_STREQ(model_.save_import_status, "not a save of this game");

  TrelkLauncherCSaveImportCallbacks without_import = host_->save_import;
  without_import.import = nullptr;
  model_.save_import = &without_import;
  model_.exit_request = kExitNone;
  each_frame = [&](int frame) {
    if (frame == 2) model_.save_import_request = 2;
    if (frame == 4) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(model_.save_import_request, 0);
  EXPECT_STREQ(model_.save_import_status, "The save operation could not start.");
  EXPECT_EQ(host_->count("save_import.import"), 0u);
}

// Closed while the model's worker is busy, the window stays until the work ends and then quits; closed
// when opened from a running game, it commits the mods and resumes the game.
TEST_F(WindowRunTest, ClosingWaitsForTheModelsWorkAndResumesARunningGame) {
  int frames_after_close = 0;
  bool closed = false;
  each_frame = [&](int frame) {
    if (frame == 2) model_.job_busy = true;
    if (frame >= 3 && !platform_.quit_requested && frame % 20 == 3) close_window();
    if (platform_.quit_requested) closed = true;
    if (closed && ++frames_after_close == 10) model_.job_busy = false;
    if (frame > 600) model_.job_busy = false;
  };
  const int code = run();
  EXPECT_TRUE(closed);
  EXPECT_GE(frames_after_close, 10);  // the window stayed while the model worked
  EXPECT_TRUE(code == 0 || code == 2) << code;

  model_.exit_request = kExitNone;
  model_.in_game = true;
  TrelkLauncherCModProvider provider = host_->mods;
  model_.mod_provider = &provider;
  host_->answer("mods.commit", 1);
  host_->clear_calls();
  each_frame = [&](int frame) {
    if (frame >= 2 && frame % 20 == 2) close_window();
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(host_->count("mods.commit"), 1u);
}

}  // namespace

namespace {

// A 4 x 4 uncompressed TGA, top row first: the top-left pixel, one close to it (within 24 in each
// channel) and one far from it; every other pixel is the far colour.
void write_tga(const std::filesystem::path& path, int depth) {
  std::ofstream out(path, std::ios::binary);
  const unsigned char header[18] = {0,   0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, static_cast<unsigned char>(depth),
                                    0x20};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (int i = 0; i < 16; ++i) {
    unsigned char bgr[4] = {0, 0, 200, 255};            // far: red
    if (i == 0) bgr[0] = 30, bgr[1] = 20, bgr[2] = 10;  // corner
    if (i == 5) bgr[0] = 50, bgr[1] = 40, bgr[2] = 30;  // near: within 24 of the corner
    out.write(reinterpret_cast<const char*>(bgr), depth / 8);
  }
}

// A pad picture without its own alpha (a 24-bit TGA) loses the background around the pad: pixels near
// the top-left colour become transparent. A 32-bit TGA keeps its own alpha.
TEST_F(WindowRunTest, PadPicturesWithoutAlphaAreColourKeyed) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "window-run-pad-art";
  std::filesystem::create_directories(folder / "assets" / "img");
  write_tga(folder / "assets" / "img" / "pad24.tga", 24);
  write_tga(folder / "assets" / "img" / "pad32.tga", 32);
  LauncherSystemProfile profile = *model_.system_profile;
  model_.system_profile = &profile;
  launcher_backend_set_assets_directory(sablon::platform::path_to_utf8(folder).c_str());
  for (const auto& [name, keyed] : {std::pair{"pad24.tga", true}, std::pair{"pad32.tga", false}}) {
    SCOPED_TRACE(name);
    profile.pad_image = name;
    std::vector<unsigned char> rgba;
    each_frame = [&](int) {
      if (g_pad.id == 0 || !rgba.empty()) return;
      rgba.resize(4 * 4 * 4);
      glBindTexture(GL_TEXTURE_2D, g_pad.id);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      platform_.quit_requested = true;
    };
    model_.exit_request = kExitNone;
    sablon::testing::set_environment("ZAV_SMOKE_FRAMES", "5");
    EXPECT_EQ(run(), 2);
    sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
    ASSERT_EQ(rgba.size(), 64u) << "no pad texture";
    EXPECT_EQ(rgba[0 * 4 + 3], keyed ? 0 : 255);  // the corner
    EXPECT_EQ(rgba[5 * 4 + 3], keyed ? 0 : 255);  // near the corner's colour
    EXPECT_EQ(rgba[10 * 4 + 3], 255);             // the pad
    EXPECT_EQ(rgba[10 * 4 + 0], 200);
  }
  launcher_backend_set_assets_directory(nullptr);
  std::filesystem::remove_all(folder);
}

// The launcher's own pictures, drawn by the build's script and placed beside the program, found there
// without an assets folder as a user's run finds them: every shared texture of a console with pak ports
// loads, the 24-bit controller picture loses its flat background and keeps its body, and the others carry
// their own alpha.
TEST_F(WindowRunTest, TheBuildsPicturesAllLoadAndThePadLosesItsBackground) {
  launcher_backend_set_assets_directory(nullptr);
  model_.pak_port_count = 1;
  ASSERT_GT(launcher_model_pak_ports(&model_), 0) << "the test host offers no pak port";
  std::vector<LauncherTexture> seen;
  std::vector<unsigned char> pad;
  sablon::testing::WindowCapture<Rgb> shot;
  const std::string raw = "/tmp/window-run-pictures-" + std::to_string(getpid());
  each_frame = [&](int frame) {
    if (seen.empty()) {
      seen = {g_boxart, g_pad, g_brand, g_memcard, g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none};
      seen.insert(seen.end(), std::begin(g_cart), std::end(g_cart));
      if (g_pad.id != 0) {
        pad.resize(static_cast<std::size_t>(g_pad.width) * g_pad.height * 4);
        glBindTexture(GL_TEXTURE_2D, g_pad.id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pad.data());
      }
    }
    if (frame == 4) {
      shot = sablon::testing::capture_window<Rgb>(platform_.window, raw);
      platform_.quit_requested = true;
    }
  };
  sablon::testing::set_environment("ZAV_SMOKE_FRAMES", "20");
  EXPECT_EQ(run(), 2);
  sablon::testing::unset_environment("ZAV_SMOKE_FRAMES");
  launcher_backend_set_assets_directory(nullptr);
  std::filesystem::remove(raw);
  ASSERT_EQ(seen.size(), 13u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NE(seen[i].id, 0u) << "texture " << i;
    EXPECT_GT(seen[i].width, 0) << "texture " << i;
  }
  ASSERT_FALSE(pad.empty());
  const auto alpha = [&](int x, int y) { return pad[(static_cast<std::size_t>(y) * g_pad.width + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0) << "the background is keyed out";
  EXPECT_EQ(alpha(g_pad.width / 2, g_pad.height / 2), 255) << "the body stays";
  // On screen: the mark's blue ring beside the title, and the controller's light body on the page.
  const auto count = [&](Rgb colour, int x0, int y0, int x1, int y1) {
    long n = 0;
    for (int y = y0; y < y1 && y < static_cast<int>(shot.height); ++y)
      for (int x = x0; x < x1 && x < static_cast<int>(shot.width); ++x) {
        const Rgb& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + x];
        if (std::abs(p.r - colour.r) <= 12 && std::abs(p.g - colour.g) <= 12 && std::abs(p.b - colour.b) <= 12) ++n;
      }
    return n;
  };
  ASSERT_GT(shot.width, 0u);
  EXPECT_GT(count(Rgb{120, 170, 255}, 0, 0, 80, 80), 40) << "the mark beside the title";
  EXPECT_GT(count(Rgb{206, 210, 218}, 0, 80, static_cast<int>(shot.width), static_cast<int>(shot.height)), 1000)
      << "the controller picture";
}

}  // namespace

namespace {

// Pixels of `colour` (within a small tolerance) in the band up to 5 pixels around an item, outside it:
// where a focus ring is drawn.
long ring_pixels(const sablon::testing::WindowCapture<Rgb>& capture, const sablon::testing::ScreenItem& item,
                 const ZavColor& colour) {
  const auto close_to = [](u8 v, float c) { return std::abs(static_cast<int>(v) - static_cast<int>(c * 255)) <= 40; };
  long count = 0;
  for (int y = static_cast<int>(item.y0) - 5; y <= static_cast<int>(item.y1) + 5; ++y) {
    for (int x = static_cast<int>(item.x0) - 5; x <= static_cast<int>(item.x1) + 5; ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(capture.width) || y >= static_cast<int>(capture.height)) continue;
      if (x >= item.x0 && x < item.x1 && y >= item.y0 && y < item.y1) continue;
      const Rgb& p = capture.pixels[static_cast<std::size_t>(y) * capture.width + static_cast<std::size_t>(x)];
      if (close_to(p.r, colour.r) && close_to(p.g, colour.g) && close_to(p.b, colour.b)) ++count;
    }
  }
  return count;
}

// One virtual gamepad and nothing else: its first press switches on Dear ImGui's gamepad navigation, the
// d-pad walks the page (into a panel with A, out of it with B), A presses, and Start brings the focus to
// Play. Every page button of the dashboard header and a binding capture are reached and pressed that way, the
// capture takes the pad's next button, and the focus ring shows on the item that has the focus.
TEST_F(WindowRunTest, OneGamepadReachesEveryPageAPadCaptureAndPlay) {
  sablon::testing::VirtualGamepads pads;
  const SDL_JoystickID pad = pads.attach("Navigation pad");
  verified_game();
  committing_provider();
  model_.credits_text = "Made by us.";
  model_.host_shortcuts_global = true;
  theme_.focus_ring = ZavColor{1.0f, 0.85f, 0.1f, 1};  // a colour nothing else on the page uses
  const std::string shot = "/tmp/window-run-pad-" + std::to_string(getpid());

  SDL_Joystick* joystick = nullptr;
  // A tap: the button is held for two frames, then released for two, so that SDL reports both edges.
  int tap_button = -1, tap_frame = 0;
  auto tapping = [&] {
    if (tap_button < 0) return false;
    ++tap_frame;
    if (tap_frame == 2) SDL_SetJoystickVirtualButton(joystick, tap_button, false);
    if (tap_frame < 4) return true;
    tap_button = -1;
    return false;
  };
  auto tap = [&](SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(joystick, button, true);
    tap_button = button;
    tap_frame = 0;
  };
  int taps = 0, lost = 0;
  // One step towards the item: true once the navigation focus is on it.
  auto reach = [&](const sablon::testing::ScreenItem* target) {
    if (target == nullptr) return false;
    ImGuiContext& g = *GImGui;
    if (g.NavId == target->id && g.NavId != 0) return true;
    ++taps;
    const sablon::testing::ScreenItem* at = nullptr;
    for (const auto& item : items_.items())
      if (item.id == g.NavId) at = &item;
    const float tx = target->centre_x(), ty = target->centre_y();
    if (at == nullptr) {
      // Nothing has the focus yet, or the item that had it went with its page: the d-pad is tried in
      // turn until the ring lands on something.
      static constexpr SDL_GamepadButton kAround[4] = {SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_UP,
                                                       SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
      tap(kAround[lost++ % 4]);
      return false;
    }
    for (ImGuiWindow* w : g.Windows) {
      if (w->ChildId == g.NavId && w->Rect().Contains(ImVec2(tx, ty))) {
        tap(SDL_GAMEPAD_BUTTON_SOUTH);  // into the panel that holds it
        return false;
      }
    }
    // The header and footer are regions that share the page's focus, which the d-pad leaves by itself; a
    // panel of its own is left with B (on the home page B brings the focus to the footer, outside every panel).
    const ImGuiWindow* panel = g.NavWindow != nullptr ? g.NavWindow->RootWindowForNav : nullptr;
    if (panel != nullptr && (panel->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
        !panel->Rect().Contains(ImVec2(tx, ty))) {
      tap(SDL_GAMEPAD_BUTTON_EAST);  // out of this panel
      return false;
    }
    const bool same_row = target->y0 < at->y1 && at->y0 < target->y1;
    if (same_row)
      tap(tx < at->centre_x() ? SDL_GAMEPAD_BUTTON_DPAD_LEFT : SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    else
      tap(ty < at->centre_y() ? SDL_GAMEPAD_BUTTON_DPAD_UP : SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    return false;
  };
  auto binding = [&]() -> const sablon::testing::ScreenItem* {
    for (const auto& item : items_.items())
      if (item.label.ends_with("##bind2_0")) return &item;
    return nullptr;
  };
  long play_ring_default = -1, play_ring_left = -1, settings_ring = -1;
  int settle = 0;
  auto settled = [&] { return ++settle > 3; };
  auto settle_then_tap = [&](SDL_GamepadButton button) -> std::function<bool()> {
    return [&, button] {
      if (!settled()) return false;
      tap(button);
      return true;
    };
  };
  auto press_page = [&](const char* button, int view) -> std::function<bool()> {
    return [&, button, view] {
      if (model_.view == view) return true;
      if (reach(items_.find(button))) tap(SDL_GAMEPAD_BUTTON_SOUTH);
      return false;
    };
  };
  std::vector<std::function<bool()>> steps = {
      // The pad is listed and the player's; the page has not been shown any input yet.
      [&] {
        const LauncherInputDevice* chosen = nullptr;
        for (int i = 0; i < g_pad_count; ++i)
          if (g_pads[i].instance_id == pad) chosen = &g_pads[i];
        if (chosen == nullptr || (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) == 0) return false;
        launcher_model_set_physical_source(&model_, 0, chosen);
        joystick = SDL_GetJoystickFromID(pad);
        EXPECT_NE(joystick, nullptr);
        EXPECT_FALSE(s_pad_nav_armed);
        EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0);
        return joystick != nullptr;
      },
      // Play holds the default focus, and its ring shows there before any input.
      [&] {
        const auto* play = items_.find("##play");
        if (!settled() || play == nullptr) return false;
        EXPECT_EQ(GImGui->NavId, play->id);
        play_ring_default =
            ring_pixels(sablon::testing::capture_window<Rgb>(platform_.window, shot), *play, theme_.focus_ring);
        return true;
      },
      // The first press arms the navigation; the focus moves to Settings, and the ring with it.
      [&] {
        const auto* settings = items_.find("Settings");
        if (!reach(settings)) return false;
        EXPECT_TRUE(s_pad_nav_armed);
        EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0);
        settle = 0;
        return true;
      },
      [&] {
        if (!settled()) return false;
        const auto capture = sablon::testing::capture_window<Rgb>(platform_.window, shot);
        settings_ring = ring_pixels(capture, *items_.find("Settings"), theme_.focus_ring);
        play_ring_left = ring_pixels(capture, *items_.find("##play"), theme_.focus_ring);
        return true;
      },
      press_page("Settings", kViewSettings),
      press_page("< Back", kViewDashboard),
      press_page("Mods", kViewMods),
      press_page("< Back", kViewDashboard),
      press_page("Custom Content", kViewCustomContent),
      press_page("< Back", kViewDashboard),
      press_page("Assist Tools", kViewAssistTools),
      press_page("< Back", kViewDashboard),
      press_page("Credits", kViewCredits),
      press_page("< Back", kViewDashboard),
      press_page("Configure", kViewController),
      // A binding of the pad's grid, pressed with A, listens to the pad and takes its next button.
      [&] {
        if (model_.capturing) return true;
        if (reach(binding())) tap(SDL_GAMEPAD_BUTTON_SOUTH);
        return false;
      },
      [&] {
        EXPECT_TRUE(model_.capture_from_pad);
        EXPECT_EQ(model_.capture_index, 2);
        EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0) << "no navigation while listening";
        settle = 0;
        return true;
      },
      settle_then_tap(SDL_GAMEPAD_BUTTON_WEST),
      [&] {
        if (model_.capturing) return false;
        EXPECT_EQ(model_.settings.binding_pad[0][2], SDL_GAMEPAD_BUTTON_WEST + 1);
        settle = 0;
        return true;
      },
      // Start brings the focus to Play from the controller page, and A launches.
      settle_then_tap(SDL_GAMEPAD_BUTTON_START),
      [&] {
        const auto* play = items_.find("##play");
        if (play == nullptr || GImGui->NavId != play->id) return false;
        tap(SDL_GAMEPAD_BUTTON_SOUTH);
        return true;
      },
  };
  std::size_t step = 0;
  each_frame = [&](int frame) {
    if (frame < 2 || tapping()) return;
    if (step < steps.size() && steps[step]()) ++step;
    if (taps > 400) platform_.quit_requested = true;
  };
  EXPECT_EQ(run(2400), 1) << "stopped at step " << step;
  EXPECT_EQ(step, steps.size()) << "stopped at step " << step << " after " << taps << " taps";
  EXPECT_EQ(host_->count("mods.commit"), 1u);
  EXPECT_GT(play_ring_default, 40) << "the ring round Play";
  EXPECT_GT(settings_ring, 40) << "the navigation cursor round Settings";
  EXPECT_EQ(play_ring_left, 0) << "the ring left Play with the focus";
  std::filesystem::remove(shot);
}

}  // namespace

namespace {

// The child window a registry panel draws itself in, by the panel's id.
const char* panel_window(std::string_view id) {
  static const std::pair<std::string_view, const char*> kWindows[] = {
      {"video", "disp"},
      {"audio", "audio"},
      {"input", "input"},
      {"system", "system"},
      {"solar", "solar"},
      {"hotkeys", "hotkeys"},
      {"controller_config", "cfg_src"},
  };
  for (const auto& [panel, window] : kWindows)
    if (panel == id) return window;
  return nullptr;
}

bool listed(const char* const* list, std::string_view id) {
  for (; list != nullptr && *list != nullptr; ++list)
    if (id == *list) return true;
  return false;
}

// The panels of the Settings or the controller configuration page in the frame just drawn: each registry
// panel of the page's family that the console's profile lists is drawn exactly when `available` says the
// host offers it (the PlayStation's Settings page draws tabs of its own instead of panels).
void expect_listed_panels(const ItemRegistry& items, const LauncherModel& m, int view,
                          const std::function<bool(const LauncherPanel&)>& available) {
  const LauncherSystemProfile* profile = m.system_profile;
  ASSERT_NE(profile, nullptr);
  const bool settings = view == kViewSettings;
  const bool tabs = settings && std::string_view(profile->console_id) == "psx";
  for (const LauncherPanel* panel = launcher_panels_all(); panel->id != nullptr; ++panel) {
    if (panel->group != (settings ? 1 : 2)) continue;
    const bool expected =
        !tabs && listed(settings ? profile->settings_panels : profile->config_panels, panel->id) && available(*panel);
    const auto* window = items.child_window(panel_window(panel->id));
    EXPECT_EQ(window != nullptr, expected) << panel->id << " on view " << view;
    if (window == nullptr) continue;
    EXPECT_GT(window->x1 - window->x0, 100) << panel->id;
    EXPECT_GT(window->y1 - window->y0, 20) << panel->id;
  }
  if (tabs) {
    for (const char* tab : {"General", "Display", "Hotkeys"}) EXPECT_TRUE(items.shows_text(tab)) << tab;
  }
  if (!settings) {
    EXPECT_TRUE(listed(profile->config_panels, "controller_config"));
  }
}

// Each console's Settings and controller configuration pages as the window run draws them, read from the
// item registry: every panel its profile lists for the page is drawn when the host offers it and only
// then, those of the Settings page's second column stacked under the audio panel in the profile's order.
// Each console runs twice, once with the host offering the optional panels' services (a system media
// key, the solar sensor, the virtual stylus) and once without.
TEST_F(WindowRunTest, EveryConsolesSettingsAndConfigurationPagesDrawTheirListedPanels) {
  int consoles = 0;
  for (const auto& console : sablon::testing::launcher_consoles()) {
    for (const bool offered : {true, false}) {
      SCOPED_TRACE(std::string(console.id) + (offered ? ", services offered" : ", services withheld"));
      launcher_model_release(&model_);
      host_ = std::make_unique<LauncherTestHost>(console.id);
      model_ = LauncherModel{};
      launcher_model_init(&model_, &host_->settings, &host_->config, nullptr);
      launcher_theme_for_game(&theme_, console.id);
      model_.media_key_required = offered;
      model_.bios_applies = false;
      model_.cap_solar = offered;
      model_.cap_virtual_stylus = offered;
      model_.player_count = std::min(model_.player_count, 2);  // no multitap
      const LauncherSystemProfile* profile = model_.system_profile;
      ASSERT_NE(profile, nullptr);
      int pages = 0, on_page = 0;
      std::string layout;
      each_frame = [&](int frame) {
        if (frame == 1) {
          items_.record_text();
          model_.view = kViewSettings;
          return;
        }
        // A page is read once its windows have settled: a container that fits its content takes its
        // height from the frame before, so a new page takes a few frames to reach its layout.
        std::string now;
        for (const auto& item : items_.items())
          if (item.label.find('/') != std::string::npos)
            now += item.label + ' ' + std::to_string(item.x0) + ' ' + std::to_string(item.y0) + ' ' +
                   std::to_string(item.x1) + ' ' + std::to_string(item.y1) + '\n';
        const bool settled = ++on_page >= 3 && now == layout;
        layout = std::move(now);
        if (!settled) {
          if (on_page > 30) {
            ADD_FAILURE() << "view " << model_.view << " never settled";
            platform_.quit_requested = true;
          }
          return;
        }
        on_page = 0;
        // The optional panels are there exactly when the host offers their services.
        const auto offers = [&](const LauncherPanel& panel) { return offered || panel.available == nullptr; };
        expect_listed_panels(items_, model_, model_.view, offers);
        if (model_.view == kViewSettings) {
          // The second column: audio, then the listed panels of column 1 in the profile's order.
          const auto* audio = items_.child_window("audio");
          float below = audio != nullptr ? audio->y1 : 0;
          for (const char* const* id = profile->settings_panels; audio != nullptr && *id != nullptr; ++id) {
            const LauncherPanel* panel = launcher_panel_find(*id);
            if (panel == nullptr || panel->column != 1 || std::string_view(*id) == "audio") continue;
            const auto* window = items_.child_window(panel_window(*id));
            if (window == nullptr) continue;
            EXPECT_FLOAT_EQ(window->x0, audio->x0) << *id;
            EXPECT_GT(window->y0, below) << *id << " stands under the one before";
            below = window->y1;
          }
          ++pages;
          model_.view = kViewController;
          return;
        }
        EXPECT_EQ(model_.view, kViewController);
        ++pages;
        platform_.quit_requested = true;
      };
      EXPECT_EQ(run(80), 2);
      EXPECT_EQ(pages, 2);
    }
    ++consoles;
  }
  EXPECT_EQ(consoles, 22);
  EXPECT_EQ(imgui_errors_, 0);
}

// Every console's every page, at logical widths 819 and 820, on a plain display and on one of scale 2:
// no misuse that Dear ImGui reports (the fixture fails on it), the header's last button ends at the
// window's content edge, Credits on the dashboard and Back elsewhere, and the Settings and configuration
// pages draw the panels their profile lists and the host offers.
TEST_F(WindowRunTest, EveryConsoleShowsEveryPageAtBothWidthsAndAtScaleTwo) {
  struct Case {
    int width;
    int scale;
  };
  for (const Case c : {Case{819, 1}, Case{820, 1}, Case{819, 2}, Case{820, 2}}) {
    if (c.scale == 2)
      sablon::testing::set_environment("ZAV_FORCE_SCALE", "2");
    else
      sablon::testing::unset_environment("ZAV_FORCE_SCALE");
    SDL_SetWindowSize(platform_.window, c.width * c.scale, 600 * c.scale);
    SDL_SyncWindow(platform_.window);
    for (const auto& console : sablon::testing::launcher_consoles()) {
      SCOPED_TRACE(std::string(console.id) + " at " + std::to_string(c.width) + " scale " + std::to_string(c.scale));
      launcher_model_release(&model_);
      host_ = std::make_unique<LauncherTestHost>(console.id);
      model_ = LauncherModel{};
      launcher_model_init(&model_, &host_->settings, &host_->config, nullptr);
      launcher_theme_for_game(&theme_, console.id);
      model_.credits_text = "Made by us.";
      model_.host_shortcuts_global = true;
      int view = kViewDashboard, drawn = 0, checked = 0;
      each_frame = [&](int frame) {
        if (frame == 1) items_.record_text();
        if (++drawn < 2) return;  // each page is drawn once before it is read
        drawn = 0;
        EXPECT_EQ(platform_.logical_width, c.width);
        const float edge = static_cast<float>(c.width) - theme_.space_lg;
        if (model_.view == view && view != kViewLobby) {
          const auto* last = items_.find(view == kViewDashboard ? "Credits" : "< Back");
          if (last != nullptr) {
            EXPECT_FLOAT_EQ(last->x1, edge) << "view " << view;
            ++checked;
          } else {
            ADD_FAILURE() << "no header button on view " << view;
          }
        }
        if (model_.view == kViewSettings || model_.view == kViewController) {
          expect_listed_panels(items_, model_, model_.view,
                               [&](const LauncherPanel& panel) { return launcher_panel_available(&panel, &model_); });
        }
        if (++view > kViewLast) {
          platform_.quit_requested = true;
          return;
        }
        model_.view = view;
      };
      EXPECT_EQ(run(80), 2);
      EXPECT_EQ(checked, kViewLast);  // every page but the lobby's
    }
  }
  sablon::testing::unset_environment("ZAV_FORCE_SCALE");
  EXPECT_EQ(imgui_errors_, 0);
}

}  // namespace
