// The demo in the renderer library's window: every field's frame goes through the library, which returns
// its draw-done, so that the demo finishes a frame a field.
#include <gtest/gtest.h>

#include "end_to_end/demo_profile.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

TEST(DemoWindow, TheLibraryFinishesAFrameEveryField) {
  TemporaryFolder folder("demo-window");
  DemoProfile demo(folder.path());
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"SABLON_UNPACED", "1"}, {"MORVIK_RENDER_HIDDEN", "1"}};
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

}  // namespace
}  // namespace sablon::end_to_end
