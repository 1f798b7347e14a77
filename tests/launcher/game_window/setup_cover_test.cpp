// The first-run setup and the cover download in a real window, posing as a console that builds its
// game from the user's discs: the steps clicked through with xdotool, the sidecars read back, and a
// fetched cover seen in the window's capture.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game_screen_fixture.hpp"
#include "launcher/net/cover_testing.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/draw/draw_common.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/platform.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/linux_tools.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Posing as "psx" unless another console that builds its game from discs is named.
class PsxScreens : public sablon::testing::GameScreenTest {
 protected:
  explicit PsxScreens(std::string_view console = "psx") : GameScreenTest(console, "psx-screens") {}
  void SetUp() override {
    GameScreenTest::SetUp();
    saved_cwd_ = fs::current_path();
    fs::current_path(folder_.path());
    settings_path_ = (folder_.path() / "config.ini").string();
    host_.config.settings_path = settings_path_.c_str();
    TrelkLauncherCDiscCheck check{};
    check.verdict = 1;
    check.header_ok = 1;
    check.tracks_ok = 1;
    std::snprintf(check.serial, sizeof check.serial, "SLUS-00001");
    host_.add_record("host.disc_verify", check);
    // A plain disc game of one image: no system media layout, no image sources, and no BIOS to choose.
    host_.config.media_label = nullptr;
    host_.config.rom_sources = nullptr;
    host_.config.bios_applies = 0;
    g_th = &theme_;
  }
  void TearDown() override {
    launcher_texture_free(&g_boxart);
    g_boxart = {};
    artwork_gallery_reset();
    g_th = nullptr;
    fs::current_path(saved_cwd_);
    GameScreenTest::TearDown();
  }
  // A single-disc game whose setup is open at its media step.
  void open_single_disc_setup() {
    host_.config.cap_setup = 1;
    host_.config.disc_set = nullptr;
    host_.config.disc_set_count = 0;
    touch(folder_.file("game.bin"));
    start();
    m_->setup_open = true;
    m_->setup_step = 1;
  }
  // Chooses `file` through the built-in browser that `button` opens, which the setup's window holds while
  // open; `left_out`, when given, is a file beside it that the browser must not offer.
  void choose_in_setup(const char* button, const std::string& file, const char* left_out = nullptr) {
    // The setup's window sizes itself to its contents over its first frames; clicks wait until it has.
    settle();
    click(button);
    ASSERT_TRUE(until([] { return g_picker.open; }));
    EXPECT_TRUE(g_picker.from_setup);
    settle();
    ASSERT_TRUE(shown(file + "##row")) << text_;
    if (left_out != nullptr) {
      EXPECT_EQ(window_.items().find(std::string(left_out) + "##row"), nullptr) << left_out;
    }
    click(file + "##row");
    click("Use selected file");
  }
  void page(LauncherModel* m) override {
    ImGui::BeginChild("dashboard", ImVec2(300, 0));
    panel_game_draw(m, &theme_);
    ImGui::EndChild();
  }

  std::string settings_path_;
  fs::path saved_cwd_;
};

TEST_F(PsxScreens, TheSetupLocatesTheOtherDiscsAndFinishesByItself) {
  host_.config.cap_setup = 1;
  host_.config.setup_always = 1;
  host_.config.setup_auto_continue = 1;
  // The discs lie in a folder of their own, where nothing looks for them until the user points there.
  fs::create_directories(folder_.path() / "discs");
  for (const char* name : {"game (Disc 1).cue", "game (Disc 2).cue", "game (Disc 3).cue"}) {
    touch(folder_.path() / "discs" / name);
  }
  start();
  LauncherModel* m = m_.get();
  m->setup_open = true;
  m->setup_step = 1;
  // With the host's preparation but no build tools step, the build only needs its discs confirmed.
  ASSERT_TRUE(reads("Confirm Disc")) << text_;
  EXPECT_TRUE(setup_shown_);
  EXPECT_TRUE(reads("0 of 3 located")) << text_;
  ASSERT_TRUE(shown("Find other discs"));
  EXPECT_FALSE(enabled("Find other discs"));
  // Held back, the button says why.
  settle();
  hover("Find other discs");
  EXPECT_TRUE(reads("Pick one disc first, then this looks for the rest.")) << text_;
  // The disc set's first slot through the built-in browser, which the setup's window holds while open.
  click("Browse");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_TRUE(g_picker.from_setup);
  // The setup's window widens to hold the browser and is centred again, so the row settles a few frames on.
  settle();
  click("[Folder] discs##row");
  ASSERT_TRUE(shown("game (Disc 1).cue##row")) << text_;
  click("game (Disc 1).cue##row");
  click("Use selected file");
  ASSERT_TRUE(reads("1 of 3 located"));
  ASSERT_TRUE(until([&] { return enabled("Find other discs"); }));
  click("Find other discs");
  // With every disc located the setup finishes on the next frame, without a button, and writes its sidecars.
  ASSERT_TRUE(until([&] { return !m->setup_open; })) << text_;
  EXPECT_TRUE(until([&] { return !setup_shown_; }));
  const std::string discs = read(folder_.path() / "disc.cfg");
  EXPECT_NE(discs.find("game (Disc 2).cue"), std::string::npos) << discs;
  EXPECT_NE(discs.find("game (Disc 3).cue"), std::string::npos) << discs;
}

TEST_F(PsxScreens, ASingleDiscShowsItsVerdictOnceChosen) {
  open_single_disc_setup();
  ASSERT_TRUE(reads("No disc selected")) << text_;
  EXPECT_EQ(text_.find("Disc Selection"), std::string::npos);
  choose_in_setup("Browse Disc##setup", "game.bin");
  ASSERT_TRUE(reads("Disc verified")) << text_;
  // The host's serial in the checklist, and still no selector for a single disc.
  EXPECT_TRUE(reads("SLUS-00001"));
  EXPECT_EQ(text_.find("Disc Selection"), std::string::npos);
  EXPECT_TRUE(reads("You picked a track image (.bin)."));
  // This build names no address for the dumping tool: its note ends at the name and its link is text.
  EXPECT_TRUE(reads("original disc with redumper. You cannot convert")) << text_;
  EXPECT_TRUE(reads("Open redumper"));
  EXPECT_EQ(window_.items().find("Open redumper"), nullptr);
}

// The setup's own browser by a pad alone: the d-pad from the File box up the list, and A on the disc's
// row takes the disc, as "Use selected file" would.
TEST_F(PsxScreens, APadTakesTheDiscFromTheListOfTheSetupsBrowser) {
  open_single_disc_setup();
  ASSERT_TRUE(reads("No disc selected")) << text_;
  settle();
  click("Browse Disc##setup");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_TRUE(g_picker.from_setup);
  settle();
  Pad pad(*this);
  ASSERT_TRUE(pad.ready());
  ASSERT_TRUE(navigate_to("game.bin##row", [&](bool) { pad.press(SDL_GAMEPAD_BUTTON_DPAD_UP); }));
  pad.press(SDL_GAMEPAD_BUTTON_SOUTH);
  ASSERT_TRUE(until([] { return !g_picker.open; })) << "A on the disc's row";
  EXPECT_TRUE(reads("Disc verified")) << text_;
}

// A link with an address is one the user can follow, and hovering it shows where it leads; without one it is
// its text alone.
class LinkScreen : public sablon::testing::GameScreenTest {
 protected:
  LinkScreen() : GameScreenTest("psx", "links") {}
  void page(LauncherModel*) override {
    launcher_game_draw::draw_text_link("Project page", "https://example.invalid/project");
    launcher_game_draw::draw_text_link("Plain name", "");
  }
};

TEST_F(LinkScreen, OnlyALinkWithAnAddressCanBeFollowed) {
  start();
  ASSERT_TRUE(reads("Plain name"));
  EXPECT_EQ(window_.items().find("Plain name"), nullptr);
  hover("Project page");
  EXPECT_TRUE(reads("https://example.invalid/project")) << text_;
}

// A console that needs a BIOS numbers it first in the setup, and the BIOS chosen there is the one checked.
TEST_F(PsxScreens, TheSetupChoosesTheBiosBeforeTheDisc) {
  host_.config.bios_applies = 1;
  touch(folder_.file("scph.bios"));
  open_single_disc_setup();
  ASSERT_TRUE(reads("1. PlayStation BIOS")) << text_;
  EXPECT_TRUE(reads("2. Disc image"));
  // Only BIOS images are offered.
  choose_in_setup("Browse BIOS##setup", "scph.bios", "game.bin");
  ASSERT_TRUE(until([&] { return std::string(m_->settings.bios_path) == folder_.file("scph.bios"); })) << text_;
  EXPECT_TRUE(until([&] { return !g_picker.open && reads("scph.bios"); }));
  // The host checks it through its hook.
  const auto checks = host_.calls("host.bios_hook");
  ASSERT_FALSE(checks.empty());
  EXPECT_NE(std::find(checks.back().args.begin(), checks.back().args.end(), folder_.file("scph.bios")),
            checks.back().args.end());
}

// With a build tools step the media step offers the host's preparation, held back until a disc is chosen;
// the chosen disc is what the host prepares, and its job covers the setup with the progress modal.
TEST_F(PsxScreens, TheGenerateStepPreparesTheChosenDisc) {
  host_.config.setup_toolchain_step = 1;
  host_.hold("host.disc_prepare_progress");
  host_.hold("host.disc_prepare");
  open_single_disc_setup();
  // The host's heading, note and caption for the step, numbered after the image.
  ASSERT_TRUE(reads("2. Game media")) << text_;
  EXPECT_TRUE(reads("Import note"));
  ASSERT_TRUE(shown("Import"));
  EXPECT_FALSE(enabled("Import"));
  choose_in_setup("Browse Disc##setup", "game.bin");
  ASSERT_TRUE(until([&] { return enabled("Import"); })) << text_;
  // With its disc chosen the setup still waits for the step to run.
  ASSERT_TRUE(shown("Continue to launcher"));
  EXPECT_FALSE(enabled("Continue to launcher"));
  click("Import");
  ASSERT_TRUE(until([&] { return progress_shown_ && !setup_shown_; })) << text_;
  host_.release("host.disc_prepare_progress");
  host_.release("host.disc_prepare");
  ASSERT_TRUE(until([&] { return !m_->job_busy; }));
  const auto jobs = host_.calls("host.disc_prepare_progress");
  const auto& job = jobs.empty() ? host_.calls("host.disc_prepare") : jobs;
  ASSERT_EQ(job.size(), 1u);
  EXPECT_EQ(job[0].args.at(0), folder_.file("game.bin"));
}

// A host whose generate step takes a disc file of its own and offers "Generate & rebuild": the button opens
// the step's picker at once, without a chosen image, and the disc picked there is what the host prepares.
struct GenerateCase {
  const char* console;
  const char* own_caption;  // without the offer
  const char* title;
  std::vector<std::string> filters;
  std::vector<const char*> offered, left_out;
};

class GenerateStep : public PsxScreens, public ::testing::WithParamInterface<GenerateCase> {
 protected:
  GenerateStep() : PsxScreens(GetParam().console) {}
};

TEST_P(GenerateStep, TheButtonOpensItsOwnPickerAndPreparesThePick) {
  const GenerateCase& c = GetParam();
  host_.config.setup_toolchain_step = 1;
  host_.config.media_import_button = nullptr;
  host_.config.prepare_picks_file = 1;
  host_.hold("host.disc_prepare_progress");
  // What the host's preparation makes of the disc, in a folder of its own.
  fs::create_directories(folder_.path() / "out");
  const fs::path prepared = folder_.path() / "out" / "prepared.cue";
  touch(prepared);
  host_.out_text("host.disc_prepare_progress", 0, prepared.string());
  host_.answer("host.disc_prepare_progress", 1);
  for (const char* name : c.offered) touch(folder_.file(name));
  for (const char* name : c.left_out) touch(folder_.file(name));
  // Without the offer the button keeps the family's own caption.
  host_.config.generate_offered = 0;
  open_single_disc_setup();
  ASSERT_TRUE(shown(c.own_caption)) << text_;
  host_.config.generate_offered = 1;
  open_single_disc_setup();
  LauncherModel* m = m_.get();
  const std::string caption = "Generate & rebuild\xE2\x80\xA6";
  ASSERT_TRUE(shown(caption)) << text_;
  EXPECT_EQ(window_.items().find(c.own_caption), nullptr);
  EXPECT_TRUE(enabled(caption));
  EXPECT_FALSE(m->rom_loaded);

  // Cancelled, the picker leaves everything as it was.
  settle();
  click(caption);
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_TRUE(g_picker.from_setup);
  // The browser is drawn inside the setup's window, in place of its steps.
  settle();
  EXPECT_TRUE(setup_shown_);
  EXPECT_EQ(window_.items().find(caption), nullptr);
  EXPECT_STREQ(g_picker.title, c.title);
  EXPECT_EQ(g_picker.filters, c.filters);
  settle();
  for (const char* name : c.offered) EXPECT_TRUE(shown(std::string(name) + "##row")) << name;
  for (const char* name : c.left_out) EXPECT_EQ(window_.items().find(std::string(name) + "##row"), nullptr) << name;
  click("Cancel");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  ASSERT_TRUE(shown(caption));
  EXPECT_TRUE(setup_shown_);
  EXPECT_FALSE(m->job_busy);
  EXPECT_FALSE(m->rom_loaded);
  EXPECT_STREQ(m->error_text, "");
  EXPECT_EQ(host_.count("host.disc_prepare_progress"), 0u);
  EXPECT_EQ(host_.count("host.disc_prepare"), 0u);

  // Picked, the disc goes to the host's preparation, whose job covers the setup with the progress modal.
  choose_in_setup(caption.c_str(), c.offered.front());
  ASSERT_TRUE(until([&] { return progress_shown_ && !setup_shown_; })) << text_;
  host_.release("host.disc_prepare_progress");
  ASSERT_TRUE(until([&] { return !m->job_busy; }));
  const auto jobs = host_.calls("host.disc_prepare_progress");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].args.at(0), folder_.file(c.offered.front()));
  // The generate pass itself is only the host's offer; the launcher never calls it.
  EXPECT_EQ(host_.count("host.generate_callback"), 0u);
  // The setup comes back with the job's outcome and the prepared image as the game's, and can now finish.
  ASSERT_TRUE(until([&] { return setup_shown_ && text_.find("Prepared") != std::string::npos; })) << text_;
  EXPECT_EQ(std::string(m->rom_path), prepared.string());
  ASSERT_TRUE(until([&] { return enabled("Continue to launcher"); })) << text_;
  click("Continue to launcher");
  EXPECT_TRUE(until([&] { return !m->setup_open && !setup_shown_; }));
  EXPECT_NE(read(folder_.path() / "rom.cfg").find(prepared.string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Consoles, GenerateStep,
                         ::testing::Values(GenerateCase{"psx",
                                                        "Prepare disc\xE2\x80\xA6",
                                                        "Select disc (.cue/.bin/.car)",
                                                        {"*.cue", "*.bin", "*.car"},
                                                        {"game.cue", "game.bin", "game.car"},
                                                        {"game.iso", "game.chd", "notes.txt"}},
                                           // Any file may be a raw dump here, so nothing in the folder is left out.
                                           GenerateCase{"saturn",
                                                        "Convert raw dump\xE2\x80\xA6",
                                                        "Select raw disc dump to convert",
                                                        {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"},
                                                        {"game.iso", "game.cue", "game.chd", "notes.txt"},
                                                        {}}),
                         [](const ::testing::TestParamInfo<GenerateCase>& row) {
                           return std::string(row.param.console);
                         });

TEST_F(PsxScreens, TheToolchainStepWaitsForADownloadOrAZip) {
  host_.config.cap_setup = 1;
  host_.config.setup_toolchain_step = 1;
  host_.config.cap_toolchain = 1;
  start();
  LauncherModel* m = m_.get();
  m->setup_open = true;
  m->setup_step = 0;
  m->toolchain_auto_download = false;
  ASSERT_TRUE(reads("Build tools"));
  EXPECT_TRUE(reads("(none selected)"));
  ASSERT_TRUE(shown("Next##tc_next"));
  EXPECT_FALSE(enabled("Next##tc_next"));
  click("Quit");
  EXPECT_TRUE(until([&] { return m->exit_request == kExitQuit; }));
  m->exit_request = kExitNone;
  click("Download latest portable toolchain##tc");
  ASSERT_TRUE(until([&] { return enabled("Next##tc_next"); }));
  click("Next##tc_next");
  EXPECT_TRUE(until([&] { return host_.count("host.toolchain_ensure") > 0 || m->setup_step == 1; }));
}

// Offline, the step takes a local zip instead: chosen through the built-in browser, it is what Next hands on.
TEST_F(PsxScreens, TheToolchainStepTakesALocalZip) {
  host_.config.cap_setup = 1;
  host_.config.setup_toolchain_step = 1;
  host_.config.cap_toolchain = 1;
  touch(folder_.file("cmake-clang-v1-linux.zip"));
  touch(folder_.file("notes.txt"));
  start();
  LauncherModel* m = m_.get();
  m->setup_open = true;
  m->setup_step = 0;
  m->toolchain_auto_download = false;
  ASSERT_TRUE(reads("Toolchain zip")) << text_;
  EXPECT_FALSE(enabled("Next##tc_next"));
  // Only archives are offered.
  choose_in_setup("Browse zip\xE2\x80\xA6##tc", "cmake-clang-v1-linux.zip", "notes.txt");
  ASSERT_TRUE(until([&] { return enabled("Next##tc_next"); })) << text_;
  EXPECT_STREQ(m->toolchain_zip_path, folder_.file("cmake-clang-v1-linux.zip").c_str());
  EXPECT_FALSE(m->toolchain_auto_download);
  click("Next##tc_next");
  EXPECT_TRUE(until([&] { return host_.count("host.toolchain_ensure") > 0 || m->setup_step == 1; }));
}

// A disc set the host fixed before the game started: neither another disc nor another image can be chosen.
TEST_F(PsxScreens, AFixedDiscSetOffersNoSelectorAndNoBrowse) {
  leave_room_for_artwork();
  start();
  LauncherModel* m = m_.get();
  // The dashboard is tabbed here, so the selector is the boxed one.
  ASSERT_TRUE(reads("Disc to boot")) << text_;
  ASSERT_TRUE(until([&] { return !window_.items().starting_with("Browse For").empty(); }));
  m->image_from_host = true;
  ASSERT_TRUE(reads("This disc was chosen before the game started. To change it, quit and start again."));
  EXPECT_EQ(text_.find("Disc to boot"), std::string::npos);
  EXPECT_TRUE(until([&] { return window_.items().starting_with("Browse For").empty(); }));
}

// The disc selector of a disc set: the disc chosen in its list is the one that boots, and the browse button
// and its picker name that disc by its number.
TEST_F(PsxScreens, TheDiscSelectorChoosesTheDiscThatBootsAndTheBrowseNamesIt) {
  leave_room_for_artwork();
  start();
  LauncherModel* m = m_.get();
  ASSERT_TRUE(reads("Disc to boot")) << text_;
  ASSERT_TRUE(shown("Browse For Disc 1 / SBI"));
  // The combo reports no label of its own: it is the unnamed item in the box below the browse buttons.
  const float below = item("Browse For Disc (built-in)").y1;
  const ScreenItem* combo = nullptr;
  for (const ScreenItem& candidate : window_.items().items()) {
    if (combo == nullptr && candidate.label.empty() && candidate.y0 > below && candidate.x1 < width_ / 2) {
      combo = &candidate;
    }
  }
  ASSERT_NE(combo, nullptr);
  window_.click_at(combo->centre_x(), combo->centre_y());
  ASSERT_TRUE(shown("Disc 3")) << "the third disc, which the host leaves unnamed, by its number";
  click("Disc 2");
  ASSERT_TRUE(until([&] { return launcher_model_disc_selected(m) == 1; }));
  ASSERT_TRUE(shown("Browse For Disc 2 / SBI"));
  click("Browse For Disc 2 / SBI");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select Disc 2") << "a numbered disc's picker leaves out the SBI";
}

// A disc the build refuses: its serial's cross, the headline and the note in the failure colour, the bad
// verdict's picture at its own shape, and the setup's refusal said in full, wrapped inside the checklist.
TEST_F(PsxScreens, ARefusedDiscIsShownInTheFailureColourAndSaysWhyInFull) {
  TrelkLauncherCDiscCheck check{};
  check.verdict = 3;
  check.header_ok = 1;
  check.serial_verdict = 2;
  std::snprintf(check.serial, sizeof check.serial, "SLUS-00002");
  std::snprintf(check.needed_serial, sizeof check.needed_serial, "SLUS-00001");
  host_.clear_records("host.disc_verify");
  host_.add_record("host.disc_verify", check);
  host_.config.disc_set = nullptr;
  host_.config.disc_set_count = 0;
  // The bad verdict's picture, twice as wide as high, in a colour nothing else on the page has.
  const fs::path bad = folder_.file("verdict_bad.tga");
  ASSERT_EQ(sablon::testing::display_command("convert -size 64x32 xc:'#0000ff' '" +
                                             sablon::testing::display_path(sablon::platform::path_to_utf8(bad)) + "'"),
            0);
  g_verdict_bad = launcher_texture_load(bad.string().c_str());
  ASSERT_NE(g_verdict_bad.id, 0u);
  touch(folder_.file("game.cue"));
  start();
  LauncherModel* m = m_.get();
  launcher_model_set_rom(m, folder_.file("game.cue").c_str());
  ASSERT_TRUE(reads("Disc verification failed")) << text_;
  EXPECT_TRUE(reads("This disc is SLUS-00002. This build needs SLUS-00001."));
  settle();
  const auto shot = window_.capture();
  int red = 0;
  int x0 = static_cast<int>(shot.width), y0 = static_cast<int>(shot.height), x1 = -1, y1 = -1;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const auto& p = shot.pixels[y * shot.width + x];
      // The failure red (241, 82, 82), told apart from the theme's warning colour (242, 77, 51).
      red += std::abs(p.r - 241) < 8 && std::abs(p.g - 82) < 8 && std::abs(p.b - 82) < 8;
      if (p.r < 10 && p.g < 10 && p.b > 245) {
        x0 = std::min(x0, static_cast<int>(x));
        y0 = std::min(y0, static_cast<int>(y));
        x1 = std::max(x1, static_cast<int>(x));
        y1 = std::max(y1, static_cast<int>(y));
      }
    }
  }
  EXPECT_GT(red, 200) << "the headline, the serial's cross and the note";
  ASSERT_GE(x1, 0) << "the verdict's picture";
  const float line = ImGui::GetTextLineHeight();
  EXPECT_NEAR(y1 - y0 + 1, 1.35f * line, 2.0f);
  EXPECT_NEAR(x1 - x0 + 1, 2.7f * line, 2.0f);

  // The setup's refusal of the disc adds a row whose sentence takes more than one line of the narrow panel.
  const auto browse_top = [&] {
    settle();
    const auto found = window_.items().starting_with("Browse For");
    return found.empty() ? -1.0f : found.front().y0;
  };
  const float before = browse_top();
  ASSERT_GE(before, 0.0f);
  m->disc_refused_by_setup = true;
  ASSERT_TRUE(reads("Not the image this build was made from"));
  EXPECT_GT(browse_top() - before, 1.5f * line) << "the sentence wraps rather than being cut off by its column";
  launcher_texture_free(&g_verdict_bad);
  g_verdict_bad = {};
}

// The cover download, pointed at a stand-in program that writes a red picture where curl would.
TEST_F(PsxScreens, TheCoverButtonSavesAndShowsTheFetchedCover) {
  SABLON_SKIP_ON_WINDOWS(
      "the stand-in download tool is a Linux script, which a Windows program under Wine can start "
      "but not wait for");
  const fs::path picture = folder_.file("red.jpg");
  ASSERT_EQ(
      sablon::testing::display_command("convert -size 300x400 xc:'#d02020' -quality 100 '" +
                                       sablon::testing::display_path(sablon::platform::path_to_utf8(picture)) + "'"),
      0);
  const fs::path tool = folder_.file("fetch");
  // Written under another name and installed by an outside program, so that no descriptor of this process
  // that a child might inherit holds the program open for writing when it is run.
  std::ofstream(tool.string() + ".txt") << "#!/bin/sh\nwhile [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                                           "cp '"
                                        << picture.string() << "' \"$out\" && printf 200\n";
  ASSERT_EQ(sablon::testing::display_command(
                "install -m 700 '" + sablon::testing::display_path(sablon::platform::path_to_utf8(tool)) + ".txt' '" +
                sablon::testing::display_path(sablon::platform::path_to_utf8(tool)) + "'"),
            0);
  launcher_cover_use_tool_for_testing(sablon::platform::path_to_utf8(tool).c_str(), nullptr);
  leave_room_for_artwork();
  start();
  LauncherModel* m = m_.get();
  // As the launcher window does at its start on this console: no cover saved yet, so nothing changes.
  cover_show(m);
  std::snprintf(m->disc_serial, sizeof m->disc_serial, "SLUS-00001");
  const auto red_pixels = [&] {
    const auto shot = window_.capture();
    int n = 0;
    for (const auto& p : shot.pixels) n += p.r > 180 && p.g < 70 && p.b < 70;
    return n;
  };
  ASSERT_TRUE(shown("##cover_fetch"));
  EXPECT_EQ(red_pixels(), 0);
  window_.click("##cover_fetch");
  ASSERT_TRUE(reads("Cover saved.")) << text_;
  EXPECT_TRUE(fs::exists(folder_.file("launcher-cover.jpg")));
  // The saved cover is now the box art, so no second download is offered.
  ASSERT_TRUE(until([&] { return window_.items().find("##cover_fetch") == nullptr; }));
  EXPECT_GT(red_pixels(), 300 * 180 / 4);
  launcher_cover_use_tool_for_testing(nullptr, nullptr);
}

}  // namespace
