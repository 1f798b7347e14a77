// Identifying the game image against outside tools: the hashed region's CRC-32 (Python's zlib),
// SHA-1 and SHA-256 (sha1sum, sha256sum), and the verdict table with its headlines and texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/formats/checksums.hpp"
#include "launcher/model/model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "support/linux_tools.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::bare_wii_host;
using sablon::testing::ModelHolder;
using sablon::testing::TemporaryFolder;
using sablon::testing::tool_output;

// The digests of bytes [skip, end) of a file, as the outside tools print them.
struct Oracle {
  std::string sha256, sha1, crc32;
};
Oracle oracle(const std::string& path, int skip) {
  // tail counts bytes from 1, so skipping 16 bytes is written as +17 and skipping none as +1.
  const std::string region = "tail -c +" + std::to_string(skip + 1) + " '" + path + "'";
  Oracle o;
  // The tool prints a file name column after the digest; 64 hex digits are 32 bytes, and the 40
  // below are SHA-1's 20. A tool that fails gives an empty string here, not an exception.
  o.sha256 = tool_output(region + " | sha256sum").substr(0, 64);
  o.sha1 = tool_output(region + " | sha1sum").substr(0, 40);
  // The CRC is printed in upper case and padded to eight digits, because the model's text is
  // compared with it letter for letter. The two SHA digests are in lower case.
  o.crc32 = tool_output("python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read()[" + std::to_string(skip) +
                        ":]; print('%08X' % zlib.crc32(d))\" '" + path + "'");
  // Drops the line break that print adds. The check is needed because pop_back on an empty string
  // is undefined.
  if (!o.crc32.empty()) o.crc32.pop_back();
  return o;
}

std::vector<u8> pattern(std::size_t n, u8 seed) {
  std::vector<u8> bytes(n);
  // The i >> 8 term keeps the blocks of 256 bytes from being equal. 7 * 256 is a multiple of 256,
  // so without it byte 256 would repeat byte 0; with it, it is one higher. A reader that hashed a
  // block twice or out of order would otherwise go unnoticed.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<u8>(seed + i * 7 + (i >> 8));
  return bytes;
}

TEST(LauncherIdentify, HashesTheRegionTheOutsideToolsAgreeOn) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("identify");
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    int skip;
  };
  // Sixteen bytes of header and a single byte of content, the smallest file in which skipping the
  // header leaves something to hash.
  auto nes = pattern(17, 1);
  // The four bytes that open an iNES file: "NES" and 0x1A.
  nes[0] = 0x4E, nes[1] = 0x45, nes[2] = 0x53, nes[3] = 0x1A;
  auto nes_small = nes;
  // The same opening bytes with nothing after the header. This file is expected to be hashed
  // whole, with a skip of 0.
  nes_small.resize(16);
  // The copier case is 1536 bytes, 1024 of content behind a header of 512, so its skip is 512; the
  // 1024 bytes of even.bin have no such remainder and are hashed from the start. The two larger
  // files take the digest code over many blocks.
  const std::vector<Case> cases = {
      {"whole.bin", pattern(100000, 3), 0},  {"sixteen.nes", nes_small, 0},     {"header.nes", nes, 16},
      {"copier.smc", pattern(1536, 9), 512}, {"even.bin", pattern(1024, 9), 0}, {"big.bin", pattern(3 << 20, 5), 0},
  };
  const TrelkLauncherCConfig host = bare_wii_host();
  for (const Case& c : cases) {
    const std::string path = folder.file(c.name);
    sablon::testing::write_bytes(path, c.bytes);
    const Oracle expected = oracle(path, c.skip);
    // Without the tool the expected digest would be empty, and the comparisons below would blame
    // the model for it.
    ASSERT_EQ(expected.sha256.size(), 64u) << "sha256sum is needed";
    ModelHolder m;
    m.init(nullptr, &host, path.c_str());
    // The digests may come from a reading that is still running, so they are compared only after
    // the wait has succeeded.
    ASSERT_TRUE(sablon::testing::wait_identified(m.get())) << c.name;
    EXPECT_EQ(m->rom_sha256_hex, expected.sha256) << c.name;
    EXPECT_EQ(m->rom_sha1_hex, expected.sha1) << c.name;
    EXPECT_EQ(m->rom_crc32_hex, expected.crc32) << c.name;
  }
}

TEST(LauncherChecksums, MatchPublishedValuesAcrossThePaddingEdges) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  EXPECT_EQ(trelkui_crc32_compute("", 0), 0u);
  // 0xCBF43926 is the usual check value of CRC-32 for the nine digits "123456789". The empty input
  // above gives 0.
  EXPECT_EQ(trelkui_crc32_compute("123456789", 9), 0xCBF43926u);
  TemporaryFolder folder("checksums");
  // Both SHA digests work in blocks of 64 bytes and append a 0x80 byte and a length of 8 bytes. 55
  // + 1 + 8 = 64 still fits one block, while 56 needs a second. 63, 64 and 65 lie on both sides of
  // a full block.
  for (std::size_t n : {55, 56, 63, 64, 65}) {
    const auto bytes = pattern(n, static_cast<u8>(n));
    const std::string path = folder.file("block.bin");
    sablon::testing::write_bytes(path, bytes);
    const Oracle o = oracle(path, 0);
    u8 sha1[20];
    u8 sha256[32];
    char hex[65];
    trelkui_sha1_compute(bytes.data(), n, sha1);
    // Forty digits and the terminator take 41 bytes, which leaves the last of the 42 as a guard.
    // It is filled with '#' so that a write one byte too far shows.
    std::array<char, 42> sha1_hex;
    sha1_hex.fill('#');
    trelkui_sha1_hex(sha1, sha1_hex.data());
    EXPECT_EQ(std::string(sha1_hex.data()), o.sha1) << n;
    EXPECT_EQ(sha1_hex[41], '#');  // exactly 41 bytes written
    trelkui_sha256_compute(bytes.data(), n, sha256);
    // 32 bytes become 64 digits and a terminator, which is the size of hex.
    trelkui_hex_lower(sha256, 32, hex);
    EXPECT_EQ(std::string(hex), o.sha256) << n;
  }
}

// A host whose requirements are set per case.
struct VerdictCase {
  // Shown by SCOPED_TRACE when an expectation fails, as every case uses the same file name.
  const char* name;
  std::vector<u8> bytes;
  bool expect_sha256;      // the host expects this file's SHA-256
  bool expect_other_sha1;  // the host expects some other SHA-1
  int dumps;               // 0 none, 1 this file as a supported dump, 2 as an unsupported one
  bool refuse_again;       // the host's image_accepted refuses the verified image
  int verdict;
  const char* headline;
  const char* message;
};

TEST(LauncherIdentify, EveryVerdictWithItsHeadlineAndText) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("verdicts");
  // Forty zeros stand for a digest that none of the files here has, so a host that expects it
  // always sees its direct check fail.
  const std::string requirement = "Test Game needs the ROM it was built from (SHA-1 " + std::string(40, '0') + ").";
  const std::string old_dump = "This is Old dump. " + requirement + " Get the newer release.";
  const std::string unknown =
      "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad dump. " +
      requirement;
  // The rows hold pointers into the strings above, which must outlive the table. A supported dump
  // wins over a failed direct check. An unsupported dump is wrong only when a direct check was
  // asked for; otherwise the image is just not verified, and still playable. Four bytes are enough
  // to know a ZIP, but the 7z signature has six, so a file with five of them counts as not
  // recognized.
  const std::vector<VerdictCase> cases = {
      {"direct", pattern(40, 1), true, false, 0, false, kRomVerified, "Game WAD verified", ""},
      {"supported dump beats failed checks", pattern(40, 2), false, true, 1, false, kRomVerified, "Game WAD verified",
       ""},
      {"unsupported dump", pattern(40, 3), false, true, 2, false, kRomWrong, "Wrong Game WAD", old_dump.c_str()},
      {"unsupported dump, no direct checks", pattern(40, 3), false, false, 2, false, kRomNotVerified,
       "Game WAD not verified", ""},
      {"no match", pattern(40, 4), false, true, 0, false, kRomNotRecognized, "Game WAD not recognized",
       unknown.c_str()},
      {"nothing to check", pattern(40, 5), false, false, 0, false, kRomNotVerified, "Game WAD not verified", ""},
      {"zip",
       {0x50, 0x4B, 0x03, 0x04},
       false,
       true,
       0,
       false,
       kRomArchive,
       "Archive, not a Game WAD",
       "This is a ZIP archive, not a Game WAD. Extract it first, then select the Game WAD file that was inside."},
      {"short 7z",
       {0x37, 0x7A, 0xBC, 0xAF, 0x27},
       false,
       true,
       0,
       false,
       kRomNotRecognized,
       "Game WAD not recognized",
       unknown.c_str()},
      {"empty", {}, false, true, 0, false, kRomUnreadable, "Game WAD unreadable", "This file is empty."},
      {"refused on reading again", pattern(40, 6), true, false, 0, true, kRomUnreadable, "Game WAD unreadable",
       "The selected file could not be read again."},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("image.bin");
    // The same path is written again for each case, so the digests below must be taken after this
    // line.
    sablon::testing::write_bytes(path, c.bytes);
    const Oracle o = oracle(path, 0);
    TrelkLauncherCConfig host = bare_wii_host();
    // The host record keeps only pointers to the digests and the dump, so they are declared
    // outside the if blocks and live until the case ends.
    u8 digest[1][32] = {};
    const char* sha1[] = {"0000000000000000000000000000000000000000"};
    if (c.expect_sha256) {
      // Two hex digits make one byte: for i = 1 the digits at 2 and 3 are read in base 16.
      for (int i = 0; i < 32; ++i) digest[0][i] = static_cast<u8>(std::stoi(o.sha256.substr(2 * i, 2), nullptr, 16));
      host.expected_sha256 = digest;
      host.expected_sha256_count = 1;
    }
    if (c.expect_other_sha1) {
      host.expected_sha1 = sha1;
      host.expected_sha1_count = 1;
    }
    // The dump carries this file's own SHA-1, so it matches in both variants; only its name and
    // the supported flag differ. The last text is the advice that ends the message for an
    // unsupported dump.
    TrelkLauncherCAcceptedImage dump{
        c.dumps == 1 ? "Good dump" : "Old dump", "", o.sha1.c_str(), "", c.dumps == 1, "Get the newer release."};
    if (c.dumps != 0) {
      host.accepted_images = &dump;
      host.accepted_image_count = 1;
    }
    // The digest still matches in this case, so the refusal alone turns a verified image into an
    // unreadable one.
    if (c.refuse_again) host.image_accepted = [](const char*) { return 0; };
    ModelHolder m;
    m.init(nullptr, &host, path.c_str());
    // There is no wait here: for files this small the verdict is already set when init returns.
    EXPECT_EQ(m->rom_verdict, c.verdict);
    char headline[128];
    launcher_model_rom_headline(m.get(), headline, sizeof headline);
    EXPECT_STREQ(headline, c.headline);
    EXPECT_STREQ(m->rom_message, c.message);
    // The report opens with the headline and closes with the message, when there is one.
    char report[2048];
    launcher_model_rom_report(m.get(), report, sizeof report);
    const std::string text = report;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(text.rfind("Test Game: " + std::string(c.headline) + "\n", 0), 0u) << text;
    ASSERT_FALSE(text.empty());
    // The search starts before the final line break and so finds the one that ends the line above.
    // For "a\nb\n" it starts at index 2, finds index 1 and leaves "b\n".
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    if (c.message[0] != '\0') {
      EXPECT_EQ(last, std::string(c.message) + "\n");
    } else {
      // A verdict without a message leaves the report to end with whichever of its optional lines
      // came last, and that depends on what the host required or matched.
      EXPECT_TRUE(last.rfind("Required: ", 0) == 0 || last.rfind("Identified as: ", 0) == 0 ||
                  last.rfind("CRC32: ", 0) == 0)
          << text;
    }
    // Play opens for a verified image, or for any readable one when the host gives nothing to check.
    EXPECT_EQ(launcher_model_can_launch(m.get()), c.verdict == kRomVerified || c.verdict == kRomNotVerified);
  }
}

TEST(LauncherIdentify, TheReportListsDigestsOnlyWhenHashed) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("report");
  const std::string path = folder.file("game.wad");
  sablon::testing::write_bytes(path, pattern(64, 8));
  const Oracle o = oracle(path, 0);
  TrelkLauncherCConfig host = bare_wii_host();
  // Points into o, which therefore has to stay alive for as long as the model is used with this
  // host.
  const char* sha1[] = {o.sha1.c_str()};
  host.expected_sha1 = sha1;
  host.expected_sha1_count = 1;
  ModelHolder m;
  m.init(nullptr, &host, path.c_str());
  char report[2048];
  const u64 n = launcher_model_rom_report(m.get(), report, sizeof report);
  // The whole text is compared, so the order of the lines, the case of the digests and the final
  // line break are all part of the check.
  const std::string expected = "Test Game: Game WAD verified\nFile: " + path + "\nSHA-256: " + o.sha256 +
                               "\nSHA-1: " + o.sha1 + "\nCRC32: " + o.crc32 +
                               "\nRequired: the ROM it was built from (SHA-1 " + o.sha1 + ")\n";
  EXPECT_EQ(std::string(report), expected);
  // The returned length does not count the terminator.
  EXPECT_EQ(n, expected.size());
  // The same record is built again without an image, so digests left over from the first one would
  // show in the report.
  m.init(nullptr, &host, nullptr);
  launcher_model_rom_report(m.get(), report, sizeof report);
  // A digest line would read "SHA-1:" and come before the requirement, where a blank follows the
  // name. Both searches agree only if the first "SHA-1" is the requirement's.
  EXPECT_EQ(std::string(report).find("SHA-1"), std::string(report).find("SHA-1 "));  // only the requirement
  // With a buffer of size 0 there is no room even for a terminator, and the length reported is 0.
  EXPECT_EQ(launcher_model_rom_report(m.get(), report, 0), 0u);
}

TEST(LauncherIdentify, APathThatIsNotUtf8OrAFolderDoesNotOpen) {
  TemporaryFolder folder("identify-utf8");
  // Windows names are UTF-16, so no file there can have a name that is not UTF-8.
  const std::string bad_name = folder.file("game") + "\xff\xfe.wad";
#ifndef _WIN32
  // The file is really there, so it is its name that keeps it from opening. The bytes 0xFF and
  // 0xFE never occur in UTF-8.
  sablon::testing::write_bytes(bad_name, pattern(32, 1));
#endif
  const std::string a_folder = folder.file("game.wad");
  // The folder has the name of a game image, so nothing in its path gives it away.
  std::filesystem::create_directory(a_folder);
  const TrelkLauncherCConfig host = bare_wii_host();
  ModelHolder m;
  m.init(nullptr, &host, nullptr);
  for (const std::string& path : {bad_name, a_folder}) {
    // Both paths must end with the same verdict and text as a file that is missing, with no
    // failure thrown out of the call.
    launcher_model_set_rom(m.get(), path.c_str());
    EXPECT_EQ(m->rom_verdict, kRomUnreadable) << path;
    EXPECT_STREQ(m->rom_message, "This file could not be opened. It may have been moved or deleted.") << path;
  }
}

// A large image is read by a thread of its own: the call returns at once with the size known and the
// verdict waiting, Play held back while the host's digest is still to be checked, and the verdict, the
// host's notice and Play follow once a poll finds the reading done. An image chosen meanwhile drops the
// reading of the one before.
TEST(LauncherIdentify, ALargeImageIsReadOffTheUiThreadAndItsVerdictFollows) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("identify-large");
  const std::string large = folder.file("large.wad"), other = folder.file("other.wad");
  sablon::testing::write_bytes(large, pattern(24u << 20, 11));
  // The second file is also large enough to be read by the thread, so its reading can still be
  // under way when the next image is chosen.
  sablon::testing::write_bytes(other, pattern(6u << 20, 12));
  const Oracle expected = oracle(large, 0);
  u8 digest[32];
  // Turns the tool's text into the 32 bytes the host expects, two digits at a time.
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<u8>(std::stoi(expected.sha256.substr(2 * i, 2), nullptr, 16));
  // The host takes a table of 32-byte rows; the address of one array serves as a table with one
  // row.
  const u8(*expected_digests)[32] = &digest;
  // Static because the host's callback is a plain function pointer, and a lambda that captures
  // nothing can reach only static data. It is cleared since it would keep its entries if the test
  // ran again in the same process.
  static std::vector<std::string> told;
  told.clear();
  TrelkLauncherCConfig host = bare_wii_host();
  host.expected_sha256 = expected_digests;
  host.expected_sha256_count = 1;
  host.image_accepted = [](const char* path) {
    told.push_back(path ? path : "(none)");
    return 1;
  };
  ModelHolder m;
  m.init(nullptr, &host, nullptr);
  // Anything the host was told during init is dropped, so the list below holds only what the two
  // selections cause.
  told.clear();

  launcher_model_set_rom(m.get(), other.c_str());
  EXPECT_TRUE(m->rom_identifying);
  // Chosen without waiting for the first image. The size, the digests and the single notice
  // checked below must all belong to this one.
  launcher_model_set_rom(m.get(), large.c_str());
  EXPECT_TRUE(m->rom_identifying);
  // 24 MiB times 8 bits gives 192 Mbit. The size is known before a byte of the content has been
  // hashed.
  EXPECT_STREQ(m->rom_size_text, "24.00 MB (192 Mbit)");
  EXPECT_EQ(m->rom_verdict, kRomNone);
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
  char headline[64];
  launcher_model_rom_headline(m.get(), headline, sizeof headline);
  // The three escaped bytes are the UTF-8 form of the ellipsis.
  EXPECT_STREQ(headline, "Reading Game WAD\xE2\x80\xA6");
  EXPECT_TRUE(told.empty());

  ASSERT_TRUE(sablon::testing::wait_identified(m.get()));
  EXPECT_EQ(m->rom_sha256_hex, expected.sha256);
  EXPECT_EQ(m->rom_sha1_hex, expected.sha1);
  EXPECT_EQ(m->rom_crc32_hex, expected.crc32);
  EXPECT_EQ(m->rom_verdict, kRomVerified);
  EXPECT_TRUE(launcher_model_can_launch(m.get()));
  // Exactly one entry: the finished reading is told once, and the dropped one not at all.
  EXPECT_EQ(told, std::vector<std::string>{large});
}

// A file larger than the largest game package an import takes is not read at all: its size is shown and
// the verdict says why at once. The file is sparse, so it costs the disk nothing.
TEST(LauncherIdentify, AFileLargerThanFourGibibytesIsRefusedWithoutReadingIt) {
  TemporaryFolder folder("identify-too-large");
  const std::string huge = folder.file("huge.wad");
  sablon::testing::write_bytes(huge, {1});
  // The u64 matters: 5 << 30 is 5368709120 and does not fit into 32 bits.
  std::filesystem::resize_file(huge, (u64{5} << 30));
  const TrelkLauncherCConfig host = bare_wii_host();
  ModelHolder m;
  m.init(nullptr, &host, huge.c_str());
  // No reading was started, so the verdict is checked right after init without a wait.
  EXPECT_FALSE(m->rom_identifying);
  EXPECT_EQ(m->rom_verdict, kRomUnreadable);
  // 5 GiB is 5120 MB, and times 8 that is 40960 Mbit.
  EXPECT_STREQ(m->rom_size_text, "5120.00 MB (40960 Mbit)");
  EXPECT_STREQ(m->rom_message, "This file is larger than 4 GiB, more than any game image this launcher reads.");
}

TEST(LauncherIdentify, SubchannelFilesAreNeverTakenAsTheImage) {
  TrelkLauncherCConfig host = bare_wii_host();
  ModelHolder m;
  m.init(nullptr, &host, nullptr);
  // No such file is created, so the refusal rests on the name alone, and the mixed case shows that
  // the extension is compared without regard to case.
  launcher_model_set_rom(m.get(), "game.SbI");
  EXPECT_FALSE(m->rom_loaded);
  EXPECT_STREQ(m->error_text, "Select a supported disc first, then select its matching SBI file.");
}

}  // namespace

namespace {

TEST(LauncherRomSources, ReadyOnlyWhenTheRequiredAndPrimarySourcesAreAccepted) {
  sablon::testing::LauncherTestHost host("wii");
  // The host's own digests and dumps are taken away, so the image's content is not checked against
  // anything here.
  host.config.expected_sha256_count = 0;
  host.config.expected_sha1_count = 0;
  host.config.has_expected_crc32 = 0;
  host.config.accepted_images = nullptr;
  host.config.accepted_image_count = 0;
  host.answer("rom_sources.count", 2);
  host.answer("rom_sources.get", 1);
  auto source = [](int primary, int required, int state, const char* path) {
    TrelkLauncherCRomSource s{};
    s.primary = primary;
    s.required = required;
    s.state = state;
    std::snprintf(s.path, sizeof s.path, "%s", path);
    return s;
  };
  // The primary source is accepted, in state 1, but the required one is still in state 0 and has
  // no path, so Play is not ready.
  host.add_record("rom_sources.get", source(1, 0, 1, "/games/game.wad"));
  host.add_record("rom_sources.get", source(0, 1, 0, ""));
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_STREQ(m->rom_path, "/games/game.wad");  // the first primary source gives the image
  EXPECT_FALSE(launcher_model_rom_sources_ready(m.get()));
  host.clear_records("rom_sources.get");
  host.add_record("rom_sources.get", source(1, 0, 1, "/games/game.wad"));
  host.add_record("rom_sources.get", source(0, 1, 1, "/games/extra.bin"));
  EXPECT_TRUE(launcher_model_rom_sources_ready(m.get()));
  host.clear_records("rom_sources.get");
  host.add_record("rom_sources.get", source(1, 0, -2, "/games/game.wad"));  // a state below the range
  host.add_record("rom_sources.get", source(0, 1, 1, "/games/extra.bin"));
  EXPECT_FALSE(launcher_model_rom_sources_ready(m.get()));
  // The refused records are still in place, but a count of 0 means there is nothing to wait for.
  host.answer("rom_sources.count", 0);
  EXPECT_TRUE(launcher_model_rom_sources_ready(m.get()));
}

TEST(LauncherRomSources, ATableThatCannotBeReadHoldsPlayBack) {
  TemporaryFolder folder("sources-gate");
  const std::string image = folder.file("game.wad");
  std::ofstream(image) << "game";
  // Static so that the callback, which captures nothing, can read it and each round can change it.
  static int count = 0;
  TrelkLauncherCRomSourceCallbacks table{};
  table.count = [](void*) { return count; };
  table.get = [](void*, int, TrelkLauncherCRomSource*, void*) { return 0; };
  table.set = [](void*, int, const char*) { return 0; };
  TrelkLauncherCConfig host = bare_wii_host();
  host.rom_sources = &table;
  ModelHolder m;
  m.init(nullptr, &host, image.c_str());
  // Shows first that the image alone would open Play, so each refusal below comes from the table.
  ASSERT_TRUE(launcher_model_can_launch(m.get()));  // a table that lists nothing holds nothing back
  // A count outside the range reads as 0 sources but must not be taken for a true 0, which would
  // be ready. The last value is the smallest int, written as a difference because 2147483648
  // itself does not fit into an int.
  for (const int wild : {9, 100, -1, -2147483647 - 1}) {
    count = wild;
    EXPECT_EQ(launcher_model_rom_source_count(m.get()), 0) << wild;
    EXPECT_FALSE(launcher_model_rom_sources_ready(m.get())) << wild;
    EXPECT_FALSE(launcher_model_can_launch(m.get())) << wild;
  }
  count = 0;
  // The count is back at 0, so only the missing function can hold Play back. The model works with
  // the host's table itself, so the change counts without another init.
  table.get = nullptr;  // an incomplete table
  EXPECT_FALSE(launcher_model_can_launch(m.get()));
}

}  // namespace
