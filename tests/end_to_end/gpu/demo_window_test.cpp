// The demo in the renderer library's window: every field's frame goes through the library, which returns
// its draw-done, so that the demo finishes a frame a field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "end_to_end/demo_profile.hpp"
#include "end_to_end/gpu/window_capture.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

// The window's library unloads Xlib when its video ends, which strands Xlib's own caches where the leak
// checker of the sanitizer builds counts them as lost. Loaded with the program, Xlib stays to the end.
const std::pair<std::string, std::string> kXlibKept{"LD_PRELOAD", "libX11.so.6"};

TEST(DemoWindow, TheLibraryFinishesAFrameEveryField) {
  TemporaryFolder folder("demo-window");
  DemoProfile demo(folder.path());
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"SABLON_UNPACED", "1"}, {"MORVIK_RENDER_HIDDEN", "1"}, kXlibKept};
  // A second of guest time: 60 fields.
  auto arguments = demo.arguments("729000000", dump_path);
  for (const std::string& extra : {std::string("--gx"), std::string(RENDERER_LIBRARY),
                                   (folder.path() / "data").string(), (folder.path() / "cache").string()}) {
    arguments.push_back(extra);
  }
  const auto run = run_program(arguments, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"fields\":59"), std::string::npos) << run.out;
  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  // All but the first field or two, whose frame was still under way when the next began.
  EXPECT_GE(dump_word(dump, symbols.at("demo_frames")), 55u) << run.err;
}

// The demo's dark blue clear colour, (16, 32, 64), as the display copy encodes it into the frame buffer:
// Y = ((66·16 + 129·32 + 25·64 + 128) >> 8) + 16, U = ((−38·16 − 74·32 + 112·64 + 128) >> 8) + 128,
// V = ((112·16 − 94·32 − 18·64 + 128) >> 8) + 128, two pixels a word as Y0 U Y1 V.
constexpr u32 kClearWord = 43u << 24 | 144u << 16 | 43u << 8 | 119u;
constexpr Rgb kClearColour{16, 32, 64};

bool near(const Rgb& a, const Rgb& b, int within) {
  return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}
// The cube is white or orange (255, 128, 32), times the grey or white of its checkerboard and its
// lighting, which is a quarter on the faces turned away from the light.
bool grey(const Rgb& p) {
  return std::abs(p.r - p.g) <= 10 && std::abs(p.g - p.b) <= 10 && std::min({p.r, p.g, p.b}) > 24;
}
bool orange(const Rgb& p) { return p.r > 24 && 2 * p.r > 3 * p.g && p.g > p.b; }

// The demo in a window at the console's pace for `cycles`, remote 1 following the input script `input`,
// with pictures of the display taken into `folder` and MEM1 dumped to its mem1.bin.
platform::ProcessResult run_demo_pictured(const std::filesystem::path& folder, const std::string& input,
                                          const std::string& cycles) {
  DemoProfile demo(folder);
  std::ofstream(folder / "input.txt") << input;
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},
                         {"SABLON_INPUT_SCRIPT", (folder / "input.txt").string()},
                         {"SABLON_SYNC_CYCLES", "20000000"},
                         kXlibKept};
  auto arguments = demo.arguments(cycles, folder / "mem1.bin");
  for (const std::string& extra :
       {std::string("--gx"), std::string(RENDERER_LIBRARY), (folder / "data").string(), (folder / "cache").string()}) {
    arguments.push_back(extra);
  }
  return run_capturing(SABLON_PROGRAM, arguments, folder, options);
}

TEST(DemoWindow, ShowsTheLitCubeOnTheClearColourAndAClickTurnsItOrange) {
  TemporaryFolder folder("demo-picture");
  // The pointer at the middle of the screen keeps the cube there; A goes down two seconds in. Four seconds
  // of guest time, so that the display is pictured many times.
  const auto run = run_demo_pictured(folder.path(), "0 0x0000 512 384\n1458000000 0x0800 512 384\n", "2916000000");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dump_path = folder.path() / "mem1.bin";

  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_colour")), 0xFF8020u);
  // The last frame buffer: the clear colour in its corners, an orange cube in its middle (red above and
  // blue below the grey of the chroma's middle).
  const u32 frame_buffer = symbols.at("frame_buffer");
  const auto xfb_word = [&](u32 x, u32 y) { return dump_word(dump, frame_buffer + y * 1280 + x * 2); };
  for (const auto& [x, y] : {std::pair{0u, 0u}, {638u, 0u}, {0u, 479u}, {638u, 479u}}) {
    EXPECT_EQ(xfb_word(x, y), kClearWord) << x << "," << y;
  }
  const u32 middle = xfb_word(320, 240);
  EXPECT_LT(middle >> 16 & 0xFF, 128u) << hex(middle);
  EXPECT_GT(middle & 0xFF, 128u) << hex(middle);

  // The window's picture: a 4:3 rectangle of the clear colour with the cube in its middle, white before
  // the click and orange after it.
  const auto screens = captured_screens(folder.path());
  ASSERT_FALSE(screens.empty()) << "no picture of the display was taken: " << run.err;
  int last_white = -1, first_orange = -1, pictures = 0;
  for (int n = 0; n < static_cast<int>(screens.size()); ++n) {
    const Screen& screen = screens[n];
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    EXPECT_NEAR(box.width() * 3, box.height() * 4, 12) << "screen " << n;
    const Rgb corner = screen.at(box.left + box.width() / 10, box.top + box.height() / 10);
    const Rgb centre = screen.at(box.left + box.width() / 2, box.top + box.height() / 2);
    if (!near(corner, kClearColour, 4)) continue;
    ++pictures;
    if (grey(centre)) last_white = n;
    if (orange(centre) && first_orange < 0) first_orange = n;
    EXPECT_TRUE(grey(centre) || orange(centre))
        << "screen " << n << " centre " << centre.r << "," << centre.g << "," << centre.b;
  }
  EXPECT_GE(pictures, 3) << screens.size() << " pictures taken";
  EXPECT_GE(last_white, 0) << "no picture with the white cube";
  EXPECT_GT(first_orange, last_white) << "the cube turned orange, and only after the click";
}

// Is there a pixel of the cube, not of the clear colour, in columns [from, to) of the rows about the
// picture's middle? In picture units of 640 by 480, mapped onto the box the picture fills.
bool cube_between(const Screen& screen, const Box& box, int from, int to) {
  for (int row = 200; row < 280; ++row) {
    for (int column = from; column < to; ++column) {
      const Rgb p = screen.at(box.left + column * box.width() / 640, box.top + row * box.height() / 480);
      if (!near(p, kClearColour, 12)) return true;
    }
  }
  return false;
}

TEST(DemoWindow, TheCubeTakenAcrossThreeQuartersOfTheWidthIsDrawnOnBothSidesAndTheRunEndsQuietly) {
  TemporaryFolder folder("demo-scissor");
  // The pointer far to the right puts the cube's middle on column 480 of the 640; two seconds of guest time.
  const auto run = run_demo_pictured(folder.path(), "0 0x0000 972 384\n", "1458000000");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dump_path = folder.path() / "mem1.bin";
  // A normal end: the device the renderer let go of and the mappings its stop cancelled are no failures.
  EXPECT_EQ(run.err.find("Device lost"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Buffer mapping"), std::string::npos) << run.err;

  // The last frame buffer: the cube's pixels, not the clear colour, on both sides of column 480.
  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  const u32 frame_buffer = symbols.at("frame_buffer");
  const auto cube_in_frame_buffer = [&](u32 from, u32 to) {
    for (u32 y = 200; y < 280; ++y) {
      for (u32 x = from; x < to; x += 2) {
        if (dump_word(dump, frame_buffer + y * 1280 + x * 2) != kClearWord) return true;
      }
    }
    return false;
  };
  // A pair of pixels shares its chroma with its neighbours, so the columns next to the line are left out.
  EXPECT_TRUE(cube_in_frame_buffer(440, 476));
  EXPECT_TRUE(cube_in_frame_buffer(484, 520)) << "the cube is cut off at column 480";

  // And so in the window's pictures, once the remote's pointer has taken the cube there (it starts in the
  // middle, well left of column 440).
  int pictures = 0;
  for (const Screen& screen : captured_screens(folder.path())) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    if (!near(screen.at(box.left + box.width() / 10, box.top + box.height() / 10), kClearColour, 4)) continue;
    if (!cube_between(screen, box, 440, 478)) continue;
    ++pictures;
    EXPECT_TRUE(cube_between(screen, box, 482, 520)) << "picture " << pictures << ": the cube is cut off at 480";
  }
  EXPECT_GE(pictures, 3);
}

TEST(DemoWindow, AKeyHeldInTheWindowReachesTheGuestsUsbKeyboard) {
  TemporaryFolder folder("demo-keys");
  DemoProfile demo(folder.path());
  const auto dump_path = folder.path() / "mem1.bin";
  const std::string title = "sablon demo keys " + folder.path().filename().string();
  const auto trace = folder.path() / "ios.txt";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},        {"SABLON_WINDOW_TITLE", title}, {"WINDOW_TITLE", title},
                         {"SABLON_IOS_TRACE", "1"}, {"TRACE", trace.string()},      kXlibKept};
  // Once the window shows, it takes the focus and space goes down in it, held until the run has ended. The guest
  // asks the keyboard for its next message as soon as it has taken one, so its third request (after
  // the first and the one after the keyboard's arrival) shows that it has the key; the run is then
  // interrupted, and ends in order with its dump written. The cycle limit, a minute of guest time at
  // the console's pace, only ends a run whose key never arrived.
  auto arguments = demo.arguments("43740000000", dump_path);
  for (const std::string& extra : {std::string("--gx"), std::string(RENDERER_LIBRARY),
                                   (folder.path() / "data").string(), (folder.path() / "cache").string()}) {
    arguments.push_back(extra);
  }
  const std::string script =
      "\"$@\" 2>\"$TRACE\" & run=$!\n"
      "until window=$(xdotool search --onlyvisible --name \"$WINDOW_TITLE\" | head -n 1) && [ -n \"$window\" ]; do\n"
      "  kill -0 \"$run\" 2>/dev/null || break\n"
      "  sleep 0.1\n"
      "done\n"
      "sleep 0.5\n"
      "xdotool windowfocus \"$window\" keydown space\n"
      "key_requests() {\n"
      "  awk '/^IOS open .*path=\\/dev\\/usb\\/kbd$/ { opened = 1; next }\n"
      "       opened && /^IOS reply .* command=1 / { sub(/.*result=/, \"\"); fd = $0; opened = 0; next }\n"
      "       fd != \"\" && index($0, \"IOS request command=6 fd=\" fd \" \") == 1 { ++n }\n"
      "       END { print n + 0 }' \"$TRACE\"\n"
      "}\n"
      "while kill -0 \"$run\" 2>/dev/null && [ \"$(key_requests)\" -lt 3 ]; do sleep 0.1; done\n"
      "kill -INT \"$run\" 2>/dev/null\n"
      "wait \"$run\"; status=$?\n"
      // The display outlives the test: a key left down there would swallow the next test's first press.
      "xdotool keyup space\n"
      "grep -v '^IOS \\|^ES \\|^Bluetooth ' \"$TRACE\" >&2\n"
      "exit \"$status\"\n";
  std::vector<std::string> shell{"-c", script, "keys", SABLON_PROGRAM};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  std::error_code error;
  const auto run = platform::run_process("/bin/bash", shell, options, error);
  ASSERT_TRUE(run) << error.message();
  ASSERT_EQ(run->status, 0) << run->err;
  EXPECT_NE(run->out.find("\"reason\":\"interrupted\""), std::string::npos) << "the key never arrived: " << run->out;
  const auto dump = read_dump(dump_path);
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0);
  EXPECT_EQ(dump_word(dump, symbols.at("demo_keyboard_attached")), 1u);
  EXPECT_GE(dump_word(dump, symbols.at("demo_key_events")), 1u) << run->err;
  EXPECT_EQ(dump_word(dump, symbols.at("demo_key")), 0x2Cu) << "the keyboard usage of space";
}

}  // namespace
}  // namespace sablon::end_to_end
