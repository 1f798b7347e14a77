// The game package against the real program: a game.ini beside a copy of it, the demo packed into a WAD
// by the project's writer under a key made for the test, imported into the managed profile, checked with
// "--launcher-check", and run with the argument vector the hand-off builds.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../ios/tools.hpp"
#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "launch/game_run.hpp"
#include "platform/random.hpp"
#include "program_runner.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::end_to_end {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

constexpr u64 kDemo = 0x0001000153424c4eull;

struct Package {
  explicit Package(const fs::path& root) : folder(root / "package"), user(root / "user") {
    fs::create_directories(folder);
    fs::copy_file(SABLON_PROGRAM, program());
#ifdef _WIN32
    // A Windows program loads SDL from its own folder.
    fs::copy_file(fs::path(SABLON_PROGRAM).parent_path() / "SDL3.dll", folder / "SDL3.dll");
#endif
    sablon::testing::write_text(folder / "game.ini",
                                "[Game]\nBoot=0001000153424c4e\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\n"
                                "Ios=37\nImport=wad\nName=Sablon Demo\n");
  }
  fs::path program() const { return folder / fs::path(SABLON_PROGRAM).filename(); }
  platform::ProcessResult run(const std::vector<std::string>& arguments) const {
    platform::ProcessOptions options;
    options.environment = {{"SABLON_USER_DIR", user.string()}, {"GCN_AUDIO", "0"}};
    std::error_code error;
    auto result = platform::run_process(program().string(), arguments, options, error);
    EXPECT_TRUE(result) << error.message();
    return result.value_or(platform::ProcessResult{});
  }
  fs::path folder;
  fs::path user;
};

TEST(WadPackage, ImportsTheDemosWadChecksItAndRunsItAsTheInstalledTitle) {
  TemporaryFolder root{"wad-package"};
  const Package package{root.path()};
  import::AesKey key;
  platform::fill_random(key);
  sablon::testing::write_text(root.path() / "key.txt", import::encode_hex(key) + "\n");
  const fs::path wad = root.path() / "demo.wad";
  std::error_code error;
  const auto made = platform::run_process(
      MAKE_WAD, {"0001000153424c4e", "3031", (root.path() / "key.txt").string(), wad.string(), guest_dol("demo")}, {},
      error);
  ASSERT_TRUE(made && made->status == 0) << (made ? made->err : error.message());

  auto check = package.run({"--launcher-check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("No game WAD has been imported yet"), std::string::npos) << check.out;

  std::string sentence;
  fs::create_directories(package.user);
  ASSERT_TRUE(import::import_game_wad(
      {.wad = wad, .user_folder = package.user, .title_id = kDemo, .uid = 0x1000, .gid = 0x3031}, key, sentence))
      << sentence;
  check = package.run({"--launcher-check", "--cycles", "1000", "-"});
  ASSERT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_TRUE(check.out.starts_with("{\"launcher_check\":\"ok\"")) << check.out;
  EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 1) << check.out;

  // The hand-off's argument vector runs the installed title, which counts its first start in its profile.
  const auto ini = launch::open_title_package(package.folder, sentence);
  ASSERT_TRUE(ini) << sentence;
  const auto game = launch::verify_installation(*ini, package.user, sentence);
  ASSERT_TRUE(game) << sentence;
  const auto dump = root.path() / "mem1.bin";
  const auto run = package.run(
      launch::game_run_arguments(*ini, package.user, *game, {.cycles = 364500000, .mem1_output = dump.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), symbols.at("demo_error"))), 0) << run.err;
  EXPECT_EQ(dump_word(read_dump(dump), symbols.at("demo_starts")), 1u);
  const auto starts = game->profile / "title/00010001/53424c4e/data/starts";
  const auto xxd = sablon::ios::testing::run_kept_tool("xxd -p starts", {{"starts", read_dump(starts)}});
  EXPECT_EQ(xxd.output, "00000001\n");

  // A boot content changed after the import is refused, with the reason on the JSON line.
  auto boot = read_dump(game->boot_content);
  boot[0x200] ^= 1;
  sablon::testing::write_text(game->boot_content, std::string(boot.begin(), boot.end()));
  check = package.run({"--launcher-check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("has changed since it was imported"), std::string::npos) << check.out;

  const auto menu = package.run({"--menu-launcher-check"});
  EXPECT_EQ(menu.status, 2);
  EXPECT_NE(menu.err.find("the System Menu package is not part of this build"), std::string::npos) << menu.err;
}

u64 be(const std::vector<u8>& bytes, std::size_t at, int width) {
  u64 value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes.at(at + i);
  return value;
}

std::string hex_of(const std::vector<u8>& bytes, std::size_t at, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += fmt::format("{:02x}", bytes.at(at + i));
  return text;
}

std::string tool(const char* program, const std::vector<std::string>& arguments) {
  std::error_code error;
  const auto result = platform::run_process(program, arguments, {}, error);
  EXPECT_TRUE(result && result->status == 0) << program << ": " << (result ? result->err : error.message());
  return result ? result->out : "";
}

// The demo's WAD, taken apart here by its published layout and decrypted by openssl: every content's
// SHA-1 from sha1sum is the one its TMD lists.
TEST(WadPackage, OpensslAndSha1sumConfirmTheDemosWadAgainstItsTmd) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder root{"wad-openssl"};
  import::AesKey key;
  platform::fill_random(key);
  const std::string common_hex = import::encode_hex(key);
  sablon::testing::write_text(root.path() / "key.txt", common_hex + "\n");
  const fs::path wad_path = root.path() / "demo.wad";
  tool(MAKE_WAD,
       {"0001000153424c4e", "3031", (root.path() / "key.txt").string(), wad_path.string(), guest_dol("demo")});
  const std::vector<u8> wad = read_dump(wad_path);

  // The header's section sizes; each section starts on a 64-byte boundary.
  auto align = [](u64 at) { return (at + 63) & ~u64{63}; };
  ASSERT_EQ(be(wad, 0, 4), 0x20u);
  const u64 ticket_at = align(align(align(0x20) + be(wad, 8, 4)) + be(wad, 12, 4));
  const u64 tmd_at = align(ticket_at + be(wad, 16, 4));
  u64 content_at = align(tmd_at + be(wad, 20, 4));
  // RSA-2048 signed ticket and TMD: the title key and title id at 0x1BF and 0x1DC of the ticket, the
  // content count at 0x1DE of the TMD and its 36-byte records from 0x1E4.
  ASSERT_EQ(be(wad, ticket_at, 4), 0x00010001u);
  EXPECT_EQ(hex_of(wad, ticket_at + 0x1DC, 8), "0001000153424c4e");
  const fs::path sealed_key = root.path() / "title-key.enc";
  sablon::testing::write_text(sealed_key,
                              std::string(wad.begin() + ticket_at + 0x1BF, wad.begin() + ticket_at + 0x1CF));
  const fs::path title_key = root.path() / "title-key";
  tool("/usr/bin/openssl", {"enc", "-d", "-aes-128-cbc", "-nopad", "-K", common_hex, "-iv",
                            hex_of(wad, ticket_at + 0x1DC, 8) + "0000000000000000", "-in", sealed_key.string(), "-out",
                            title_key.string()});
  const std::vector<u8> key_bytes = read_dump(title_key);
  ASSERT_EQ(key_bytes.size(), 16u);
  const std::string title_key_hex = hex_of(key_bytes, 0, 16);

  const u64 count = be(wad, tmd_at + 0x1DE, 2);
  ASSERT_GE(count, 1u);
  for (u64 i = 0; i < count; ++i) {
    const u64 record = tmd_at + 0x1E4 + 36 * i;
    const u64 index = be(wad, record + 4, 2);
    const u64 size = be(wad, record + 8, 8);
    const u64 stored = (size + 15) & ~u64{15};
    const fs::path sealed = root.path() / fmt::format("content{}.enc", i);
    sablon::testing::write_text(sealed, std::string(wad.begin() + content_at, wad.begin() + content_at + stored));
    const fs::path plain = root.path() / fmt::format("content{}", i);
    tool("/usr/bin/openssl",
         {"enc", "-d", "-aes-128-cbc", "-nopad", "-K", title_key_hex, "-iv",
          fmt::format("{:04x}", index) + std::string(28, '0'), "-in", sealed.string(), "-out", plain.string()});
    fs::resize_file(plain, size);
    const std::string sum = tool("/usr/bin/sha1sum", {plain.string()});
    EXPECT_EQ(sum.substr(0, 40), hex_of(wad, record + 16, 20)) << "content " << i;
    content_at = align(content_at + stored);
  }
}

}  // namespace
}  // namespace sablon::end_to_end
