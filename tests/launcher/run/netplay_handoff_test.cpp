// A match handed over through TRELK_NETPLAY_LAUNCH: the game's netplay table reads and settles the record,
// the answer goes to the ".status" file, and no window opens.
#include "launcher/run/netplay_handoff.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "launcher/api/settings.hpp"
#include "launcher/run/run.hpp"
#include "launcher_frame/stand_in_frame.hpp"
#include "launcher_host/launcher_host.hpp"
#include "platform/process.hpp"
#include "support/display_tools.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Hands a launch record to trelk_launcher_run_window through an environment variable and checks
// everything the run leaves behind: its result, the settings, the output path, the status file and
// the environment. The fixture connects two fake callbacks, parse_record and settle, whose
// behaviour comes from the globals below. SetUp puts those globals back to an accepted match, and
// a test changes them before it calls run. The status file is read through jq, so its escaping is
// checked by a separate JSON parser.
constexpr u32 kSession = 77;
constexpr s32 kSlot = 2;

// What the fake netplay table does with a record.
int g_parse_answer = 0;
const char* g_parse_message = "";
// Nonzero means success here, the reverse of g_parse_answer, where 0 accepts the record.
int g_settle_answer = 1;
// Goes into the first four bytes of the match. With 0 there the match counts as not settled, even
// when settle returns 1.
u32 g_settled_word = 1;
// Stays empty when the parser was never called, which the test of overlong paths relies on.
std::string g_record_seen;

int parse_record(void*, const char* record, char* message, int size) {
  g_record_seen = record;
  std::snprintf(message, static_cast<u64>(size), "%s", g_parse_message);
  return g_parse_answer;
}

// Fills the match by byte offset: the mark at 0, the slot at 4 and the session at 140, which is
// the upper half of word 17. Word 30 covers bytes 240 to 247, so a copy that stopped after the
// session would lose it.
int settle(void*, u64* match) {
  std::memcpy(reinterpret_cast<u8*>(match), &g_settled_word, 4);
  std::memcpy(reinterpret_cast<u8*>(match) + 4, &kSlot, 4);
  std::memcpy(reinterpret_cast<u8*>(match) + 140, &kSession, 4);
  match[30] = 0x1122334455667788ull;
  return g_settle_answer;
}

// What jq reads from a status file.
std::string jq(const std::vector<std::string>& args, const std::string& file) {
  std::vector<std::string> all = args;
  all.push_back(sablon::testing::display_path(file));
  return sablon::testing::tool_out("/usr/bin/jq", all);
}

// The environment that a child of this program is given, as the system's own lister prints it.
std::string child_environment() {
#ifdef _WIN32
  const std::string program = "C:\\windows\\system32\\cmd.exe";
  const std::vector<std::string> args = {"/c", "set"};
#else
  const std::string program = "/usr/bin/env";
  const std::vector<std::string> args;
#endif
  std::error_code error;
  const auto result = sablon::platform::run_process(program, args, {}, error);
  // If the lister fails the caller gets an empty text, in which its search finds nothing and
  // passes. This check is what fails the test in that case.
  EXPECT_TRUE(result && result->status == 0) << program << ": " << (result ? result->err : error.message());
  return result ? result->out : "";
}

// The members are public because the refusal cases change the fixture through a NetplayHandoff
// reference, and a derived test class may not reach protected members that way.
class NetplayHandoff : public ::testing::Test {
 public:
  void SetUp() override {
    host.config.netplay = &host.netplay;
    host.netplay.parse_launch_record = parse_record;
    host.netplay.settle_match = settle;
    host.answer("mods.clear_for_match", 1);
    g_parse_answer = 0;
    g_parse_message = "";
    g_settle_answer = 1;
    g_settled_word = 1;
    g_record_seen.clear();
    std::ofstream(record) << "{\"session\":77}";
    // A nonzero pattern makes stray writes visible, including a write of zeros.
    std::memset(&settings, 0x5a, sizeof settings);
  }
  void TearDown() override { sablon::testing::unset_environment("TRELK_NETPLAY_LAUNCH"); }

  int run(const char* path) {
    sablon::testing::set_environment("TRELK_NETPLAY_LAUNCH", path);
    return trelk_launcher_run_window("Launcher", &settings, &host.config, nullptr, "/games/disc.wad", out, sizeof out);
  }
  // With -r jq prints the bare string and a newline, hence the "\n" added to each expected reason.
  std::string why() { return jq({"-r", ".why"}, record + ".status"); }

  TemporaryFolder folder{"handoff"};
  // Must be declared after folder, since members are initialised in that order and this one uses
  // it.
  std::string record = folder.file("launch record.json");
  LauncherTestHost host{"psx"};
  LauncherSettings settings;
  char out[256] = "untouched";
};

TEST_F(NetplayHandoff, AcceptedRecordSettlesTheMatchWithoutAWindow) {
  // The record of frame runs is shared by the whole process, so only the difference counts.
  const int frames_before = sablon::testing::stand_in_frame_record().runs;
  EXPECT_EQ(run(record.c_str()), kRunLaunch);
  EXPECT_EQ(sablon::testing::stand_in_frame_record().runs, frames_before) << "no frame loop ran";
  EXPECT_EQ(g_record_seen, "{\"session\":77}");
  EXPECT_STREQ(out, "/games/disc.wad");
  // The upper half of this word holds the slot that settle wrote, so only the lower 32 bits are
  // compared.
  EXPECT_EQ(settings.netplay_match[0] & 0xffffffffu, 1u);
  EXPECT_EQ(settings.netplay_match[30], 0x1122334455667788ull) << "the whole record is kept";
  EXPECT_EQ(host.count("netplay.apply_match"), 1u);
  ASSERT_EQ(host.calls("mods.clear_for_match").size(), 1u);
  EXPECT_EQ(host.calls("mods.clear_for_match")[0].args[1], "/games/disc.wad");

  EXPECT_EQ(read_text(record + ".status"), "{\"ok\":true}\n");
  EXPECT_EQ(jq({".ok"}, record + ".status"), "true\n");

  EXPECT_EQ(std::getenv("TRELK_NETPLAY_LAUNCH"), nullptr);
  const std::string child_env = child_environment();
  EXPECT_EQ(child_env.find("TRELK_NETPLAY_LAUNCH"), std::string::npos) << "a later child does not see it";
}

TEST_F(NetplayHandoff, RefusalsAnswerWhyAndLeaveTheSettingsAlone) {
  struct Case {
    const char* label;
    void (*arrange)(NetplayHandoff&);
    std::string why;
  };
  // The parser's 1 and 3 both refuse, with a stock reason if it left no message. In the first row
  // quotes and backslash survive, while the newline comes back as a blank. An empty last_error
  // also drops the colon before it.
  const Case cases[] = {
      {"the game's own reason, quoted",
       [](NetplayHandoff&) { g_parse_answer = 1, g_parse_message = "bad \"seat\"\\\nline"; }, "bad \"seat\"\\ line"},
      {"no reason given", [](NetplayHandoff&) { g_parse_answer = 3; }, "the game refused the launch record"},
      {"settle fails with the game's error",
       [](NetplayHandoff& t) {
         g_settle_answer = 0;
         t.host.answer_text("netplay.last_error", "relay down");
       },
       "the game could not settle the match: relay down"},
      {"settled but not marked",
       [](NetplayHandoff& t) { g_settled_word = 0, t.host.answer_text("netplay.last_error", ""); },
       "the game could not settle the match"},
      {"mods not cleared", [](NetplayHandoff& t) { t.host.answer("mods.clear_for_match", 0); },
       "the game's mods could not be cleared for the match"},
      {"no netplay table", [](NetplayHandoff& t) { t.host.config.netplay = nullptr; },
       "this build of the game cannot start a match it did not negotiate itself; update the game"},
  };
  for (const Case& c : cases) {
    // Each case begins from a fresh setup in the same fixture object. SetUp does not reset the
    // answer for netplay.last_error, so the case after "relay down" sets it to empty itself.
    SetUp();
    c.arrange(*this);
    // Taken after arrange and before the run, so the comparison covers only what the run did.
    const LauncherSettings before = settings;
    EXPECT_EQ(run(record.c_str()), kRunQuit) << c.label;
    EXPECT_EQ(why(), c.why + "\n") << c.label;
    EXPECT_EQ(jq({".ok"}, record + ".status"), "false\n") << c.label;
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << c.label;
    EXPECT_STREQ(out, "untouched") << c.label;
    EXPECT_EQ(std::getenv("TRELK_NETPLAY_LAUNCH"), nullptr) << c.label;
  }
}

TEST_F(NetplayHandoff, RecordsThatCannotBeReadAreNamedInTheAnswer) {
  const std::string empty_record = folder.file("empty.json");
  std::ofstream{empty_record};
  EXPECT_EQ(run(empty_record.c_str()), kRunQuit);
  EXPECT_EQ(jq({"-r", ".why"}, empty_record + ".status"),
            "the launch record " + empty_record + " is empty or too large\n");

  const std::string large = folder.file("large.json");
  // The comma expression creates the file first, because resize_file needs an existing one. The
  // size is 4 MiB plus one byte: 4 * 1048576 + 1.
  std::filesystem::resize_file((std::ofstream{large}, large), 4194305);
  EXPECT_EQ(run(large.c_str()), kRunQuit);
  EXPECT_EQ(jq({"-r", ".why"}, large + ".status"), "the launch record " + large + " is empty or too large\n");

  const std::string missing = folder.file("missing.json");
  EXPECT_EQ(run(missing.c_str()), kRunQuit);
  EXPECT_EQ(jq({"-r", ".why"}, missing + ".status"), "cannot read the launch record " + missing + "\n");
}

// A path past the 1023 characters the hand-off keeps is refused whole: cut, it would name another record,
// and its answer would overwrite another file.
TEST_F(NetplayHandoff, RefusesARecordPathItWouldHaveToCut) {
  std::string cut_to = folder.path().string();
  while (cut_to.size() + 100 < 1023) cut_to += "/" + std::string(99, 'd');
  std::filesystem::create_directories(cut_to);
  // The extra 1 is for the slash. The loop leaves fewer than 100 characters to fill, so this name
  // stays short enough for common file systems.
  cut_to += "/" + std::string(1023 - cut_to.size() - 1, 'r');
  ASSERT_EQ(cut_to.size(), 1023u);
  // A real file at the cut path means that a hand-off which shortened the longer path would find a
  // record to read, and the checks below would notice.
  std::ofstream(cut_to) << "{}";
  const std::string longer = cut_to + "x.json";
  EXPECT_EQ(run(longer.c_str()), kRunQuit);
  EXPECT_EQ(g_record_seen, "") << "neither the cut record nor any other was read";
  EXPECT_FALSE(std::filesystem::exists(cut_to + ".status"));
  EXPECT_FALSE(std::filesystem::exists(longer + ".status"));
  EXPECT_EQ(std::getenv("TRELK_NETPLAY_LAUNCH"), nullptr);
}

TEST(NetplayStatusLine, EscapesQuotesAndBackslashesAndBlanksControlBytes) {
  using sablon::launcher::netplay_status_line;
  EXPECT_EQ(netplay_status_line(true, "ignored"), "{\"ok\":true}\n");
  EXPECT_EQ(netplay_status_line(true, "").size(), 12u);
  // The nine bytes include three control bytes in a row, 0x01, 0x1f and a tab, and each becomes
  // one blank, so the text keeps its spacing.
  EXPECT_EQ(netplay_status_line(false, std::string("a\"b\\c\x01\x1f\td", 9)),
            "{\"ok\":false,\"why\":\"a\\\"b\\\\c   d\"}\n");
}

}  // namespace
