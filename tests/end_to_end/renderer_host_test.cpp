// The program's side of the renderer library, against stand-in libraries: the library is loaded by path
// and refused with one sentence when it cannot serve, the GPU FIFO reaches it and its BP events come
// back as pixel-engine events, each field presents the guest's frame buffer, and closing the window ends
// the run in order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_runner.hpp"
#include "support/nand_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

// A file that can't be opened gives an empty string, so a run that left no log fails the searches
// below and prints the empty text instead of stopping here.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RendererHost, TheFifoReachesTheRendererFieldsArePresentedAndClosingTheWindowEndsTheRun) {
  TemporaryFolder folder("renderer-host");
  const auto log = folder.path() / "renderer.log";
  const auto dump = folder.path() / "mem1.bin";
  const auto symbols = guest_symbols("e2e_gx_finish");
  platform::ProcessOptions options;
  options.environment = {{"STAND_IN_RENDERER_LOG", log.string()},
                         {"STAND_IN_RENDERER_CLOSE_AFTER", "3"},
                         {"SABLON_UNPACED", "1"},
                         {"MORVIK_RENDER_HIDDEN", "1"}};
  const auto run = run_program({guest_dol("e2e_gx_finish"), "500000000", dump.string(), "0", "--gx", STAND_IN_RENDERER,
                                (folder.path() / "data").string(), (folder.path() / "cache").string()},
                               options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"window-closed\""), std::string::npos) << run.out;
  const std::string calls = read_text(log);
  EXPECT_NE(calls.find("start data=" + (folder.path() / "data").string() + " hidden=1"), std::string::npos) << calls;
  // The presentation table is asked for at version 2 first, then at 1; the output table at 1.
  EXPECT_EQ(calls.find("presentation 2\npresentation 1\n"), 0u) << calls;
  EXPECT_NE(calls.find("output 1\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("bp 69 2"), std::string::npos) << calls;
  // The stride is in bytes, two for each pixel: 640 * 2 = 1280. The last field is the first four
  // bytes of the frame buffer.
  EXPECT_NE(calls.find("present 640x480 stride=1280 first=12345678"), std::string::npos) << calls;
  EXPECT_NE(calls.find("stop fifo_bytes=32"), std::string::npos) << "one chunk, then the stop: " << calls;
  EXPECT_EQ(dump_word(read_dump(dump), symbols.at("finish_seen")), 1u) << "the guest saw the finish event";
}

TEST(RendererHost, ARendererFailureEndsTheRunWithTheStopStatusAndItsDump) {
  TemporaryFolder folder("renderer-failed");
  const auto dump = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"STAND_IN_RENDERER_FAIL_AFTER", "2"}, {"SABLON_UNPACED", "1"}, {"MORVIK_RENDER_HIDDEN", "1"}};
  const auto run = run_program({guest_dol("e2e_gx_finish"), "500000000", dump.string(), "0", "--gx", STAND_IN_RENDERER,
                                (folder.path() / "data").string(), (folder.path() / "cache").string()},
                               options);
  EXPECT_EQ(run.status, 1) << "a failed renderer is no completed run: " << run.err;
  EXPECT_NE(run.out.find("\"reason\":\"renderer-failed\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"status\":1"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the renderer failed"), std::string::npos) << run.err;
  // 24 << 20 is 25165824 bytes, all of MEM1: a failed run still writes a whole dump.
  EXPECT_EQ(read_dump(dump).size(), 24u << 20);
}

TEST(RendererHost, ALibraryThatCannotServeEndsStartUpWithOneSentence) {
  TemporaryFolder folder("renderer-refused");
  struct Case {
    std::string library;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string reason;
  };
  // The cases stop at different points: the name itself, loading the file, looking up a table, and
  // a start call that returns 0.
  const std::vector<Case> cases = {
      {"software", {}, "the software renderer is not offered"},
      {(folder.path() / "missing.so").string(), {}, "cannot load"},
      {STAND_IN_RENDERER_WITHOUT_GUI, {}, "lacks its gui table"},
      {STAND_IN_RENDERER, {{"STAND_IN_RENDERER_REFUSE", "1"}}, "refused to start"},
  };
  for (const Case& c : cases) {
    platform::ProcessOptions options;
    options.environment = c.environment;
    const auto run =
        run_program({guest_dol("kit_sample"), "1000", "-", "0", "--gx", c.library, "data", "cache"}, options);
    // Status 2 marks a start that failed, apart from the 1 of a renderer that fails during the
    // run.
    EXPECT_EQ(run.status, 2) << c.library;
    EXPECT_NE(run.err.find("native GX start failed: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace sablon::end_to_end
