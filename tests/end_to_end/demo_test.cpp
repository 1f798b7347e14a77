// The demo counts its starts in its NAND data folder and plays its tune through the DSP's microcode.
#include <gtest/gtest.h>

#include "demo_profile.hpp"
#include "support/linux_tools.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

TEST(Demo, CountsItsStartsInNandAndPlaysItsTune) {
  TemporaryFolder folder("demo");
  DemoProfile demo(folder.path());
  const auto symbols = guest_symbols("demo");
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"GCN_AUDIO_CAPTURE", (folder.path() / "tune.wav").string()}};
  for (u32 start = 1; start <= 2; ++start) {
    // Half a second of guest time: two notes of the tune.
    const auto run = run_program(demo.arguments("364500000", dump_path), options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dump = read_dump(dump_path);
    EXPECT_EQ(static_cast<s32>(dump_word(dump, symbols.at("demo_error"))), 0) << run.err;
    EXPECT_EQ(dump_word(dump, symbols.at("demo_starts")), start);
    EXPECT_GE(dump_word(dump, symbols.at("demo_notes_played")), 1u);
  }
  // The first note, C5, a period of 61 frames at 32 kHz, over its 42 mixes of 96 frames; then E5, 48.
  const Wav tune = read_wav(read_dump(folder.path() / "tune.wav"));
  ASSERT_EQ(tune.rate, 32000u);
  const std::size_t note = 42 * 96;
  ASSERT_GE(tune.left.size(), 2 * note);
  const auto rising_edges = [&](std::size_t from, std::size_t to) {
    u32 edges = 0;
    for (std::size_t i = from + 1; i < to; ++i) edges += tune.left[i - 1] < 0 && tune.left[i] > 0;
    return edges;
  };
  EXPECT_NEAR(rising_edges(0, note), note / 61.0, 2.0);
  EXPECT_NEAR(rising_edges(note, 2 * note), note / 48.0, 2.0);
  const auto saved = demo.builder.read("/title/00010001/53424c4e/data/starts");
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(load_be32(saved.data()), 2u);

  // A third start, ended by an interrupt while the tune plays: the run ends in order and the count holds.
  SABLON_SKIP_ON_WINDOWS("a Windows program has no interrupt signal for another process to send it");
  // The interrupt's clock starts once the third start is saved, however long the program takes to get there.
  options.signal_after_ms = 1500;
  options.signal = 2;  // SIGINT
  options.signal_clock_starts = [&] {
    const auto starts = demo.builder.read("/title/00010001/53424c4e/data/starts");
    return starts.size() == 4 && load_be32(starts.data()) == 3;
  };
  const auto interrupted = run_program(demo.arguments("400000000000", dump_path), options);
  EXPECT_EQ(interrupted.status, 0) << interrupted.err;
  EXPECT_NE(interrupted.out.find("\"reason\":\"interrupted\""), std::string::npos) << interrupted.out;
  EXPECT_EQ(dump_word(read_dump(dump_path), symbols.at("demo_starts")), 3u);
  EXPECT_EQ(load_be32(demo.builder.read("/title/00010001/53424c4e/data/starts").data()), 3u);
}

}  // namespace
}  // namespace sablon::end_to_end
