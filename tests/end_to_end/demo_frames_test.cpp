// The demo with a renderer: each field it sends a frame through the gather pipe, the renderer's finish
// event lets it show that frame and send the next, and a scripted click changes the cube's colour.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

// The demo as the profile's title in `folder` for 300 million cycles (24 fields) with the stand-in renderer,
// unpaced and hidden, the remote's Sync button pressed early, and `environment` on top; the MEM1 it left.
std::vector<u8> run_demo(const std::filesystem::path& folder,
                         std::vector<std::pair<std::string, std::string>> environment) {
  DemoProfile demo(folder);
  const auto dump_path = folder / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {
      {"GCN_AUDIO", "0"}, {"SABLON_UNPACED", "1"}, {"MORVIK_RENDER_HIDDEN", "1"}, {"SABLON_SYNC_CYCLES", "20000000"}};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  auto arguments = demo.arguments("300000000", dump_path);
  for (const char* extra : {"--gx", STAND_IN_RENDERER}) arguments.emplace_back(extra);
  arguments.push_back((folder / "data").string());
  arguments.push_back((folder / "cache").string());
  const auto run = run_program(arguments, options);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto dump = read_dump(dump_path);
  EXPECT_EQ(static_cast<s32>(dump_word(dump, guest_symbols("demo").at("demo_error"))), 0) << run.err;
  return dump;
}

TEST(DemoFrames, TheRendererFinishesEachFrameAndAClickChangesTheColour) {
  TemporaryFolder folder("demo-frames");
  std::ofstream(folder.path() / "input.txt") << "0 0x0000 512 384\n250000000 0x0800 512 384\n";
  const auto log = folder.path() / "renderer.log";
  const auto dump = run_demo(folder.path(), {{"STAND_IN_RENDERER_LOG", log.string()},
                                             {"SABLON_INPUT_SCRIPT", (folder.path() / "input.txt").string()}});
  const auto symbols = guest_symbols("demo");
  // 300 million cycles are 24 fields; every field but the first few has its frame finished.
  const u32 frames = dump_word(dump, symbols.at("demo_frames"));
  EXPECT_GE(frames, 18u);
  EXPECT_LE(frames, 25u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_connected")), 1u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_colour")), 0xFF8020u) << "A was pressed once: orange";

  std::ifstream in(log);
  std::stringstream calls;
  calls << in.rdbuf();
  const auto finishes_at = calls.str().find("finishes=");
  ASSERT_NE(finishes_at, std::string::npos) << calls.str();
  EXPECT_GE(std::stoul(calls.str().substr(finishes_at + 9)), frames);
  // The frame buffer the demo shows is presented, at the size the video interface gives.
  EXPECT_NE(calls.str().find("present 640x480 stride=1280"), std::string::npos);
}

TEST(DemoFrames, TheRenderersMouseIsRemoteOnesPointerAndItsClickTheAButton) {
  TemporaryFolder folder("demo-mouse");
  const auto dump = run_demo(folder.path(), {{"STAND_IN_RENDERER_CLICK_AFTER", "12"}});
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_connected")), 1u);
  // The mouse at 0xB000 and 0xA000 of 0x10000 across the picture: 704 of the camera's 1024 and 480 of 768.
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_visible")), 1u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_x")), 704u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_pointer_y")), 480u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_remote_buttons")), 0x0800u) << "the left button is A";
  EXPECT_EQ(dump_word(dump, symbols.at("demo_colour")), 0xFF8020u) << "A was pressed: orange";
}

}  // namespace
}  // namespace sablon::end_to_end
