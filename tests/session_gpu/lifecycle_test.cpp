// A session brought up and down through the tables, on the display and GPU: starting twice, keeping the
// window across sessions, the window's place, the settings read at start, and the one failure report.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "support/gx_stream_builder.hpp"
#include "support/native_gx_host.hpp"
#include "support/scoped_environment.hpp"

namespace {

using sablon::test::GxStream;
using sablon::test::NativeGxHost;

// Counts the places where the text is found, not lines as such: two on one line count twice.
std::size_t count_lines_with(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    sablon::platform::set_environment_variable(name_, value);
  }
  // Passes no value instead of one saved earlier, so a value set before the scope does not come
  // back.
  ~ScopedVariable() { sablon::platform::set_environment_variable(name_, std::nullopt); }
  // A copy would clear the variable at its own end while the first object still relies on it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
};

// A file name in the temporary folder that no earlier run used.
std::filesystem::path fresh_path(const std::string& stem) {
  // Only makes up a name and creates nothing, so each test decides whether the file exists when
  // the session starts.
  return std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(std::random_device{}()) + ".csv");
}

// A session started with `variable` naming `path`, two presents of a grey frame, and the stop.
void present_twice_with(NativeGxHost& host, const char* variable, const std::filesystem::path& path) {
  // Lives to the end of the function, so the variable is set from the start through the stop.
  // Callers read the file only after this returns.
  const ScopedVariable named{variable, path.string()};
  // A failure here leaves only this helper; the calling test goes on and then fails on the missing
  // records.
  ASSERT_TRUE(host.start());
  // With Y, U and V all 128 the chroma terms vanish, and integer BT.601 gives (298 * 112 + 128) >>
  // 8 = 130 for red, green and blue.
  std::vector<u8> xfb(640 * 480 * 2, 0x80);
  EXPECT_EQ(host.api()->present(xfb.data(), 640, 480, 1280), 1u);
  EXPECT_EQ(host.api()->present(xfb.data(), 640, 480, 1280), 1u);
  host.stop();
}

// gtest builds a new fixture for each test, so every test has its own host. The host is
// constructed before SetUp runs, which is why each test checks it first.
class NativeGxSession : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display"; }
  NativeGxHost host{RENDERER_LIBRARY};
};

TEST_F(NativeGxSession, StartsStopsAndStartsAgain) {
  ASSERT_TRUE(host) << host.error();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(host.start()) << "round " << round;
    const MorvikNativeGxApi* api = host.api();
    // A copy, because start takes a pointer it could write through. The record is the host's own,
    // so the refusal comes from the live session and not from a bad field.
    MorvikNativeGxConfig again = host.config();
    EXPECT_EQ(api->start(&again), 0u) << "a second start while live";
    EXPECT_EQ(api->service(), 1u);
    EXPECT_EQ(api->drain(), 1u);
    // The refused second start must not have marked the running session as failed.
    EXPECT_EQ(host.status().failed, 0u);
    host.stop();
  }
}

TEST_F(NativeGxSession, FailureIsReportedOnceAndRefusesUntilANewStart) {
  ASSERT_TRUE(host) << host.error();
  ASSERT_TRUE(host.start());
  const MorvikNativeGxApi* api = host.api();
  testing::internal::CaptureStderr();
  // The pointer is valid; the size of zero alone causes the failure.
  EXPECT_EQ(api->fifo(host.mem1.data(), 0), 0u) << "an empty chunk fails the session";
  // Harmless commands that the new session accepts further down, so their refusal here comes from
  // the earlier failure.
  const u8 nop[32] = {};
  EXPECT_EQ(api->fifo(nop, sizeof nop), 0u);
  EXPECT_EQ(api->drain(), 0u);
  EXPECT_EQ(api->service(), 0u);
  const std::string report = testing::internal::GetCapturedStderr();
  // Four calls were refused, but only the first may print.
  EXPECT_EQ(count_lines_with(report, "morvik native GX: "), 1u) << report;
  EXPECT_NE(report.find("morvik native GX: Native FIFO resource validation failed\n"), std::string::npos);
  EXPECT_EQ(host.status().failed, 1u);
  MorvikNativeGxConfig bad = host.config();
  // Only the version differs from a good record.
  bad.version = 12;
  EXPECT_EQ(api->start(&bad), 0u);
  EXPECT_EQ(host.status().failed, 1u) << "a refused start leaves the failure flag set";

  // The failed session still has to be stopped before a new start. That start clears the failure
  // and counts bytes from zero, hence 32 below.
  host.stop();
  ASSERT_TRUE(host.start());
  EXPECT_EQ(host.status().failed, 0u);
  EXPECT_EQ(api->fifo(nop, sizeof nop), 1u);
  EXPECT_EQ(host.status().fifo_bytes, 32u);
}

TEST_F(NativeGxSession, RetainedWindowSurvivesStopAndIsTakenOverByTheNextStart) {
  ASSERT_TRUE(host) << host.error();
  const auto* session = host.table<GcWiiNativeSessionApi>();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(host.start());
  // The number serves as proof of the same window: it must be equal before the stop, after it, and
  // after the next start.
  const u32 window = session->session_window_identity();
  EXPECT_NE(window, 0u);
  EXPECT_EQ(session->retain_session(), 1u);
  EXPECT_EQ(session->retain_session(), 0u) << "one retention per session";
  host.stop();
  EXPECT_EQ(session->session_window_identity(), window);
  ASSERT_TRUE(host.start());
  EXPECT_EQ(session->session_window_identity(), window);
  // The retention was used up by the start before, so this stop closes the window.
  host.stop();
  EXPECT_EQ(session->session_window_identity(), 0u) << "not retained again";
}

TEST_F(NativeGxSession, CancelledRetentionShutsTheKeptWindowDown) {
  ASSERT_TRUE(host) << host.error();
  const auto* session = host.table<GcWiiNativeSessionApi>();
  ASSERT_TRUE(host.start());
  EXPECT_EQ(session->retain_session(), 1u);
  host.stop();
  // The kept window is still there after the stop, so the zero further down is the work of the
  // cancel.
  EXPECT_NE(session->session_window_identity(), 0u);
  session->cancel_session();
  EXPECT_EQ(session->session_window_identity(), 0u);
  ASSERT_TRUE(host.start()) << "a fresh platform comes up";
  host.stop();
}

// A host that knows where its own window was puts the renderer's there; the window stays hidden until its
// first picture, so that nobody sees it black.
TEST_F(NativeGxSession, APlacedWindowOpensThereAndShowsWithItsFirstPicture) {
  ASSERT_TRUE(host) << host.error();
  const auto* window = host.table<GcWiiNativeWindowApi>();
  const auto* session = host.table<GcWiiNativeSessionApi>();
  ASSERT_NE(window, nullptr);
  GcWiiNativeWindowFrame frame{};
  EXPECT_EQ(window->window_frame(&frame), 0u) << "no window before a start";
  // Each refused frame breaks one dimension and keeps the other valid: 63 is too narrow, 16385 too
  // high.
  for (const GcWiiNativeWindowFrame refused : {GcWiiNativeWindowFrame{0, 0, 63, 480}, {0, 0, 640, 16385}}) {
    EXPECT_EQ(window->window_place(&refused), 0u) << refused.width << "x" << refused.height;
  }
  const GcWiiNativeWindowFrame placed{150, 90, 960, 720};
  ASSERT_EQ(window->window_place(&placed), 1u);
  MorvikNativeGxConfig record = host.config();
  // The record and the environment variable both ask for a visible window, so a window that is
  // hidden below is waiting for its picture.
  record.hidden = 0;
  // Stays set until the test ends, so it covers the second start as well.
  const ScopedVariable shown{"MORVIK_RENDER_HIDDEN", "0"};
  ASSERT_TRUE(host.start(record));
  SDL_Window* sdl = SDL_GetWindowFromID(session->session_window_identity());
  ASSERT_NE(sdl, nullptr);
  ASSERT_EQ(window->window_frame(&frame), 1u);
  // One comparison shows all four values on failure. The casts give the list a single element
  // type, as the position is signed and the size is not.
  EXPECT_EQ(std::vector({frame.x, frame.y, static_cast<s32>(frame.width), static_cast<s32>(frame.height)}),
            std::vector({150, 90, 960, 720}));
  EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN, 0u) << "shown before it had a picture";
  EXPECT_EQ(host.api()->service(), 1u) << "a window waiting for its picture still draws";
  std::vector<u8> xfb(640 * 480 * 2, 0x80);
  EXPECT_EQ(host.api()->present(xfb.data(), 640, 480, 1280), 1u);
  // The flag is read straight after the present returns, so the window must be shown by then.
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN, 0u) << "hidden after its first picture";
  host.stop();
  EXPECT_EQ(window->window_frame(&frame), 0u);

  // The placement was the one start's: the next window goes where the system puts it.
  ASSERT_TRUE(host.start(record));
  // Looked up again, because the earlier pointer belongs to the window that closed with the last
  // session.
  sdl = SDL_GetWindowFromID(session->session_window_identity());
  ASSERT_NE(sdl, nullptr);
  int width = 0, height = 0;
  ASSERT_TRUE(SDL_GetWindowSize(sdl, &width, &height));
  // Only the size is checked, since the position is up to the system.
  EXPECT_EQ(std::pair(width, height), std::pair(800, 600));
  host.stop();
}

TEST_F(NativeGxSession, FixedDisplayAspectMustBeWidthColonHeight) {
  ASSERT_TRUE(host) << host.error();
  {
    const ScopedVariable aspect{"MORVIK_DISPLAY_ASPECT", "16:9"};
    ASSERT_TRUE(host.start());
    host.stop();
  }
  // In turn: no height, no width, another separator, a zero, a width that is too large, and a
  // space after the number.
  for (const char* bad : {"16:", ":9", "16x9", "0:9", "16385:9", "16:9 "}) {
    // Declared inside the loop, so every value is gone before the next one is set.
    const ScopedVariable aspect{"MORVIK_DISPLAY_ASPECT", bad};
    // gtest allows one capture of a stream at a time, so each round must fetch its text before the
    // next begins.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.start()) << bad;
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("morvik native GX: Fixed display aspect must be WIDTH:HEIGHT"), std::string::npos) << bad;
    EXPECT_EQ(host.status().failed, 1u);
    // A start that failed is stopped too, which readies the host for the next round.
    host.stop();
  }
}

TEST_F(NativeGxSession, FrameTimesNeedANewFileAndGetOneLinePerPresent) {
  ASSERT_TRUE(host) << host.error();
  const auto path = fresh_path("frame-times");
  {
    // The inner scope closes the file, so its content is written before the session looks at the
    // path.
    std::ofstream existing{path};
    existing << "kept\n";
  }
  {
    const ScopedVariable times{"MORVIK_FRAME_TIMES", path.string()};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.start());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not create new frame-time evidence"),
              std::string::npos);
    host.stop();
  }
  // The path must be free again, because an existing file is refused.
  std::filesystem::remove(path);
  present_twice_with(host, "MORVIK_FRAME_TIMES", path);
  std::string header, first, second, extra;
  bool more = false;
  {
    std::ifstream file{path};  // closed before the file is removed, which Windows refuses while it is open
    std::getline(file, header);
    std::getline(file, first);
    std::getline(file, second);
    // A fourth line would make this true; two presents give a header and two lines.
    more = static_cast<bool>(std::getline(file, extra));
  }
  EXPECT_EQ(header, "frame,time_ns,present_call_ns,copy_readback_ns,main_cpu_cycles,completion_service_ns");
  EXPECT_EQ(first.substr(0, 2), "1,");
  EXPECT_EQ(second.substr(0, 2), "2,");
  // Six columns are separated by five commas.
  EXPECT_EQ(std::count(second.begin(), second.end(), ','), 5);
  EXPECT_FALSE(more) << extra;
  std::filesystem::remove(path);
}

TEST_F(NativeGxSession, EachPresentLeavesOneScanoutRecordInTheSourceLane) {
  ASSERT_TRUE(host) << host.error();
  const auto path = fresh_path("present-trace");
  present_twice_with(host, "MORVIK_GX_HITCH_TRACE", path);
  // lane,thread,event,ns,cycles,frame,detail: the scanout's records are event 2 with the packet's number.
  std::vector<std::vector<std::string>> source;
  {
    std::ifstream file{path};  // closed before the file is removed, which Windows refuses while it is open
    for (std::string line; std::getline(file, line);) {
      // Skips the header and the records of other lanes.
      if (!line.starts_with("source,")) continue;
      std::vector<std::string> fields;
      std::stringstream in{line};
      // Splitting this way yields no field after a trailing comma, so an empty detail would leave
      // six fields and fail the count below.
      for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
      source.push_back(fields);
    }
  }
  std::filesystem::remove(path);
  ASSERT_EQ(source.size(), 2u);
  for (std::size_t i = 0; i < source.size(); ++i) {
    ASSERT_EQ(source[i].size(), 7u);
    EXPECT_NE(source[i][1], "0") << "the writer's thread";
    EXPECT_EQ(source[i][2], "2");
    // Frames are numbered from 1.
    EXPECT_EQ(source[i][5], std::to_string(i + 1));
    EXPECT_EQ(source[i][6], "0");
  }
  // Equal times are allowed, as two presents may fall on the same clock reading.
  EXPECT_LE(std::stoull(source[0][3]), std::stoull(source[1][3]));
}

TEST_F(NativeGxSession, GpuTraceKeepsTheLastSixtyFourFifoBytes) {
  ASSERT_TRUE(host) << host.error();
  const ScopedVariable trace{"MORVIK_GPU_TRACE", "1"};
  ASSERT_TRUE(host.start());
  // Thirteen BP writes of a TEV constant colour, five bytes each, in chunks of 13 bytes.
  std::vector<u8> stream;
  // 13 * 5 = 65 bytes, one more than is kept, so the tail must have dropped exactly the first
  // 0x61. The last byte of each write is its number, which makes a shifted tail visible.
  for (u8 i = 0; i < 13; ++i) stream.insert(stream.end(), {0x61, 0xE1, 0x00, 0x00, i});
  // A chunk of 13 holds two writes and three bytes of the next, so the tail also has to join bytes
  // across chunk edges.
  for (std::size_t at = 0; at < stream.size(); at += 13) ASSERT_EQ(host.api()->fifo(stream.data() + at, 13), 1u);
  std::string expected = "[native-gx-fifo-tail] ";
  for (std::size_t i = stream.size() - 64; i < stream.size(); ++i) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // High digit first: 0xE1 becomes E1.
    expected += kHex[stream[i] >> 4];
    expected += kHex[stream[i] & 15];
  }
  testing::internal::CaptureStderr();
  host.stop();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(expected + "\n"), std::string::npos) << report;
  // All 65 bytes form whole commands, so nothing is left waiting.
  EXPECT_NE(report.find("[native-gx-fifo] bytes=65 pending=0\n"), std::string::npos) << report;
}

TEST_F(NativeGxSession, ProfilingReportsEveryCostAtStop) {
  ASSERT_TRUE(host) << host.error();
  const ScopedVariable profile{"MORVIK_GX_PROFILE", sablon::testing::kSwitchOn};
  ASSERT_TRUE(host.start());
  const u8 nop[32] = {};
  ASSERT_EQ(host.api()->fifo(nop, sizeof nop), 1u);
  ASSERT_EQ(host.api()->fifo(nop, sizeof nop), 1u);
  // One display copy of a 640 x 480 frame: the copy trigger is measured once.
  GxStream copy;
  // The third fifo call, which explains the count of three in the report. The trigger follows in a
  // write of its own, after the registers it reads.
  copy.bp(0x49, 0).bp(0x4A, 639u | 479u << 10).bp(0x4B, 0x00200000 >> 5).bp(0x4D, 1280 >> 5).bp(0x4E, 256);
  copy.bp(0x52, 1u << 14);
  ASSERT_EQ(host.api()->fifo(copy.span().data(), static_cast<u32>(copy.size())), 1u);
  // The costs are printed by the stop, so the capture has to surround it.
  testing::internal::CaptureStderr();
  host.stop();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(host.status().failed, 0u) << report;
  EXPECT_EQ(count_lines_with(report, "[native-gx-costs] time_ns="), 1u) << report;
  EXPECT_NE(report.find("[native-gx-cost] fifo-inclusive calls=3 "), std::string::npos) << report;
  EXPECT_NE(report.find("[native-gx-cost] copy calls=1 "), std::string::npos) << report;
  EXPECT_NE(report.find(" copy=1/"), std::string::npos) << report;
  // This test feeds no draw and makes no present, yet these lines must still appear.
  for (const char* label : {"draw", "present", "status", "owner-effect"}) {
    EXPECT_NE(report.find(std::string("[native-gx-cost] ") + label + " calls="), std::string::npos) << label;
  }
}

}  // namespace
