// The program with a guest's pages translated and built in ends that guest's run with the same MEM1
// as the program that interprets every instruction, and its statistics say which did which.
#include <gtest/gtest.h>

#include "program_runner.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

// Reads the digits after the quoted name and colon, so "cycles":120, gives 120, as parsing stops
// at the comma. The quotes keep a name from matching the tail of a longer one. A missing name
// fails the test and gives 0, and the remaining checks still run.
u64 statistic(const std::string& out, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = out.find(key);
  EXPECT_NE(at, std::string::npos) << name << " in " << out;
  return at == std::string::npos ? 0 : std::stoull(out.substr(at + key.size()));
}

TEST(TranslatedRun, EndsWithTheSameMemoryAsTheInterpretedRun) {
  TemporaryFolder folder("translated-run");
  const auto symbols = guest_symbols("e2e_translated_work");
  // The empty third argument is the dump path, which with_dump fills in for each run. The last is
  // the stop address, the guest's _exit.
  const std::vector<std::string> arguments = {guest_dol("e2e_translated_work"), "2000000000", "",
                                              hex(symbols.at("_exit"))};
  // Works on a copy, so both runs get the same arguments except for the dump's name.
  auto with_dump = [&](const std::string& name) {
    auto a = arguments;
    a[2] = (folder.path() / name).string();
    return a;
  };
  std::error_code error;
  // Calls run_process directly because run_program can start only SABLON_PROGRAM, and the second
  // run needs the other build.
  const auto interpreted = platform::run_process(SABLON_PROGRAM, with_dump("interpreted.bin"), {}, error);
  ASSERT_TRUE(interpreted) << error.message();
  const auto translated = platform::run_process(SABLON_TRANSLATED_PROGRAM, with_dump("translated.bin"), {}, error);
  ASSERT_TRUE(translated) << error.message();
  ASSERT_EQ(interpreted->status, 0) << interpreted->err;
  ASSERT_EQ(translated->status, 0) << translated->err;
  EXPECT_NE(interpreted->out.find("\"reason\":\"stop-pc\""), std::string::npos) << interpreted->out;
  EXPECT_NE(translated->out.find("\"reason\":\"stop-pc\""), std::string::npos) << translated->out;

  const auto interpreted_dump = read_dump(folder.path() / "interpreted.bin");
  const auto translated_dump = read_dump(folder.path() / "translated.bin");
  // Checked before any word is read, so the offsets below lie inside the dump.
  ASSERT_EQ(interpreted_dump.size(), 0x1800000u);
  // Offsets are four times the index in work_results: 20 is entry 5, which the guest's main stores
  // last.
  EXPECT_EQ(dump_word(interpreted_dump, symbols.at("work_results") + 20), 0x600DF00Du) << "the work ran to its end";
  // The IOS round trip answered: a descriptor, then a successful close.
  EXPECT_GE(static_cast<s32>(dump_word(interpreted_dump, symbols.at("work_results") + 12)), 0);
  EXPECT_EQ(dump_word(interpreted_dump, symbols.at("work_results") + 16), 0u);
  // The guest packs both answers as 1 << 8 | 2 = 0x102. Had the old instruction still run after
  // the rewrite, this would be 0x101.
  EXPECT_EQ(dump_word(interpreted_dump, symbols.at("work_results") + 24), 0x102u) << "the old word, then the new";
  // The counter is raised only on a mismatch, and its old value is 0 just once, so first keeps the
  // lowest differing address.
  std::size_t differences = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < interpreted_dump.size() && i < translated_dump.size(); ++i) {
    if (interpreted_dump[i] != translated_dump[i] && differences++ == 0) first = i;
  }
  // The loop stops at the shorter dump, so a cut-off one could otherwise pass with no differences.
  EXPECT_EQ(translated_dump.size(), interpreted_dump.size());
  EXPECT_EQ(differences, 0u) << "first at physical " << hex(static_cast<u32>(first));

  EXPECT_EQ(statistic(interpreted->out, "translated_instructions"), 0u);
  EXPECT_EQ(statistic(interpreted->out, "page_binds"), 0u);
  const u64 interpreted_total = statistic(interpreted->out, "interpreted_instructions");
  const u64 native = statistic(translated->out, "translated_instructions");
  // Equal memory alone would also hold if the second program interpreted everything; the binds and
  // the count below rule that out.
  EXPECT_GT(statistic(translated->out, "page_binds"), 0u);
  // Nearly all of the work runs translated; the same instructions retire either way.
  EXPECT_GT(native, interpreted_total * 9 / 10);
  EXPECT_EQ(native + statistic(translated->out, "interpreted_instructions"), interpreted_total);
  EXPECT_EQ(statistic(translated->out, "cycles"), statistic(interpreted->out, "cycles"));
}

}  // namespace
}  // namespace sablon::end_to_end
