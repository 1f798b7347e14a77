// game.ini as the package's author writes it, and every way it can be wrong.
#include "launch/package.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"
#include "support/links.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::launch {
namespace {

// A path that stands as written: from the root, with the drive where the system has drives.
#ifdef _WIN32
constexpr const char* kAbsoluteRom = "C:/roms/dsp_rom.bin";
#else
// Here a leading slash alone makes the path absolute, so the parser must leave it as it is instead
// of putting the package folder in front.
constexpr const char* kAbsoluteRom = "/roms/dsp_rom.bin";
#endif

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

// Mixes the accepted forms: a comment before the section, spaces around an equals sign,
// hexadecimal and decimal numbers. Other tests reuse or edit this text, so a change here also
// reaches the software renderer, UTF-16 and link checks.
constexpr const char* kGood =
    "; the demo\n[Game]\nBoot = 000100015342414E\nGraphics=lib/renderer.so\nDspRom=@hle\nDspCoef=@hle\n"
    "Uid=0x1001\nGid=12337\nIos=37\nImport=wad\nName=Sablon Demo\nDisableHomeMenu=1\n";

// Goes through both ways in: open_title_package finds game.ini in a folder on disk, while
// parse_title_package is given the text, the file's path for its sentences and the folder that
// relative paths start from.
TEST(TitlePackage, ReadsEveryKeyWithPathsFromTheExecutablesFolder) {
  TemporaryFolder folder{"package"};
  sablon::testing::write_text(folder.path() / "game.ini", kGood);
  std::string sentence;
  const auto package = open_title_package(folder.path(), sentence);
  // The ASSERT ends the test when nothing was read, before the lines below dereference the
  // optional.
  ASSERT_TRUE(package) << sentence;
  // Boot is hexadecimal without a prefix, whereas Uid shows its base by 0x: 0x1001 is 4097, and
  // Gid=12337 is read as decimal.
  EXPECT_EQ(package->boot_title, 0x000100015342414Eull);
  EXPECT_EQ(package->graphics, folder.path() / "lib/renderer.so");
  ASSERT_TRUE(package->dsp);
  // The @hle value is kept as written and not joined to the package folder, as a file name would
  // be.
  EXPECT_EQ(package->dsp->first, "@hle");
  EXPECT_EQ(package->uid, 0x1001u);
  EXPECT_EQ(package->gid, 12337u);
  EXPECT_TRUE(package->import_wad);
  EXPECT_FALSE(package->nand);
  EXPECT_EQ(package->name, "Sablon Demo");
  EXPECT_TRUE(package->disable_home_menu);

  // This text has CRLF line ends, lower-case digits and Nand in place of Import. A carriage return
  // left on a value would break the path comparisons below.
  const auto nand = parse_title_package(
      "[Game]\r\nBoot=0001000153424c4e\r\nUid=1\r\nGid=2\r\nIos=37\r\nNand=profile\r\nName=N\r\n"
      "DspRom=" +
          std::string(kAbsoluteRom) + "\r\nDspCoef=dsp_coef.bin\r\n",
      folder.path() / "game.ini", folder.path(), sentence);
  ASSERT_TRUE(nand) << sentence;
  EXPECT_EQ(nand->nand, folder.path() / "profile");
  // The path from the root stays whole, while dsp_coef.bin, being relative, gets the package
  // folder in front.
  EXPECT_EQ(nand->dsp->first, kAbsoluteRom);
  EXPECT_EQ(nand->dsp->second, (folder.path() / "dsp_coef.bin").string());
  // Graphics and DisableHomeMenu are absent from this text, which gives an empty optional and
  // false, not a refusal.
  EXPECT_FALSE(nand->graphics);
  EXPECT_FALSE(nand->disable_home_menu);

  // The software renderer is named, not looked for as a file in the package.
  std::string software(kGood);
  // Swaps just the Graphics value, so the rest stays valid and the result speaks for that key
  // alone.
  software.replace(software.find("lib/renderer.so"), std::string_view("lib/renderer.so").size(), "software");
  const auto named = parse_title_package(software, folder.path() / "game.ini", folder.path(), sentence);
  ASSERT_TRUE(named) << sentence;
  EXPECT_EQ(named->graphics, fs::path("software"));
}

TEST(TitlePackage, RefusesBadInputWithOneSentenceNamingTheFileAndTheReason) {
  const std::string base = "[Game]\nBoot=000100015342414e\nUid=4097\nGid=12337\nIos=37\nName=Demo\n";
  struct Case {
    std::string text;
    const char* reason;
  };
  // The short cases leave out required keys, so a bad value has to be reported before any missing
  // key is. Limits are tried one step past the edge: 65536 for Gid, 15 digits instead of 16 for
  // Boot. The empty Name after base counts as a repeat, because base already has one.
  const Case cases[] = {
      {"", "has no [Game] section"},
      {"Boot=000100015342414e\n[Game]\n", "line 1, stands before the [Game] section"},
      {base + "Import=wad\n[Other]\n", "line 8, opens the section [Other], but only [Game] belongs here"},
      {base + "Import=wad\n[Game]\n", "opens a second [Game] section"},
      {base + "Import=wad\nColour=blue\n", "line 8, holds the unknown key Colour"},
      {base + "Import=wad\nUid=4098\n", "line 8, repeats the key Uid"},
      {base + "Import=wad\nJust text\n", "is not of the form Key=Value"},
      {"[Game]\nBoot=0001000153424c4\n", "which is not a title id of 16 hexadecimal digits"},
      {"[Game]\nBoot=0001000153424c4g\n", "which is not a title id"},
      {"[Game]\nUid=-1\n", "gives Uid the value \"-1\", which is not a number from 0 to 4294967295"},
      {"[Game]\nUid=0x\n", "gives Uid the value \"0x\""},
      {"[Game]\nGid=65536\n", "which is not a number from 0 to 65535"},
      {"[Game]\nIos=80\n", "gives Ios the value 80, but this game runs on IOS 37"},
      {base + "Import=wad\nNand=profile\n", "gives both Nand and Import"},
      {base, "gives neither Nand nor Import=wad"},
      {base + "Import=zip\n", "only Import=wad is known"},
      {base + "Import=wad\nDspRom=@hle\n", "gives one of DspRom and DspCoef without the other"},
      {base + "Import=wad\nDspRom=@hle\nDspCoef=coef.bin\n", "gives \"@hle\" for one of DspRom and DspCoef only"},
      {base + "Import=wad\nDisableHomeMenu=yes\n", "DisableHomeMenu the value \"yes\", not 0 or 1"},
      {"[Game]\nBoot=000100015342414e\nUid=1\nGid=1\nIos=37\nImport=wad\n", "has no Name key"},
      {base + "Import=wad\nName=\n", "repeats the key Name"},
  };
  for (const Case& c : cases) {
    // A new string for each case keeps an earlier sentence from satisfying the checks.
    std::string sentence;
    EXPECT_FALSE(parse_title_package(c.text, "/pkg/game.ini", "/pkg", sentence)) << c.text;
    EXPECT_TRUE(sentence.starts_with("The title package /pkg/game.ini")) << sentence;
    // Looks for a fragment, so the wording around the reason may change; the opening words and the
    // final full stop may not.
    EXPECT_NE(sentence.find(c.reason), std::string::npos) << c.text << "\n" << sentence;
    EXPECT_TRUE(sentence.ends_with(".")) << sentence;
  }

  TemporaryFolder folder{"package"};
  std::string sentence;
  // Starts as false so that true can come from the call alone: the new folder holds no game.ini.
  bool missing = false;
  EXPECT_FALSE(open_title_package(folder.path(), sentence, &missing));
  EXPECT_TRUE(missing);
  EXPECT_NE(sentence.find((folder.path() / "game.ini").string()), std::string::npos) << sentence;
}

// game.ini as editors save it: the byte-order mark that some put before UTF-8 text is taken, and UTF-16
// text, with its mark or without, is refused as what it is rather than as a line before [Game].
TEST(TitlePackage, TakesAByteOrderMarkAndNamesUtf16Text) {
  const std::string ini = std::string(kGood);
  std::string sentence;
  const auto marked = parse_title_package("\xEF\xBB\xBF" + ini, "/pkg/game.ini", "/pkg", sentence);
  ASSERT_TRUE(marked) << sentence;
  EXPECT_EQ(marked->name, "Sablon Demo");
  // Widens the ASCII text to two bytes a character: a semicolon becomes 3B 00 in little-endian
  // order and 00 3B in big-endian. The braced strings keep their zero byte, where a conversion
  // from a C string would stop at it.
  const auto utf16 = [&](bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : ini) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  for (const auto& [little, mark] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
    EXPECT_FALSE(parse_title_package(utf16(little, mark), "/pkg/game.ini", "/pkg", sentence));
    // Compared whole, and alike for all four forms: neither byte order nor mark changes the
    // sentence.
    EXPECT_EQ(sentence, "The title package /pkg/game.ini is saved as UTF-16 text; save it as UTF-8 text.")
        << little << mark;
  }
}

// The Name becomes the preference folder that holds the user's files, and the window's title: one that
// would leave the preference folder, or text that is not UTF-8, is refused when game.ini is read.
TEST(TitlePackage, RefusesANameThatCannotNameTheUsersFolder) {
  const std::string base = "[Game]\nBoot=000100015342414e\nUid=4097\nGid=12337\nIos=37\nImport=wad\n";
  const std::pair<std::string, const char*> cases[] = {
      {"Name=../../escape\n", "would name a folder outside the preference folder"},
      {"Name=..\n", "would name a folder outside the preference folder"},
      {"Name=Demo/Saves\n", "would name a folder outside the preference folder"},
      {"Name=Demo\\Saves\n", "would name a folder outside the preference folder"},
      {"Name=Tab\there\n", "holds a control character"},
      {"Name=Caf\xE9\n", "line 7, is not UTF-8 text"},
      {"; Caf\xE9, a comment\nName=Demo\nNand=\xFF\n", "line 9, is not UTF-8 text"},
  };
  for (const auto& [lines, reason] : cases) {
    std::string sentence;
    EXPECT_FALSE(parse_title_package(base + lines, "/pkg/game.ini", "/pkg", sentence)) << lines;
    EXPECT_NE(sentence.find(reason), std::string::npos) << lines << "\n" << sentence;
    // The sentence must be valid UTF-8 itself, so refused bytes cannot be copied into it raw.
    EXPECT_TRUE(is_valid_utf8(sentence)) << sentence;
  }
  std::string sentence;
  // The accented letter is valid UTF-8 and no obstacle; the colon decides, and differently by
  // platform, so the outcome is kept and judged below.
  const bool taken = parse_title_package(base + "Name=Café: The Game\n", "/pkg/game.ini", "/pkg", sentence).has_value();
#ifdef _WIN32
  EXPECT_FALSE(taken) << "Windows allows no colon in a folder's name";
#else
  EXPECT_TRUE(taken) << sentence;
#endif
}

// game.ini reached through a link that the package's author made is read through it.
TEST(TitlePackage, IsReadThroughALink) {
  TemporaryFolder folder{"package"};
  fs::create_directories(folder.path() / "real");
  sablon::testing::write_text(folder.path() / "real" / "game.ini", kGood);
  fs::create_directories(folder.path() / "package");
  // The file lives in real and the package folder holds nothing but the link, so the name checked
  // below can come only through it.
  SABLON_MAKE_LINK(folder.path() / "real" / "game.ini", folder.path() / "package" / "game.ini");
  std::string sentence;
  const auto package = open_title_package(folder.path() / "package", sentence);
  ASSERT_TRUE(package) << sentence;
  EXPECT_EQ(package->name, "Sablon Demo");
}

// A path that this system would read as something other than the file it spells is refused, in one
// sentence; elsewhere the same texts are ordinary names.
TEST(TitlePackage, RefusesAPathThatThisSystemWouldReadOtherwise) {
  const std::string base = "[Game]\nBoot=000100015342414e\nUid=4097\nGid=12337\nIos=37\nName=Demo\n";
  for (const std::string lines :
       {"Nand=C:nand\n", "Graphics=gx.dll.\nImport=wad\n", "DspRom=aux.bin\nDspCoef=coef.bin\nImport=wad\n"}) {
    std::string sentence;
    const auto package = parse_title_package(base + lines, "/pkg/game.ini", "/pkg", sentence);
#ifdef _WIN32
    EXPECT_FALSE(package) << lines;
    EXPECT_NE(sentence.find(", line 7, gives "), std::string::npos) << sentence;
    EXPECT_NE(sentence.find(" a path that this system would read otherwise (\""), std::string::npos) << sentence;
    EXPECT_TRUE(sentence.ends_with(").")) << sentence;
#else
    EXPECT_TRUE(package) << lines << sentence;
#endif
  }
}

}  // namespace
}  // namespace sablon::launch
