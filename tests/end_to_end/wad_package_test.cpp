// The game package against the real program: a game.ini beside a copy of it, the demo packed into a WAD
// by the project's writer under a key made for the test, imported into the managed profile, checked with
// "--launcher-check", and run with the argument vector the hand-off builds.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "import/common_key.hpp"
#include "import/hex_text.hpp"
#include "import/title_install.hpp"
#include "launch/game_run.hpp"
#include "platform/random.hpp"
#include "program_runner.hpp"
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
    sablon::testing::write_text(folder / "game.ini",
                                "[Game]\nBoot=0001000153424c4e\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\n"
                                "Ios=37\nImport=wad\nName=Sablon Demo\n");
  }
  fs::path program() const { return folder / "sablon-native"; }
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
  const auto xxd = platform::run_process("/usr/bin/xxd", {"-p", starts.string()}, {}, error);
  ASSERT_TRUE(xxd) << error.message();
  EXPECT_EQ(xxd->out, "00000001\n");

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

}  // namespace
}  // namespace sablon::end_to_end
