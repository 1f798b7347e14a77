// The game-run command line: what it accepts, how it reads numbers, and one sentence for each refusal.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include "platform/path_text.hpp"

namespace sablon::app {
namespace {

// The words start with the DOL's name: the program's own name is not among them.
std::vector<std::string> line(std::initializer_list<const char*> words) { return {words.begin(), words.end()}; }

TEST(CommandLine, ReadsTheRequiredArguments) {
  const auto parsed = parse_game_run(line({"game.dol", "1000", "mem1.bin", "0x80004060"}), false);
  ASSERT_TRUE(parsed.args) << parsed.error;
  EXPECT_EQ(parsed.args->dol, "game.dol");
  EXPECT_EQ(parsed.args->max_cycles, 1000u);
  EXPECT_EQ(parsed.args->mem1_output, "mem1.bin");
  EXPECT_EQ(parsed.args->stop_pc, 0x80004060u);
  // Without --ios-profile the profile is 37.
  EXPECT_EQ(parsed.args->ios_profile, 37u);
  EXPECT_FALSE(parsed.args->dsp || parsed.args->nand || parsed.args->gx || parsed.args->disc);
}

// The digits are read as hexadecimal even without a prefix, unlike MAX-CYCLES beside them, where
// 1000 means one thousand.
TEST(CommandLine, StopPcIsHexadecimalWithOrWithoutPrefixAndZeroMeansNone) {
  for (const char* text : {"80004060", "0x80004060", "0X80004060"}) {
    const auto parsed = parse_game_run(line({"a.dol", "1", "-", text}), false);
    ASSERT_TRUE(parsed.args) << text;
    EXPECT_EQ(parsed.args->stop_pc, 0x80004060u) << text;
    EXPECT_FALSE(parsed.args->mem1_output) << "\"-\" asks for no dump";
  }
  // A stop of "0" is accepted, but leaves stop_pc without a value instead of holding address 0.
  EXPECT_FALSE(parse_game_run(line({"a.dol", "1", "-", "0"}), false).args->stop_pc);
}

// The second argument of parse_game_run chooses the limit. Each pair holds the largest count that
// is accepted and the next one, which is refused: 500000000000 without the window, 62985600000000
// with it.
TEST(CommandLine, CycleLimitsDependOnTheWindow) {
  EXPECT_TRUE(parse_game_run(line({"a.dol", "500000000000", "-", "0"}), false).args);
  EXPECT_FALSE(parse_game_run(line({"a.dol", "500000000001", "-", "0"}), false).args);
  EXPECT_TRUE(parse_game_run(line({"a.dol", "62985600000000", "-", "0"}), true).args);
  EXPECT_FALSE(parse_game_run(line({"a.dol", "62985600000001", "-", "0"}), true).args);
}

// The positional groups come straight after the four required words, the DSP's two files before
// the NAND's folder, UID and GID; the named options follow. The UID and GID take decimal or a 0x
// prefix, so 0x1000 here and 4096 below are the same number.
TEST(CommandLine, ReadsTheOptionalGroups) {
  const auto parsed =
      parse_game_run(line({"a.dol", "5", "-", "0", "@hle", "@hle", "nand", "0x1000", "1", "--gx", "lib.so", "data",
                           "cache", "--ios-profile", "80", "--disc", "game.iso", "key.bin"}),
                     false);
  ASSERT_TRUE(parsed.args) << parsed.error;
  EXPECT_EQ(parsed.args->dsp->first, "@hle");
  EXPECT_EQ(parsed.args->nand->profile, "nand");
  EXPECT_EQ(parsed.args->nand->uid, 0x1000u);
  EXPECT_EQ(parsed.args->nand->gid, 1u);
  EXPECT_EQ(parsed.args->gx->library, "lib.so");
  EXPECT_EQ(parsed.args->gx->cache_dir, "cache");
  EXPECT_EQ(parsed.args->ios_profile, 80u);
  EXPECT_EQ(parsed.args->disc->common_key, "key.bin");

  // Three words after the required four are the NAND group alone, where the five above were both
  // groups. The first of them must not be taken for a DSP file.
  const auto nand_only = parse_game_run(line({"a.dol", "5", "-", "0", "nand", "4096", "0x31"}), false);
  ASSERT_TRUE(nand_only.args) << nand_only.error;
  EXPECT_FALSE(nand_only.args->dsp);
  EXPECT_EQ(nand_only.args->nand->gid, 0x31u);
}

// A file name that this host would read as something else is refused with the host's own sentence, in
// any place of the line that names a file; elsewhere the same texts are ordinary names.
TEST(CommandLine, RefusesFileNamesThatTheHostWouldReadOtherwise) {
  struct Case {
    std::vector<std::string> words;
    std::string name;
  };
  // Windows reads each of these names in its own way: a drive without a backslash is relative to
  // that drive's current folder, NUL and COM1 are devices even with an extension, a final dot is
  // dropped, two leading backslashes name a network share, and a colon within a name picks a
  // stream of the file. Each case puts its name in another group of the line, so that a group
  // whose check is dropped fails on its own.
  const std::vector<Case> cases = {
      {line({"C:game.dol", "5", "-", "0"}), "C:game.dol"},
      {line({"a.dol", "5", "C:\\dumps\\nul.bin", "0"}), "C:\\dumps\\nul.bin"},
      {line({"a.dol", "5", "-", "0", "rom.bin", "coef."}), "coef."},
      {line({"a.dol", "5", "-", "0", "\\\\server\\nand", "1", "1"}), "\\\\server\\nand"},
      {line({"a.dol", "5", "-", "0", "--gx", "lib.dll", "data:old", "cache"}), "data:old"},
      {line({"a.dol", "5", "-", "0", "--disc", "game.iso", "COM1"}), "COM1"},
  };
  for (const Case& c : cases) {
    // This check gives its sentence on every host, so the table itself is tested everywhere; only
    // whether the parser applies it depends on the host.
    const auto sentence = platform::windows_path_text_problem(c.name);
    ASSERT_TRUE(sentence) << c.name;
    const auto parsed = parse_game_run(c.words, false);
#ifdef _WIN32
    EXPECT_FALSE(parsed.args) << c.name;
    EXPECT_EQ(parsed.error, *sentence);
#else
    EXPECT_TRUE(parsed.args) << c.name << ": " << parsed.error;
#endif
  }
  // A full path with a drive and a backslash is an ordinary name on every host, so the colon alone
  // must not be refused.
  EXPECT_TRUE(parse_game_run(line({"C:\\games\\a.dol", "5", "-", "0", "@hle", "@hle"}), false).args);
}

TEST(CommandLine, RefusesWrongArgumentsWithOneSentence) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  // Each text is only the part of the sentence that tells its rule from the others, so the rest
  // may be reworded freely. Several cases lie just past a bound: 80004062 is two bytes past a
  // multiple of four, 100000000 in hexadecimal is 2^32 and no longer fits 32 bits, and the GID
  // 65536 is one more than 16 bits hold. In "--gx lib --disc a b" enough words follow --gx, but
  // the next option must not be taken as one of its three.
  const std::vector<Case> cases = {
      {line({}), "expected ORIGINAL-DOL"},
      {line({"a.dol", "5", "-"}), "expected ORIGINAL-DOL"},
      {line({"a.dol", "5", "-", "0", "extra"}), "expected ORIGINAL-DOL"},
      {line({"a.dol", "0", "-", "0"}), "MAX-CYCLES must be"},
      {line({"a.dol", "12x", "-", "0"}), "MAX-CYCLES must be"},
      {line({"a.dol", "-5", "-", "0"}), "MAX-CYCLES must be"},
      {line({"a.dol", "5", "-", "80004062"}), "word-aligned"},
      {line({"a.dol", "5", "-", "0x"}), "STOP-PC must be"},
      {line({"a.dol", "5", "-", "g0004000"}), "STOP-PC must be"},
      {line({"a.dol", "5", "-", "100000000"}), "STOP-PC must be"},
      {line({"a.dol", "5", "", "0"}), "MEM1-OUTPUT is empty"},
      {line({"a.dol", "5", "-", "0", "@hle", "rom.bin"}), "both \"@hle\""},
      {line({"a.dol", "5", "-", "0", "nand", "uid", "1"}), "UID must be"},
      {line({"a.dol", "5", "-", "0", "nand", "1", "65536"}), "GID must be"},
      {line({"a.dol", "5", "-", "0", "--gx", "lib", "data"}), "--gx takes three"},
      {line({"a.dol", "5", "-", "0", "--gx", "lib", "--disc", "a", "b"}), "--gx takes three"},
      {line({"a.dol", "5", "-", "0", "--ios-profile", "36"}), "--ios-profile takes"},
      {line({"a.dol", "5", "-", "0", "--disc", "game.iso"}), "--disc takes two"},
      {line({"a.dol", "5", "-", "0", "--fast"}), "unknown option --fast"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_game_run(c.words, false);
    EXPECT_FALSE(parsed.args) << c.error;
    // A search rather than a comparison, since the table holds fragments; on a failure the whole
    // sentence is printed.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace sablon::app
