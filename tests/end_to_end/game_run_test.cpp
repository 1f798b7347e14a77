// The real program, on guest programs of our own: it runs them to their stop address, leaves their MEM1
// as the guest left it, reports one statistics line, and refuses bad input with one sentence and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ios/fs/wii_fs_record.hpp"
#include "platform/path_text.hpp"
#include "program_runner.hpp"
#include "support/linux_tools.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

TEST(GameRun, RunsAProgramToItsStopAddressAndDumpsMem1) {
  TemporaryFolder folder("game-run");
  const auto symbols = guest_symbols("kit_sample");
  const auto dump_path = folder.path() / "mem1.bin";
  for (const std::string& stop : {hex(symbols.at("_exit")), "0x" + hex(symbols.at("_exit"))}) {
    const auto run = run_program({guest_dol("kit_sample"), "100000", dump_path.string(), stop});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"reason\":\"stop-pc\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"pc\":\"" + hex(symbols.at("_exit")) + "\""), std::string::npos) << run.out;
    const auto dump = read_dump(dump_path);
    EXPECT_EQ(dump.size(), 24u << 20);
    // sum of the table 0xAAAAAAAA, plus 63, plus 's'.
    EXPECT_EQ(dump_word(dump, symbols.at("guest_exit_code")), 0xAAAAAAAAu + 63 + 's');
    EXPECT_EQ(dump_word(dump, 0x80000020), 0x0D15EA5Eu) << "the boot globals are there";
    EXPECT_EQ(dump_word(dump, 0x80003140) >> 16, 37u) << "the default IOS";
  }
}

// The program's own arguments are UTF-8 text however the system hands them over: a program and a dump
// in a folder named beyond ASCII (beyond any one code page, too) are the files they name.
TEST(GameRun, PathsBeyondAsciiOnTheCommandLineNameTheirFiles) {
  TemporaryFolder folder("game-run-names");
  const auto place = folder.path() / platform::path_from_utf8("Jos\xC3\xA9 \xD0\x96\xE6\x97\xA5");
  std::filesystem::create_directories(place);
  std::filesystem::copy_file(platform::path_from_utf8(guest_dol("kit_sample")), place / "kit.dol");
  const auto dump_path = place / "mem1.bin";
  const auto symbols = guest_symbols("kit_sample");
  const auto run = run_program({platform::path_to_utf8(place / "kit.dol"), "100000", platform::path_to_utf8(dump_path),
                                hex(symbols.at("_exit"))});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"stop-pc\""), std::string::npos) << run.out;
  EXPECT_EQ(read_dump(dump_path).size(), 24u << 20);
}

TEST(GameRun, StopsAtTheCycleLimitAndReportsIt) {
  const auto run = run_program({guest_dol("kit_sample"), "100", "-", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"cycle-limit\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"cycles\":100,"), std::string::npos) << run.out;
}

TEST(GameRun, AnIosRequestTravelsThroughTheIpcRegistersWithTheConsolesTiming) {
  TemporaryFolder folder("game-run-ipc");
  const auto symbols = guest_symbols("e2e_ipc_roundtrip");
  const auto dump_path = folder.path() / "mem1.bin";
  const auto run = run_program({guest_dol("e2e_ipc_roundtrip"), "10000000", dump_path.string(),
                                hex(symbols.at("_exit")), "--ios-profile", "80"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dump = read_dump(dump_path);
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("guest_exit_code"))), 0) << "the first descriptor";
  EXPECT_EQ(dump_word(dump, symbols.at("reply_marker")), 8u);
  EXPECT_EQ(dump_word(dump, symbols.at("reply_address_matches")), 1u);
  // Acknowledged no earlier than 6000 cycles after the doorbell and replied 6000 after that, in time-base
  // ticks of 12 cycles; each step seen no more than one domain deadline late.
  const u32 ticks = dump_word(dump, symbols.at("round_trip_ticks"));
  EXPECT_GE(ticks, 12000u / 12);
  EXPECT_LE(ticks, (12000u + 2 * 15360 + 2 * 1200) / 12);
  EXPECT_NE(run.out.find("\"ios_replies\":1"), std::string::npos) << run.out;
  EXPECT_EQ(dump_word(dump, 0x80003140) >> 16, 80u);
}

TEST(GameRun, DisplayInterruptsReachTheGuestsExternalInterruptHandler) {
  TemporaryFolder folder("game-run-interrupts");
  const auto symbols = guest_symbols("e2e_vi_interrupts");
  const auto dump_path = folder.path() / "mem1.bin";
  // Three frames of 525 lines and a little more.
  const auto run = run_program(
      {guest_dol("e2e_vi_interrupts"), std::to_string(4 * 525 * 46332), dump_path.string(), hex(symbols.at("_exit"))});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"stop-pc\""), std::string::npos) << run.out;
  const auto dump = read_dump(dump_path);
  EXPECT_EQ(dump_word(dump, symbols.at("guest_exit_code")), 3u);
  // The third interrupt came at line 100 of the third frame; the program looked soon after.
  const u32 line = dump_word(dump, symbols.at("line_when_done"));
  EXPECT_GE(line, 100u);
  EXPECT_LE(line, 102u);
}

TEST(GameRun, AFailedDeviceEndsTheRunWithTheStopStatus) {
  // A request that no device serves ends the run; the guest never sees the reply.
  const auto symbols = guest_symbols("e2e_unknown_device");
  const auto run = run_program({guest_dol("e2e_unknown_device"), "10000000", "-", hex(symbols.at("_exit"))});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find("device domain 00000004 failed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"device-failure\""), std::string::npos) << run.out;
}

TEST(GameRun, RefusesBadInputWithOneSentenceAndStatusTwo) {
  TemporaryFolder folder("game-run-bad");
  const auto truncated = folder.path() / "short.dol";
  {
    std::ofstream out(truncated, std::ios::binary);
    out << std::string(100, '\0');
  }
  const auto kept = folder.path() / "kept.bin";
  {
    std::ofstream out(kept, std::ios::binary);
    out << "keep";
  }
  const auto blank = folder.path() / "blank.iso";
  {
    std::ofstream out(blank, std::ios::binary);
    out << std::string(0x1000, '\0');
  }
  // A managed profile whose metadata table is not one.
  const auto damaged = folder.path() / "damaged";
  std::filesystem::create_directories(damaged);
  {
    std::ofstream marker(damaged / std::string(nand::kProfileMarkerName), std::ios::binary);
    marker << nand::kProfileMarker << "\n";
    std::ofstream table(damaged / "fst.bin", std::ios::binary);
    table << std::string(300, '\x5A');
  }
  const auto key = folder.path() / "key.bin";
  {
    std::ofstream out(key, std::ios::binary);
    out << std::string(16, '\x2A');
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string sentence;
    std::vector<std::pair<std::string, std::string>> environment = {};
  };
  const std::vector<Case> cases = {
      {{}, "usage: sablon-native"},
      {{"a.dol", "0", "-", "0"}, "MAX-CYCLES must be"},
      {{(folder.path() / "missing.dol").string(), "10", "-", "0"}, "cannot read the program"},
      {{truncated.string(), "10", "-", "0"}, "short.dol is truncated"},
      {{guest_dol("kit_sample"), "10", "-", "0", (folder.path() / "nand").string(), "1", "1"},
       "cannot mount the NAND profile " + (folder.path() / "nand").string() + ": it is not a folder."},
      {{guest_dol("kit_sample"), "10", "-", "0", damaged.string(), "1", "1"},
       "cannot mount the NAND profile " + damaged.string() + ": its metadata table fst.bin is damaged."},
      {{guest_dol("kit_sample"), "10", "-", "0", truncated.string(), kept.string()}, "DSP ROM image"},
      {{guest_dol("kit_sample"), "10", "-", "0", "--disc", truncated.string(), kept.string()},
       "common key " + kept.string() + " must be 16 bytes, not 4"},
      {{guest_dol("kit_sample"), "10", "-", "0", "--disc", truncated.string(), key.string()},
       "disc image " + truncated.string() + " is too short"},
      {{guest_dol("kit_sample"), "10", "-", "0", "--disc", blank.string(), key.string()}, "is not a Wii disc image"},
      {{guest_dol("kit_sample"), "10", "-", "0"},
       "the input script " + (folder.path() / "none.txt").string() + " cannot be read",
       {{"SABLON_INPUT_SCRIPT", (folder.path() / "none.txt").string()}}},
      {{guest_dol("kit_sample"), "10", "-", "0"},
       "the input script " + kept.string() + " is not an input script: line 1: the cycle is not a decimal number",
       {{"SABLON_INPUT_SCRIPT", kept.string()}}},
      {{guest_dol("kit_sample"), "10", "-", "0"},
       "SABLON_SYNC_CYCLES: \"soon\" is not a decimal guest cycle",
       {{"SABLON_SYNC_CYCLES", "soon"}}},
  };
  for (const Case& c : cases) {
    platform::ProcessOptions options;
    options.environment = c.environment;
    const auto run = run_program(c.arguments, options);
    EXPECT_EQ(run.status, 2) << c.sentence;
    EXPECT_NE(run.err.find(c.sentence), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no statistics for a run that never started";
  }

  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nand")) << "a missing profile is not made";
  std::error_code read_error;
  EXPECT_EQ(platform::read_file(damaged / "fst.bin", read_error).value_or(std::vector<u8>{}),
            std::vector<u8>(300, 0x5A))
      << "a damaged table is left as it was";
  EXPECT_FALSE(std::filesystem::exists(damaged / "tmp"));

  // A dump that cannot be written fails the run, after it ran, and harms nothing.
  const auto run =
      run_program({guest_dol("kit_sample"), "10", (folder.path() / "no" / "such" / "mem1.bin").string(), "0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write the MEM1 dump to"), std::string::npos) << run.err;
  std::error_code error;
  EXPECT_EQ(platform::read_file(kept, error).value_or(std::vector<u8>{}).size(), 4u);
}

}  // namespace
}  // namespace sablon::end_to_end

namespace sablon::end_to_end {
namespace {

TEST(GameRun, AnInterruptEndsTheRunInOrderWithItsDumpWritten) {
  SABLON_SKIP_ON_WINDOWS("a Windows program has no interrupt signal for another process to send it");
  sablon::testing::TemporaryFolder folder("game-run-interrupt");
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.signal_after_ms = 1500;
  options.signal = 2;  // SIGINT
  // The interrupt's clock starts once the program has its handler, however long its start takes.
  options.signal_clock_starts = [] { return child_catches(2); };
  // The audio tone never stops by itself; a long cycle limit leaves only the interrupt to end it.
  const auto run = run_program({guest_dol("e2e_audio_tone"), "400000000000", dump_path.string(), "0"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"interrupted\""), std::string::npos) << run.out;
  EXPECT_EQ(read_dump(dump_path).size(), 24u << 20);
}

#ifdef _WIN32
// The program is one of the desktop, which opens no console window beside its own (the subsystem field of
// its image's optional header), and its lines still reach the pipes it is started with.
TEST(GameRun, OnWindowsTheProgramOpensNoConsoleAndStillWritesToItsPipes) {
  std::ifstream image(SABLON_PROGRAM, std::ios::binary);
  std::vector<unsigned char> bytes(4096);
  image.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_GE(image.gcount(), 0x40);
  const auto word = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  const std::size_t header = word(0x3C) | static_cast<std::size_t>(word(0x3E)) << 16;
  ASSERT_LT(header + 4 + 20 + 70, bytes.size());
  constexpr int kWindowsGui = 2;
  EXPECT_EQ(word(header + 4 + 20 + 68), kWindowsGui);

  const auto stopped = run_program({guest_dol("kit_sample"), "100", "-", "0"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_NE(stopped.out.find("\"reason\":\"cycle-limit\""), std::string::npos) << stopped.out;
  const auto refused = run_program({"--no-such-option"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("usage: sablon-native"), std::string::npos) << refused.err;
}
#endif

}  // namespace
}  // namespace sablon::end_to_end
