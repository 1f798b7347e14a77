// The demo connects Wii Remote 1 over Bluetooth and follows what a script does with it: the pointer
// moves and A is pressed at the cycles the script names, and the input recording holds the same events;
// the script's keys reach it through the USB keyboard.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

TEST(DemoRemote, ConnectsAndFollowsTheScriptedPointerAndButtons) {
  TemporaryFolder folder("demo-remote");
  DemoProfile demo(folder.path());
  {
    std::ofstream script(folder.path() / "input.txt");
    script << "# the pointer on the left, then A pressed on the right\n"
              "0 0x0000 300 200\n"
              "100000000 keys 0x2C\n"
              "150000000 keys\n"
              "200000000 keys 0xE1 0x04   # shift and A\n"
              "250000000 0x0800 700 500\n";
  }
  const auto symbols = guest_symbols("demo");
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},
                         {"SABLON_INPUT_SCRIPT", (folder.path() / "input.txt").string()},
                         // The remote's Sync button makes it discoverable for the demo's inquiry.
                         {"SABLON_SYNC_CYCLES", "20000000"},
                         {"SABLON_USER_DIR", (folder.path() / "user").string()}};
  std::filesystem::create_directories(folder.path() / "user");
  std::ofstream(folder.path() / "user" / "diagnostics.cfg") << "1\n";
  const auto run = run_program(demo.arguments("300000000", dump_path), options);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dump = read_dump(dump_path);
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0) << run.err;
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_connected")), 1u) << run.err;
  EXPECT_GT(dump_word(dump, symbols.at("demo_remote_reports")), 0u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_buttons")), 0x0800u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_visible")), 1u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_x")), 700u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_y")), 500u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_keyboard_attached")), 1u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_key_events")), 3u) << "space, nothing, shift and A";
  EXPECT_EQ(dump_word(dump, symbols.at("demo_key")), 0x04u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_key_modifiers")), 0x02u) << "left shift";

  // The recording holds each scripted change, with the Sync press, at the cycles they reached the remote.
  std::vector<std::string> samples;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "user" / "diagnostics")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("I ", 0) == 0) samples.push_back(line);
    }
  }
  ASSERT_GE(samples.size(), 3u);
  const auto fields = [](const std::string& line) {
    std::vector<u64> out;
    std::istringstream in(line.substr(2));
    for (u64 v; in >> v;) out.push_back(v);
    return out;
  };
  bool synced = false;
  bool pressed = false;
  for (const std::string& line : samples) {
    const auto f = fields(line);
    ASSERT_GE(f.size(), 8u) << line;
    // cycles, controller, buttons, pointer x, y, visible, present, pairing request
    if (f[7] == 1) synced = f[0] >= 20000000 && f[0] < 20100000;
    if (f[2] == 0x0800) {
      pressed = true;
      EXPECT_GE(f[0], 250000000u) << line;
      EXPECT_LT(f[0], 250100000u) << line;
      EXPECT_EQ(f[3], 700u) << line;
      EXPECT_EQ(f[4], 500u) << line;
    }
  }
  EXPECT_TRUE(synced);
  EXPECT_TRUE(pressed);
}

}  // namespace
}  // namespace sablon::end_to_end
