// The run's window as the display sees it: a title launched through ES takes over the renderer's window
// in the same process, and closing that window ends the run in order with the title's save written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "end_to_end/demo_profile.hpp"
#include "end_to_end/gpu/window_capture.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

// As in the demo's window tests: Xlib stays loaded to the end, for the sanitizer builds' leak checker.
const std::pair<std::string, std::string> kXlibKept{"LD_PRELOAD", "libX11.so.6"};

std::vector<std::string> with_renderer(std::vector<std::string> arguments, const std::filesystem::path& folder) {
  for (const std::string& extra :
       {std::string("--gx"), std::string(RENDERER_LIBRARY), (folder / "data").string(), (folder / "cache").string()}) {
    arguments.push_back(extra);
  }
  return arguments;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t found = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++found;
  return found;
}

// A small launcher program boots first and hands over to the demo, installed as the title it launches.
TEST(HandOffWindow, TheLaunchedTitleDrawsInTheSameProcessAndWindow) {
  TemporaryFolder folder("hand-off-window");
  DemoProfile demo(folder.path());
  const auto dump_path = folder.path() / "mem1.bin";
  const auto events = folder.path() / "events.txt";
  auto arguments = demo.arguments("1458000000", dump_path);
  arguments[0] = guest_dol("e2e_launch_title");
  arguments = with_renderer(arguments, folder.path());
  // The display's own account of its top-level windows while the program runs, around its pictures. The
  // program starts once the account has reported a change of the test's own to the root window, however
  // long the watcher takes to start.
  const std::string script =
      "xev -root -event substructure -event property >\"$EVENTS\" & watch=$!\n"
      "until grep -q PropertyNotify \"$EVENTS\"; do\n"
      "  xprop -root -f SABLON_WATCHED 8s -set SABLON_WATCHED yes\n"
      "  sleep 0.05\n"
      "done\n"
      "\"$@\"; status=$?\n"
      "kill \"$watch\"\n"
      "exit \"$status\"\n";
  std::vector<std::string> shell{"-c", script, "watch", SABLON_PROGRAM};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"EVENTS", events.string()}, kXlibKept};
  const auto run = run_capturing("/bin/bash", shell, folder.path(), options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("{\"sablon_launch\":\"title\",\"title\":\"0001000153424c4e\""), std::string::npos) << run.out;
  EXPECT_EQ(count(run.out, "\"sablon_run\":\"end\""), 1u) << "one process ran both titles: " << run.out;

  // One window was shown, and only once: the hand-off kept it rather than making a new one.
  const std::string log = read_text(events);
  ASSERT_GE(count(log, "Notify event"), 1u) << "xev saw nothing of the display (scripts/setup installs it)";
  EXPECT_EQ(count(log, "MapNotify event"), 1u) << log;

  // The launched demo's frames, in memory and in that window.
  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  EXPECT_GE(dump_word(dump, symbols.at("demo_frames")), 30u) << run.err;
  int pictured = 0;
  for (const Screen& screen : captured_screens(folder.path())) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    const Rgb corner = screen.at(box.left + box.width() / 10, box.top + box.height() / 10);
    pictured += std::abs(corner.r - 16) <= 4 && std::abs(corner.g - 32) <= 4 && std::abs(corner.b - 64) <= 4;
  }
  EXPECT_GE(pictured, 1) << "the demo's clear colour never filled the window";
}

// Closing the window through a window manager, as a user does, ends the run like the end of its cycles:
// status 0, its dump written before the statistics line, and the demo's count of starts saved in the NAND.
TEST(HandOffWindow, ClosingTheWindowEndsTheRunInOrderWithTheSaveIntact) {
  TemporaryFolder folder("close-window");
  DemoProfile demo(folder.path());
  const auto dump_path = folder.path() / "mem1.bin";
  const auto arguments = with_renderer(demo.arguments("400000000000", dump_path), folder.path());
  const std::string script =
      "openbox --sm-disable >/dev/null 2>&1 &\n"
      "\"$@\" & run=$!\n"
      "(sleep 60; kill -INT \"$run\") >/dev/null 2>&1 & guard=$!\n"
      "window=$(xdotool search --sync --onlyvisible --pid \"$run\" | head -n 1)\n"
      // The window manager may take a while to manage the window on a busy machine: ask again until
      // the run has ended.
      "while kill -0 \"$run\" 2>/dev/null; do\n"
      "  sleep 2\n"
      "  timeout 5 xdotool windowactivate --sync \"$window\" key --clearmodifiers alt+F4 2>/dev/null\n"
      "done\n"
      "wait \"$run\"; status=$?\n"
      "kill \"$guard\"\n"
      "openbox --exit\n"
      "exit \"$status\"\n";
  std::vector<std::string> shell{"-c", script, "close", SABLON_PROGRAM};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, kXlibKept};
  std::error_code error;
  const auto run = platform::run_process("/bin/bash", shell, options, error);
  ASSERT_TRUE(run) << error.message();
  EXPECT_EQ(run->status, 0) << run->err;
  EXPECT_NE(run->out.find("\"reason\":\"window-closed\""), std::string::npos) << run->out << run->err;
  EXPECT_EQ(run->out.rfind("{\"sablon_run\":\"end\""), run->out.rfind("{")) << "the statistics come last";

  const auto dump = read_dump(dump_path);
  ASSERT_EQ(dump.size(), 24u << 20);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  EXPECT_GE(dump_word(dump, symbols.at("demo_frames")), 1u);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_starts")), 1u);
  const auto saved = demo.builder.read("/title/00010001/53424c4e/data/starts");
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(load_be32(saved.data()), 1u);
}

}  // namespace
}  // namespace sablon::end_to_end
