/*
 * Exercises the binary trace of device register accesses, which is set up from two environment
 * variables, one for the output path and one for the record cap. Each test sets them before
 * gcn_trace_init(), feeds accesses to gcn_trace_mmio() and then checks the file's bytes or the
 * messages on standard error. Tracing ends at the cap, on a failed write or by gcn_trace_close().
 */
#include "diagnostics/mmio_trace.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Builds a value from `width` bytes at `offset`, lowest byte first, by starting at the highest
// one. The bytes 34 12 give 0x1234. The cast keeps bytes above 0x7F from being sign-extended.
u64 le(const std::string& bytes, std::size_t offset, int width) {
  u64 value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<u8>(bytes[offset + i]);
  return value;
}

class MmioTrace : public ::testing::Test {
 protected:
  // Closes the trace while the folder still exists, then removes both variables, which would
  // otherwise carry over to later tests in the same process.
  ~MmioTrace() override {
    gcn_trace_close();
    sablon::platform::set_environment_variable("GCN_TRACE_OUT", std::nullopt);
    sablon::platform::set_environment_variable("GCN_TRACE_MAX", std::nullopt);
  }
  TemporaryFolder folder;
};

TEST_F(MmioTrace, WritesTheHeaderAndOneRecordPerAccessUpToTheCap) {
  const std::string path = folder.file("trace.bin");
  sablon::platform::set_environment_variable("GCN_TRACE_OUT", path.c_str());
  // The cap is also accepted in hexadecimal, and the message below reports it as 16.
  sablon::platform::set_environment_variable("GCN_TRACE_MAX", "0x10");
  ::testing::internal::CaptureStderr();
  gcn_trace_init();
  ASSERT_TRUE(gcn_trace_active());
  gcn_trace_mmio(0x80001234, 0xCC006C04, 0xDEADBEEF, 8, true);
  gcn_trace_mmio(0x80001238, 0xCC007000, 0x12345678, 4, false);
  // These 15 calls make 17 in all. Sixteen records fit, and the last call meets the cap and stops
  // the trace.
  for (int i = 2; i < 17; ++i) gcn_trace_mmio(0, 0xCC000000, 0, 2, false);
  EXPECT_FALSE(gcn_trace_active());
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(messages,
            "gcn trace: writing RUNTIME trace to " + path + "\ngcn trace: record cap 16 reached; stopping trace\n");

  const std::string bytes = read_text(path);
  // A header of 32 bytes and 16 records of 204 bytes, so the refused access left nothing behind.
  ASSERT_EQ(bytes.size(), 32u + 16 * 204);
  EXPECT_EQ(bytes.substr(0, 4), "GCNT");
  EXPECT_EQ(le(bytes, 4, 2), 1u);
  EXPECT_EQ(le(bytes, 6, 2), 32u);
  EXPECT_EQ(le(bytes, 8, 4), 204u);
  const std::size_t r0 = 32, r1 = 32 + 204;
  EXPECT_EQ(le(bytes, r0, 2), 3u);
  EXPECT_EQ(le(bytes, r0 + 2, 2), 204u);
  // This field numbers the records from 0; the second record holds 1.
  EXPECT_EQ(le(bytes, r0 + 8, 8), 0u);
  EXPECT_EQ(le(bytes, r0 + 24, 4), 0x80001234u);
  EXPECT_EQ(le(bytes, r0 + 28, 4), 0xCC006C04u);
  EXPECT_EQ(le(bytes, r0 + 32, 4), 0xDEADBEEFu);
  EXPECT_EQ(le(bytes, r0 + 36, 1), 8u);
  // The store is marked 1 here, after its width of 8 in the byte before.
  EXPECT_EQ(le(bytes, r0 + 37, 1), 1u);
  EXPECT_EQ(le(bytes, r0 + 38, 1), 9u);
  EXPECT_EQ(le(bytes, r1 + 8, 8), 1u);
  EXPECT_EQ(le(bytes, r1 + 32, 4), 0u);  // loads carry no value
  EXPECT_EQ(le(bytes, r1 + 38, 1), 0xFFu);
}

TEST_F(MmioTrace, StaysOffQuietlyWithoutAPath) {
  sablon::platform::set_environment_variable("GCN_TRACE_OUT", "");
  ::testing::internal::CaptureStderr();
  gcn_trace_init();
  EXPECT_FALSE(gcn_trace_active());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(MmioTrace, AFailedRecordWriteTurnsTracingOffWithOneLine) {
  // This Linux device opens normally but fails every write for lack of space.
  sablon::platform::set_environment_variable("GCN_TRACE_OUT", "/dev/full");
  // A cap far above the loop's 1000 calls, so that only the failed write can end the trace.
  sablon::platform::set_environment_variable("GCN_TRACE_MAX", "1000000");
  ::testing::internal::CaptureStderr();
  gcn_trace_init();
  // Records collect in the stream's buffer, so the failure shows only when that buffer is written
  // out. The loop therefore runs until tracing turns itself off.
  for (int i = 0; i < 1000 && gcn_trace_active(); ++i) gcn_trace_mmio(0, 0xCC003000, 0, 4, false);
  EXPECT_FALSE(gcn_trace_active());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "gcn trace: writing RUNTIME trace to /dev/full\ngcn trace: record write failed (tracing disabled)\n");
}

TEST_F(MmioTrace, RecordsLostWhenTheFileClosesAreReported) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full, a file that refuses every write, is Linux's; under Wine a close there reports success";
#endif
  // A few records stay in the stream's buffer until the file closes, at the cap or at the end.
  sablon::platform::set_environment_variable("GCN_TRACE_OUT", "/dev/full");
  sablon::platform::set_environment_variable("GCN_TRACE_MAX", "2");
  ::testing::internal::CaptureStderr();
  gcn_trace_init();
  // The third call meets the cap and closes the file. Only then are the two buffered records
  // written and lost, so the cap message comes before the failure message.
  for (int i = 0; i < 3; ++i) gcn_trace_mmio(0, 0xCC003000, 0, 4, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "gcn trace: writing RUNTIME trace to /dev/full\ngcn trace: record cap 2 reached; stopping trace\n"
            "gcn trace: record write failed (tracing disabled)\n");
  sablon::platform::set_environment_variable("GCN_TRACE_MAX", "100");
  ::testing::internal::CaptureStderr();
  gcn_trace_init();
  gcn_trace_mmio(0, 0xCC003000, 0, 4, false);
  // Here the cap is not reached, so the explicit close is what writes the buffered record and
  // reports its loss.
  gcn_trace_close();
  EXPECT_FALSE(gcn_trace_active());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "gcn trace: writing RUNTIME trace to /dev/full\ngcn trace: record write failed (tracing disabled)\n");
}

}  // namespace
