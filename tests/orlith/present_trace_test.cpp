/*
 * Runs the presentation trace through its whole life: allocated from two environment switches,
 * filled with records and text lines, then written out and freed. Records go to a file as
 * comma-separated lines and text goes to standard error. The rings and the text buffer are global,
 * so each allocation is paired with write_and_free before the next one.
 */
#include "renderer/orlith/present_trace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scoped_environment.hpp"

namespace {

namespace trace = morvik::present_trace;

// A trace file of its own, and the trace allocated as a session start does with the two switches set.
std::filesystem::path allocate_with_file(const char* text_switch) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("orlith-trace-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  sablon::testing::set_environment("MORVIK_GX_HITCH_TRACE", path.string());
  sablon::testing::set_environment("TAZEL_ORLITH_PRESENT_LOG", text_switch);
  trace::allocate_from_environment();
  // The switches matter only during allocation, so they are removed at once and cannot turn on
  // tracing in a later test.
  sablon::testing::unset_environment("MORVIK_GX_HITCH_TRACE");
  sablon::testing::unset_environment("TAZEL_ORLITH_PRESENT_LOG");
  return path;
}

TEST(PresentTrace, RecordsOnlyWhileAllocatedAndWritesOneLinePerRecordOldestFirst) {
  trace::record_render(trace::kAcquireBegins);  // off: costs a test and records nothing
  EXPECT_EQ(trace::render.count.load(), 0u);
  const auto path = allocate_with_file("1");
  trace::record_render(trace::kAcquireBegins, 7, -2);
  trace::record_render(trace::kPresentEnds, 8, 3);
  trace::text("[present] {} frame={}\n", "due", 8);
  trace::text("{}\n", std::string(300, 'x'));  // cut, still ending in a newline
  ASSERT_NE(trace::text_lines, nullptr);
  // The last byte of a line holds the terminator, so a cut text has kTextLineBytes - 1 characters,
  // and its newline sits at index kTextLineBytes - 2.
  EXPECT_EQ(std::string(trace::text_lines[1]).size(), trace::kTextLineBytes - 1);
  EXPECT_EQ(trace::text_lines[1][trace::kTextLineBytes - 2], '\n');
  ::testing::internal::CaptureStderr();
  trace::write_and_free();
  // The first 23 characters are the 22 of the short line, newline included, and the first x of the
  // cut one.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, 23), "[present] due frame=8\nx");
  std::stringstream text;
  text << std::ifstream{path}.rdbuf();  // closed at once: Windows removes no open file
  std::string header, first, second;
  std::getline(text, header);
  std::getline(text, first);
  std::getline(text, second);
  EXPECT_EQ(header, "lane,thread,event,ns,cycles,frame,detail");
  EXPECT_TRUE(first.starts_with("render,")) << first;
  EXPECT_NE(first.find(",6,"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with(",7,-2")) << first;
  EXPECT_TRUE(second.ends_with(",8,3")) << second;
  // Freeing resets the pointer, which leaves the trace off again.
  EXPECT_EQ(trace::render.records, nullptr);
  std::filesystem::remove(path);
}

TEST(PresentTrace, KeepsTheNewestRecordsOfEachRingAndCountsTheTextLinesThatFoundNoRoom) {
  const auto unused = allocate_with_file("0");
  EXPECT_EQ(trace::text_lines, nullptr) << "a log switch that does not begin with 1 leaves the text off";
  trace::write_and_free();
  std::filesystem::remove(unused);

  const auto path = allocate_with_file("10");
  ASSERT_NE(trace::text_lines, nullptr);
  // More than the ring's 131072 slots, so the oldest 200000 - 131072 = 68928 records are
  // overwritten.
  constexpr std::uint64_t kWritten = 200000;
  for (std::uint64_t frame = 0; frame < kWritten; ++frame) trace::record_render(trace::kSubmitted, frame);
  // Goes to a separate ring, which the flood of render records must not disturb.
  trace::record(trace::source, trace::kAcquireBegins, 5, 0);
  // The inclusive bound makes one call more than there are lines, so exactly one text is dropped.
  for (std::size_t i = 0; i <= trace::kTextLines; ++i) trace::text("t\n");
  ::testing::internal::CaptureStderr();
  trace::write_and_free();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  const std::string dropped = "[present-trace] dropped 1 text records\n";
  // Each kept text is the two bytes "t\n"; the notice about dropped lines follows once, at the
  // end.
  EXPECT_EQ(printed.size(), 2 * trace::kTextLines + dropped.size());
  EXPECT_TRUE(printed.ends_with("t\n" + dropped));

  std::string line, first, last;
  std::size_t render_lines = 0;
  {
    std::ifstream file{path};  // closed before the file is removed, which Windows refuses while it is open
    std::getline(file, line);
    // The line is read before its prefix is tested, so the loop ends with the first line of
    // another lane still in line, ready for the source check below.
    while (std::getline(file, line) && line.starts_with("render,")) {
      if (render_lines++ == 0) first = line;
      last = line;
    }
  }
  EXPECT_EQ(render_lines, trace::kRecords);
  // The newest 131072 of 200000, oldest first: frames 68928 to 199999.
  EXPECT_TRUE(first.ends_with(",68928,0")) << first;
  EXPECT_TRUE(last.ends_with(",199999,0")) << last;
  EXPECT_TRUE(line.starts_with("source,") && line.ends_with(",5,0")) << "the source ring follows: " << line;
  std::filesystem::remove(path);
}

}  // namespace
