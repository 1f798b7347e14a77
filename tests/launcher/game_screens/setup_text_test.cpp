// The first-run setup's choices: the console family read from the platform text, the track-image warning,
// and the blockers of the generate and finish buttons.
#include "launcher/screens/game/setup_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "launcher/model/model_record.hpp"

namespace {

namespace st = launcher_setup;

// The family is looked for inside the text, so "PlayStation 2" falls in with "PlayStation" and
// "sony psx" is found past its first word. "Nintendo" alone decides nothing: "Nintendo Wii" is
// Other while "Super Nintendo" is not. Empty and null texts both give Other.
TEST(SetupText, ThePlatformTextNamesTheFamilyInAnyCase) {
  const struct {
    const char* text;
    st::Platform kind;
  } rows[] = {
      {"PlayStation", st::Platform::PlayStation},
      {"PlayStation 2", st::Platform::PlayStation},
      {"sony psx", st::Platform::PlayStation},
      {"Game Boy Advance", st::Platform::GameBoyAdvance},
      {"gba", st::Platform::GameBoyAdvance},
      {"Super Nintendo", st::Platform::SuperNintendo},
      {"SNES", st::Platform::SuperNintendo},
      {"Nintendo Wii", st::Platform::Other},
      {"", st::Platform::Other},
      {nullptr, st::Platform::Other},
  };
  for (const auto& row : rows) {
    auto m = std::make_unique<LauncherModel>();
    m->console_name = row.text;
    EXPECT_EQ(st::platform(*m), row.kind) << (row.text != nullptr ? row.text : "(null)");
  }
  // An empty needle matches nothing, not even an empty text, unlike std::string::find, which would
  // find it at 0.
  EXPECT_FALSE(setup_plat_contains_ci("", ""));
  // Bytes outside ASCII are stepped over as they stand: the match begins at byte 3, after "x" and
  // the two bytes of the accented letter.
  EXPECT_TRUE(setup_plat_contains_ci("x\xC3\xA9PSX", "psx"));
  EXPECT_FALSE(setup_plat_contains_ci("\xC3\xA9", "\xC3\x89"));  // only A-Z fold
  EXPECT_TRUE(lps_streq_ci(".BIN", ".bin"));
  // The whole strings must agree; a shared beginning of four characters is not enough.
  EXPECT_FALSE(lps_streq_ci(".bin", ".bins"));
}

TEST(SetupText, ATrackImageIsWarnedAboutWithItsExtensionAsWritten) {
  const struct {
    const char* console;
    const char* path;
    const char* extension;  // null: no warning
  } rows[] = {
      {"PlayStation", "/games/a.BIN", ".BIN"},     {"PlayStation 2", "/games/a.img", ".img"},
      {"PlayStation", "/games/a.cue", nullptr},    {"PlayStation", "/games.bin/a", nullptr},
      {"Super Nintendo", "/games/a.bin", nullptr},
  };
  for (const auto& row : rows) {
    auto m = std::make_unique<LauncherModel>();
    m->console_name = row.console;
    m->rom_loaded = true;
    std::snprintf(m->rom_path, sizeof m->rom_path, "%s", row.path);
    const std::string warning = st::track_image_warning(*m);
    if (row.extension == nullptr) {
      EXPECT_EQ(warning, "") << row.path;
    } else {
      // The search is case-sensitive and includes the parentheses, so "a.BIN" must show as
      // "(.BIN)"; the rest of the wording is left open.
      EXPECT_NE(warning.find(std::string("(") + row.extension + ")"), std::string::npos) << warning;
    }
  }
}

TEST(SetupText, AnImageWithoutASizeKeepsGenerateBack) {
  auto m = std::make_unique<LauncherModel>();
  m->console_name = "Game Boy Advance";
  m->media_noun = "ROM";
  EXPECT_EQ(st::prepare_blocker(*m), "Select a verified ROM first");
  m->rom_loaded = true;
  // "--" counts as no size, so the loaded flag alone does not lift the blocker.
  std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "--");
  EXPECT_EQ(st::prepare_blocker(*m), "Select a verified ROM first");
  std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "16 MiB");
  // An empty text means that nothing holds the button back.
  EXPECT_EQ(st::prepare_blocker(*m), "");
  EXPECT_EQ(st::autofill_sentence(2), "Located 2 more disc image(s).");
}

// The generate step's caption: the host's own first, then "Generate & rebuild" only when the host both offers
// it and gives its generate pass, else the family's own.
TEST(SetupText, TheGenerateCaptionNeedsTheOfferAndThePass) {
  // Without captures the lambda converts to the plain function pointer the model holds; the rows
  // set it against nullptr to tell a given pass from none.
  const TrelkLauncherCPrepareProgressFn pass = [](const char*, char*, int, char*, int, TrelkLauncherCProgressFn,
                                                  void*) { return 1; };
  const struct {
    const char* console;
    // Null and "" both count as no caption from the host.
    const char* host_caption;
    bool offered;
    TrelkLauncherCPrepareProgressFn generate;
    const char* caption;
  } rows[] = {
      {"PlayStation", "Import", true, pass, "Import"},
      {"PlayStation", "", true, pass, "Generate & rebuild\xE2\x80\xA6"},
      {"Sega Saturn", nullptr, true, pass, "Generate & rebuild\xE2\x80\xA6"},
      {"PlayStation", nullptr, true, nullptr, "Prepare disc\xE2\x80\xA6"},
      {"PlayStation", nullptr, false, pass, "Prepare disc\xE2\x80\xA6"},
      {"Sega Saturn", nullptr, false, pass, "Convert raw dump\xE2\x80\xA6"},
  };
  for (const auto& row : rows) {
    auto m = std::make_unique<LauncherModel>();
    m->console_name = row.console;
    m->media_import_button = row.host_caption;
    m->generate_offered = row.offered;
    m->generate_callback = row.generate;
    EXPECT_EQ(st::prepare_caption(*m), row.caption) << row.console << " " << row.offered;
  }
}

}  // namespace
