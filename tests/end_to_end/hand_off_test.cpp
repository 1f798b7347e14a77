// A title launched through ES takes the running title's place in the same process: the driver boots the
// launched title's own program from the NAND profile, under the IOS it asks for.
#include <gtest/gtest.h>

#include "program_runner.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::ProfileBuilder;
using sablon::testing::TemporaryFolder;
using sablon::testing::TitleSpec;

constexpr u64 kSecondTitle = 0x0001000153424C4Eull;

TEST(TitleHandOff, AnEsLaunchBootsTheLaunchedTitleInTheSameRun) {
  TemporaryFolder folder("hand-off");
  const auto second = read_dump(guest_dol("e2e_second_title"));
  TitleSpec title;
  title.title_id = kSecondTitle;
  title.ios_title_id = 0x0000000100000050;  // IOS 80
  title.contents = {{0x00000000, 0, false, second}};
  ProfileBuilder profile(folder.path() / "nand");
  profile.title(title).uid(kSecondTitle, 0x1000);

  const auto dump_path = folder.path() / "mem1.bin";
  const auto run = run_program({guest_dol("e2e_launch_title"), "50000000", dump_path.string(), "0",
                                (folder.path() / "nand").string(), "0x1000", "0x3031"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("{\"sablon_boot\":\"title\",\"title\":\"0001000153424c4e\"}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\"sablon_launch\":\"title\",\"title\":\"0001000153424c4e\",\"ios\":80"), std::string::npos)
      << run.out << run.err;
  // The statistics are the whole run's: the first title's three replies (open, ticket count, ticket views)
  // and none of the second's, which makes no request.
  EXPECT_NE(run.out.find("\"ios_replies\":3,"), std::string::npos) << run.out;
  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("e2e_second_title");
  EXPECT_EQ(dump_word(dump, symbols.at("second_title_mark")), 0x5EC0DD00u) << run.err;
  EXPECT_EQ(dump_word(dump, symbols.at("second_title_ios")) >> 16, 80u);
  EXPECT_EQ(dump_word(dump, symbols.at("guest_exit_code")), 2u);
}

}  // namespace
}  // namespace sablon::end_to_end
