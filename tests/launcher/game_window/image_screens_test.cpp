// The game panel of the consoles that choose game images rather than import them, in a real window: the
// tabs of a host's several images with a save to import, a disc's artwork gallery made with ImageMagick,
// the PlayStation 2 facts, and the ROM patch block of the mods page, used through xdotool and read back
// from the drawn text, the item registry, window captures and the test host's record of calls.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_screen_fixture.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/settings/mod_jobs.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher_host/image_sources.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "support/links.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::GameScreenTest;
using sablon::testing::ScreenItem;

class ImageScreens : public GameScreenTest {
 protected:
  explicit ImageScreens(std::string_view console) : GameScreenTest(console, "image-screens") {}
  void SetUp() override {
    GameScreenTest::SetUp();
    g_th = &theme_;
    leave_room_for_artwork();
    // These hosts choose game images: none labels imported game files.
    host_.config.media_label = nullptr;
  }
  void TearDown() override {
    artwork_gallery_reset();
    launcher_texture_free(&g_boxart);
    g_boxart = {};
    g_th = nullptr;
    GameScreenTest::TearDown();
  }
  void page(LauncherModel* m) override {
    if (browser_over_page(m)) return;
    columns("dashboard", [&] { panel_game_draw(m, &theme_); }, "mods", [&] { draw_rom_patch(m, &theme_); });
  }
  void after_modals() override { popup_open_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }
  // The last item with this label: the mods page's block is drawn after the panel's own.
  ScreenItem last(std::string_view label) {
    const auto found = window_.items().starting_with(label);
    return found.empty() ? ScreenItem{} : found.back();
  }
  bool last_enabled(std::string_view label) {
    const ScreenItem item = last(label);
    return item.id != 0 && (item.item_flags & ImGuiItemFlags_Disabled) == 0;
  }
  // Pixels of the left half within a small distance of a colour.
  int left_pixels_near(int r, int g, int b) {
    const auto shot = window_.capture();
    int n = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
      for (std::uint32_t x = 0; x < shot.width / 2; ++x) {
        const auto& p = shot.pixels[y * shot.width + x];
        n += std::abs(p.r - r) < 30 && std::abs(p.g - g) < 30 && std::abs(p.b - b) < 30;
      }
    }
    return n;
  }
  bool popup_open_ = false;
};

// A host with two game images and a save import for the first.
class SeveralImages : public ImageScreens {
 protected:
  SeveralImages() : ImageScreens("gba") {}
  void SetUp() override {
    ImageScreens::SetUp();
    game_ = folder_.file("game.gba");
    touch(game_);
    touch(folder_.file("expansion.bin"));
    touch(folder_.file("progress.sav"));
    touch(folder_.file("notes.txt"));
    sablon::testing::add_base_and_expansion(host_, game_);
    host_.add_record("save_import.get", sablon::testing::save_offer());
    // No ROM patch block beside the panel, so that the last "Clear" is the save's.
    host_.config.cap_rom_patch = 0;
  }
  std::vector<ScreenItem> tabs() {
    std::vector<ScreenItem> found;
    for (const ScreenItem& item : window_.items().items()) {
      if (item.label == "##tab") found.push_back(item);
    }
    return found;
  }

  std::string game_;
};

TEST_F(SeveralImages, TabsPerImageAndASaveChosenForTheCheck) {
  start();
  LauncherModel* m = m_.get();
  ASSERT_TRUE(until([&] { return tabs().size() == 2; })) << text_;
  EXPECT_TRUE(reads("Original game image verified"));
  EXPECT_TRUE(reads("game.gba"));
  EXPECT_TRUE(reads("Select every required game image to enable Play.")) << "the host's second image is missing";
  EXPECT_EQ(text_.find("The required game images could not be listed."), std::string::npos);

  // The save goes through the built-in browser, which lists only the candidate's patterns, and becomes the
  // model's pending check.
  ASSERT_TRUE(shown("Choose Save"));
  EXPECT_TRUE(enabled("Choose Save"));
  EXPECT_FALSE(last_enabled("Clear")) << "no save chosen, nothing to clear";
  click("Choose Save");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Choose a native save");
  ASSERT_TRUE(shown("progress.sav##row"));
  EXPECT_EQ(window_.items().find("notes.txt##row"), nullptr);
  EXPECT_EQ(window_.items().find("game.gba##row"), nullptr);
  click("progress.sav##row");
  click("Use selected file");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  EXPECT_EQ(m->save_import_request, 1);
  EXPECT_EQ(m->save_import_index, 0);
  EXPECT_STREQ(m->save_import_path, folder_.file("progress.sav").c_str());
  // While the check waits, the save cannot be chosen again.
  ASSERT_TRUE(until([&] { return !enabled("Choose Save"); }));

  // A pick that comes back while the save job runs changes nothing.
  m->save_import_request = 0;
  m->save_import_path[0] = '\0';
  ASSERT_TRUE(until([&] { return enabled("Choose Save"); }));
  click("Choose Save");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  LauncherModCommitJob job;
  job.active = true;
  s_save_import = &job;
  click("progress.sav##row");
  click("Use selected file");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  EXPECT_EQ(m->save_import_request, 0);
  EXPECT_STREQ(m->save_import_path, "");
  // Nor does the picker open while it runs.
  click("Choose Save");
  int frames = 0;
  ASSERT_TRUE(until([&] { return ++frames > 4; }));
  EXPECT_FALSE(g_picker.open);
  s_save_import = nullptr;
}

TEST_F(SeveralImages, AGamepadReachesTheSaveChoice) {
  Pad pad(*this);
  start();
  ASSERT_TRUE(pad.ready());
  ASSERT_TRUE(pad.activate("Choose Save"));
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Choose a native save");
}

TEST_F(SeveralImages, TheSecondTabChoosesItsOwnImage) {
  start();
  ASSERT_TRUE(until([&] { return tabs().size() == 2; }));
  const ScreenItem second = tabs()[1];
  window_.click_at(second.centre_x(), second.centre_y());
  ASSERT_TRUE(until([&] { return m_->rom_source_selected == 1; }));
  ASSERT_TRUE(reads("Choose this game image"));
  EXPECT_TRUE(reads("No file selected"));
  // A source that is not the game's own has no save block and no tail.
  EXPECT_EQ(window_.items().find("Choose Save"), nullptr);
  click("Browse For ROM");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select Expansion");
  ASSERT_TRUE(shown("expansion.bin##row"));
  EXPECT_EQ(window_.items().find("game.gba##row"), nullptr) << "the source's own patterns";
  click("expansion.bin##row");
  click("Use selected file");
  const auto second_set = [&] {
    for (const auto& call : host_.calls("rom_sources.set")) {
      if (call.args.at(1) == "1") return call;
    }
    return sablon::testing::HostCall{};
  };
  ASSERT_TRUE(until([&] { return !second_set().name.empty(); }));
  const auto call = second_set();
  EXPECT_EQ(call.args.at(2), folder_.file("expansion.bin"));
  // A selection beyond the tabs is brought back to the last one.
  m_->rom_source_selected = 5;
  ASSERT_TRUE(until([&] { return m_->rom_source_selected == 1; }));
}

// A source the host leaves without a label, whose picker then asks for a game image; and one whose record
// the model refuses, which still gets its tab.
TEST_F(SeveralImages, UnnamedAndUnreadableSources) {
  host_.clear_records("rom_sources.get");
  TrelkLauncherCRomSource base{};
  std::snprintf(base.path, sizeof base.path, "%s", game_.c_str());
  base.primary = 1;
  base.state = 1;
  host_.add_record("rom_sources.get", base);
  TrelkLauncherCRomSource unnamed{};
  host_.add_record("rom_sources.get", unnamed);
  TrelkLauncherCRomSource broken{};
  broken.state = 7;
  host_.add_record("rom_sources.get", broken);
  start();
  ASSERT_TRUE(until([&] { return tabs().size() == 3; }));
  const ScreenItem second = tabs()[1];
  window_.click_at(second.centre_x(), second.centre_y());
  ASSERT_TRUE(until([&] { return m_->rom_source_selected == 1; }));
  click("Browse For ROM");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select game image");
  click("Cancel");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  // The unreadable one is refused: its own picker never opens.
  ASSERT_TRUE(until([&] { return tabs().size() == 3; }));
  const ScreenItem third = tabs()[2];
  window_.click_at(third.centre_x(), third.centre_y());
  ASSERT_TRUE(until([&] { return m_->rom_source_selected == 2; }));
  ASSERT_TRUE(reads("This game image is not supported"));
  click("Browse For ROM");
  int frames = 0;
  ASSERT_TRUE(until([&] { return ++frames > 4; }));
  EXPECT_FALSE(g_picker.open);
}

// A candidate without patterns lists every file, starting at the save it holds; its error shows in warn.
TEST_F(SeveralImages, ACandidateWithoutPatternsStartsAtItsSave) {
  host_.clear_records("save_import.get");
  TrelkLauncherCSaveImport save{};
  save.available = 1;
  save.state = 1;
  std::snprintf(save.path, sizeof save.path, "%s", folder_.file("progress.sav").c_str());
  std::snprintf(save.message, sizeof save.message, "This save belongs to another game.");
  host_.add_record("save_import.get", save);
  start();
  ASSERT_TRUE(reads("This save belongs to another game."));
  EXPECT_TRUE(reads("progress.sav"));
  ASSERT_TRUE(until([&] { return last_enabled("Clear"); })) << "a chosen save can be cleared";
  click("Choose Save");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_TRUE(g_picker.filters.empty());
  EXPECT_EQ(fs::path(g_picker.dir), folder_.path());
  EXPECT_TRUE(shown("notes.txt##row"));
  click("Cancel");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  // Clearing asks the model for a check of no file.
  ASSERT_TRUE(until([&] { return last_enabled("Clear"); }));
  window_.click_at(last("Clear").centre_x(), last("Clear").centre_y());
  ASSERT_TRUE(until([&] { return m_->save_import_request == 1; }));
  EXPECT_STREQ(m_->save_import_path, "");
}

TEST_F(SeveralImages, AHostThatListsNothingSaysSo) {
  host_.clear_records("rom_sources.get");
  start();
  ASSERT_TRUE(reads("The required game images could not be listed."));
  EXPECT_EQ(window_.items().find("Choose Save"), nullptr);
}

// A disc console's gallery, its pictures made with ImageMagick in the artwork folder the host names.
class Gallery : public ImageScreens {
 protected:
  Gallery() : ImageScreens("psx") {}
  void SetUp() override {
    ImageScreens::SetUp();
    host_.config.media_label = nullptr;
    host_.config.rom_sources = nullptr;
    host_.config.bios_applies = 0;
    host_.config.cover_id = nullptr;
    art_ = folder_.path() / "art";
    art_text_ = art_.string();
    host_.config.artwork_gallery = art_text_.c_str();
    fs::create_directories(art_ / "SLUS-00001");
  }
  void picture(const fs::path& path, const char* colour, int side = 64) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    ASSERT_EQ(
        sablon::testing::display_command("convert -size " + size + " xc:'" + colour + "' '" +
                                         sablon::testing::display_path(sablon::platform::path_to_utf8(path)) + "'"),
        0);
  }
  fs::path art_;
  std::string art_text_;
};

TEST_F(Gallery, PicturesInRankOrderWithinTheBudgetAndNothingFromOutside) {
  const fs::path dir = art_ / "SLUS-00001";
  picture(dir / "Back.JPG", "#00ff00");
  picture(dir / "front.png", "#ff0000");
  picture(dir / "disc.tga", "#0000ff");
  for (const auto& [name, colour] :
       {std::pair{"art-a.png", "#ffff00"}, std::pair{"art-b.png", "#00ffff"}, std::pair{"art-c.png", "#ff00ff"}}) {
    picture(dir / name, colour, 4096);
  }
  // A picture outside the folder reached through a link, and a file that only looks like a picture.
  picture(folder_.path() / "outside.png", "#8000ff");
  SABLON_MAKE_LINK(folder_.path() / "outside.png", dir / "zlink.png");
  touch(dir / "bad.png", "not a picture");
  start();
  std::snprintf(m_->disc_serial, sizeof m_->disc_serial, "SLUS-00001");

  // front, Back and disc by rank, then the first big picture; the other two would break the pixel budget.
  ASSERT_TRUE(reads("1 / 4")) << text_;
  const int side = 64 * 64 / 4;
  const auto showing = [&](int r, int g, int b) { return until([&] { return left_pixels_near(r, g, b) > side; }); };
  EXPECT_TRUE(showing(255, 0, 0)) << "front.png first";
  // Once scanned, the gallery needs its folder no more: stepping and the large view read no file.
  fs::remove_all(art_);
  click("##cover_next");
  ASSERT_TRUE(reads("2 / 4"));
  EXPECT_TRUE(showing(0, 255, 0)) << "Back.JPG second";
  click("##cover_next");
  ASSERT_TRUE(reads("3 / 4"));
  EXPECT_TRUE(showing(0, 0, 255)) << "disc.tga third";
  click("##cover_next");
  ASSERT_TRUE(reads("4 / 4"));
  EXPECT_TRUE(showing(255, 255, 0)) << "art-a.png last";
  click("##cover_next");
  ASSERT_TRUE(reads("1 / 4"));
  click("##cover_previous");
  ASSERT_TRUE(reads("4 / 4"));
  for (const auto& [r, g, b] : {std::tuple{0, 255, 255}, std::tuple{255, 0, 255}, std::tuple{128, 0, 255}}) {
    EXPECT_EQ(left_pixels_near(r, g, b), 0) << r << "," << g << "," << b;
  }

  // The large view fills most of the window, and closes with its button.
  click("##enlarge_cover");
  ASSERT_TRUE(until([&] { return popup_open_; }));
  EXPECT_TRUE(until([&] { return left_pixels_near(255, 255, 0) > 300 * 300; }));
  click("Close");
  ASSERT_TRUE(until([&] { return !popup_open_; }));
}

TEST_F(Gallery, SerialsThatNameNoFolderOfItsOwnShowTheDrawnCase) {
  picture(folder_.path() / "art" / "loose.png", "#ff0000");
  start();
  // A serial without a folder, one that would climb out of the artwork folder, and one with a separator.
  for (const char* serial : {"SLUS-99999", "..", "a/../.."}) {
    std::snprintf(m_->disc_serial, sizeof m_->disc_serial, "%s", serial);
    ASSERT_TRUE(reads("No readable cover images in this folder.")) << serial;
    EXPECT_EQ(left_pixels_near(255, 0, 0), 0) << serial;
    EXPECT_EQ(window_.items().find("##cover_next"), nullptr);
  }
  // One picture: no arrows and no counter.
  picture(art_ / "SLUS-00001" / "cover.png", "#ff0000");
  std::snprintf(m_->disc_serial, sizeof m_->disc_serial, "SLUS-00001");
  ASSERT_TRUE(shown("##enlarge_cover"));
  EXPECT_EQ(window_.items().find("##cover_next"), nullptr);
  EXPECT_EQ(text_.find("1 / 1"), std::string::npos);
}

class Ps2Facts : public ImageScreens {
 protected:
  Ps2Facts() : ImageScreens("ps2") {}
};

TEST_F(Ps2Facts, FactsAndChangeGameOnly) {
  host_.config.rom_sources = nullptr;
  host_.config.media_label = nullptr;
  // A battery save that another layout's tail would show.
  host_.config.save_import = nullptr;
  host_.config.native_save_path = "game.sav";
  start();
  ASSERT_TRUE(reads("Platform")) << text_;
  EXPECT_TRUE(reads("PLAYSTATION 2"));
  // No tail: the host's DLC, BIOS note and save row are not offered here.
  EXPECT_EQ(window_.items().find("Add DLC packs..."), nullptr);
  EXPECT_EQ(window_.items().find("Import"), nullptr);
  EXPECT_EQ(text_.find("no save yet"), std::string::npos);
  click("Change Game...");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select game image");
}

class RomPatch : public ImageScreens {
 protected:
  RomPatch() : ImageScreens("snes") {}
};

TEST_F(RomPatch, EnableChooseToggleAndClear) {
  host_.config.rom_sources = nullptr;
  touch(folder_.file("fix.ips"));
  touch(folder_.file("notes.txt"));
  start();
  LauncherModel* m = m_.get();
  ASSERT_TRUE(reads("No patch selected"));
  EXPECT_TRUE(reads("Patch note")) << "the host's note";
  EXPECT_FALSE(last_enabled("Clear"));
  // Switched on without a file, it stays off and says why.
  click("Enable ROM patch");
  ASSERT_TRUE(reads("Select a patch file first."));
  EXPECT_EQ(m->settings.rom_patch_enabled, 0);

  click("Browse...");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select ROM patch");
  ASSERT_TRUE(shown("fix.ips##row"));
  EXPECT_EQ(window_.items().find("notes.txt##row"), nullptr);
  click("fix.ips##row");
  click("Use selected file");
  ASSERT_TRUE(until([&] { return m->settings.rom_patch_enabled == 1; }));
  EXPECT_STREQ(m->settings.rom_patch_path, folder_.file("fix.ips").c_str());
  ASSERT_TRUE(until([&] { return text_.find("Select a patch file first.") == std::string::npos; }));
  EXPECT_TRUE(reads("fix.ips"));

  // Twice through the switch comes back on, each time dropping a prepared patched image.
  for (int expected : {0, 1}) {
    std::snprintf(m->patched_rom_path, sizeof m->patched_rom_path, "/tmp/patched.sfc");
    click("Enable ROM patch");
    ASSERT_TRUE(until([&] { return m->settings.rom_patch_enabled == expected; }));
    EXPECT_STREQ(m->patched_rom_path, "");
  }
  ASSERT_TRUE(until([&] { return last_enabled("Clear"); }));
  window_.click_at(last("Clear").centre_x(), last("Clear").centre_y());
  ASSERT_TRUE(reads("No patch selected"));
  EXPECT_EQ(m->settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m->settings.rom_patch_path, "");
}

}  // namespace

// A hosting target's own system items on the system panel, in place of the BIOS section.
class HostItems : public ImageScreens {
 protected:
  HostItems() : ImageScreens("psx") {}
  void TearDown() override {
    trelk_launcher_set_host_controls(nullptr);
    ImageScreens::TearDown();
  }
  void page(LauncherModel* m) override {
    if (browser_over_page(m)) return;
    panel_system_draw(m, &theme_);
  }
  static const char* item_changed(void* context, int item) {
    auto* self = static_cast<HostItems*>(context);
    self->changes_.push_back(item);
    return item == 0 ? self->game_.c_str() : "";
  }

  char buffers_[20][256] = {};  // room for a folder in the temporary folder of any system
  char tiny_[1] = {};
  std::vector<char> huge_ = std::vector<char>(70000);
  TrelkLauncherCHostSystemItem items_[20] = {};
  TrelkLauncherCHostControls controls_{};
  std::vector<int> changes_;
  std::string game_;
};

TEST_F(HostItems, SixteenFieldsAtMostEnterAndAChosenFolderReachTheHost) {
  host_.config.rom_sources = nullptr;
  game_ = folder_.file("game.cue");
  touch(game_);
  std::filesystem::create_directory(folder_.path() / "library");
  static const std::string labels[20] = {"Games folder", "Too small", "Too large", "Item 3",  "Item 4",
                                         "Item 5",       "Item 6",    "Item 7",    "Item 8",  "Item 9",
                                         "Item 10",      "Item 11",   "Item 12",   "Item 13", "Item 14",
                                         "Item 15",      "Item 16",   "Item 17",   "Item 18", "Item 19"};
  for (int i = 0; i < 20; ++i) items_[i] = {labels[i].c_str(), nullptr, buffers_[i], sizeof buffers_[i], 0};
  items_[0].description = "Where your discs are kept.";
  items_[1].buffer = tiny_;
  items_[1].buffer_size = sizeof tiny_;
  items_[2].buffer = huge_.data();
  items_[2].buffer_size = huge_.size();
  items_[4].read_only = 1;
  controls_.context = this;
  controls_.system_title = "Library";
  controls_.system_item_changed = &HostItems::item_changed;
  controls_.system_items = items_;
  controls_.system_item_count = 20;
  trelk_launcher_set_host_controls(&controls_);
  start();
  ASSERT_TRUE(reads("Where your discs are kept."));
  EXPECT_TRUE(reads("Library"));
  EXPECT_EQ(text_.find("SYSTEM"), std::string::npos) << "the host's items take the BIOS section's place";
  ASSERT_TRUE(shown("Item 15"));
  for (const char* absent : {"Too small", "Too large", "Item 16", "Item 19"}) {
    EXPECT_EQ(window_.items().find(absent), nullptr) << absent;
  }
  EXPECT_FALSE(enabled("Item 4"));

  // Typed text reaches the host on Enter only; its answer becomes the game image.
  click("Item 3");
  ASSERT_TRUE(until([] { return ImGui::GetIO().WantTextInput; }));
  window_.type("abc");
  ASSERT_TRUE(until([&] { return std::string(buffers_[3]) == "abc"; }));
  EXPECT_TRUE(changes_.empty());
  window_.key("Return");
  ASSERT_TRUE(until([&] { return changes_.size() == 1; }));
  EXPECT_EQ(changes_[0], 3);
  EXPECT_FALSE(m_->rom_loaded) << "an empty answer chooses nothing";

  // The first item's folder through the built-in browser; the host answers a game for it.
  const std::vector<ScreenItem> choose = window_.items().starting_with("Choose folder");
  ASSERT_FALSE(choose.empty());
  window_.click_at(choose.front().centre_x(), choose.front().centre_y());
  ASSERT_TRUE(until([] { return g_picker.open; }));
  click("[Folder] library##row");
  ASSERT_TRUE(until([&] { return std::filesystem::path(g_picker.dir) == folder_.path() / "library"; }));
  click("Use this folder");
  ASSERT_TRUE(until([&] { return changes_.size() == 2; }));
  EXPECT_EQ(changes_[1], 0);
  EXPECT_EQ(sablon::platform::path_from_utf8(buffers_[0]), folder_.path() / "library");
  EXPECT_STREQ(m_->rom_path, game_.c_str());
}

class SingleImage : public ImageScreens {
 protected:
  SingleImage() : ImageScreens("snes") {}
};

TEST_F(SingleImage, TheVerdictCopiesItsReportAndTheBrowserChoosesTheImage) {
  host_.config.rom_sources = nullptr;
  host_.config.sbi_lookup = nullptr;
  host_.config.image_load = nullptr;
  touch(folder_.file("game.sfc"), std::string(512, 'g'));
  start();
  LauncherModel* m = m_.get();
  launcher_model_set_rom(m, folder_.file("game.sfc").c_str());
  ASSERT_TRUE(m->rom_message[0] != '\0') << "an image the host does not know has a detail to show";
  char headline[64];
  launcher_model_rom_headline(m, headline, sizeof headline);
  ASSERT_TRUE(reads(headline));
  EXPECT_TRUE(reads(m->rom_message));
  EXPECT_TRUE(reads("game.sfc"));
  click("Copy details");
  char report[2048];
  launcher_model_rom_report(m, report, sizeof report);
  ASSERT_TRUE(until([&] {
    const char* copied = ImGui::GetClipboardText();
    return copied != nullptr && sablon::testing::plain_line_ends(copied) == report;
  }));
  // Without a disc number or SBI the picker asks for a game file, with the host's patterns.
  click("Browse For ROM");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select game file");
  EXPECT_EQ(fs::path(g_picker.dir), folder_.path()) << "it starts beside the current image";
  // Over a running game the button stays, disabled; an image the host fixed has none.
  click("Cancel");
  m->in_game = true;
  ASSERT_TRUE(until([&] { return shown("Browse For ROM") && !enabled("Browse For ROM"); }));
  const char* fixed = "This disc was chosen before the game started. To change it, quit and start again.";
  EXPECT_EQ(text_.find(fixed), std::string::npos);
  m->in_game = false;
  m->image_from_host = true;
  ASSERT_TRUE(until([&] { return window_.items().find("Browse For ROM") == nullptr; }));
  EXPECT_TRUE(reads(fixed));
}

// The tail ends in the battery save's row, unless the host imports saves of its own.
TEST_F(SingleImage, TheTailEndsInTheSaveRowUnlessTheHostImportsSaves) {
  host_.config.rom_sources = nullptr;
  host_.config.sbi_lookup = nullptr;
  const std::string save = folder_.file("game.srm");
  touch(save, std::string(8192, 's'));
  host_.config.native_save_path = save.c_str();
  host_.config.native_save_size = 8192;
  host_.config.save_import = nullptr;
  start();
  LauncherModel* m = m_.get();
  ASSERT_TRUE(reads("game.srm")) << text_;
  ASSERT_TRUE(shown("Import"));
  ASSERT_TRUE(shown("Browse For ROM"));
  EXPECT_TRUE(enabled("Import"));
  EXPECT_TRUE(enabled("Clear"));
  // The row lies below the panel's last button.
  EXPECT_GT(item("Import").y0, item("Browse For ROM").y1);
  // A battery save from elsewhere, chosen in the built-in browser, takes the save's place byte for byte.
  touch(folder_.file("other.srm"), std::string(8192, 'o'));
  click("Import");
  pick_file("other.srm");
  ASSERT_TRUE(reads("Imported 8192 native save bytes.")) << text_;
  EXPECT_EQ(sablon::testing::display_command("cmp -s '" + sablon::testing::display_path(save) + "' '" +
                                             sablon::testing::display_path(folder_.file("other.srm")) + "'"),
            0);
  // A running game writes its own save, so neither button works over it.
  m->in_game = true;
  ASSERT_TRUE(until([&] { return !enabled("Import") && !enabled("Clear"); }));
  m->in_game = false;
  // A host with its own save import shows that instead.
  m->save_import = &host_.save_import;
  ASSERT_TRUE(until([&] { return window_.items().find("Import") == nullptr; }));
  EXPECT_EQ(text_.find("game.srm"), std::string::npos);
}
