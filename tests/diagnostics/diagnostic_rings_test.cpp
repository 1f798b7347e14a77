/*
 * Fixes the answers of diagnostic rings that record nothing: their JSON writers return one
 * constant "disabled" object, queries return zero or false, and only the publish counter keeps a
 * value. Output goes to a caller's buffer or stream, so buffer sizes at the edge of fitting are
 * tested as well.
 */
#include "diagnostics/diagnostic_rings.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(DiagnosticRings, AnswerDisabledAndKeepOnlyThePublishCounter) {
  char buffer[64];
  EXPECT_EQ(gcn_ring_event_json(buffer, 64), 41);
  EXPECT_STREQ(buffer, "{\"enabled\":false,\"entries\":[],\"count\":0}\n");
  // The text has 41 characters and needs a 42nd byte for the terminator. With 41 bytes the call
  // fails but still leaves a terminated text of 40 characters.
  EXPECT_EQ(gcn_ring_event_json(buffer, 41), -1);
  EXPECT_EQ(std::string(buffer).size(), 40u);
  buffer[0] = 'x';
  // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
  EXPECT_EQ(gcn_ring_fifo_json(buffer, 0), -1);
  EXPECT_EQ(buffer[0], 'x');
  gcn_ring_xfb_pub_set(10);
  EXPECT_EQ(gcn_ring_xfb_pub_advance(), 11u);
  EXPECT_EQ(gcn_ring_xfb_pub_count(), 11u);
}

TEST(DiagnosticRings, EveryJsonWriterAndTheCostReportAnswerDisabled) {
  using Writer = s32 (*)(char*, s32);
  for (const Writer writer : {gcn_ring_mmio_json, gcn_ring_block_json, gcn_ring_gpr_probe_json, gcn_ring_event_json,
                              gcn_ring_fifo_json, gcn_ring_memcard_json}) {
    char buffer[42];
    EXPECT_EQ(writer(buffer, 42), 41);
    EXPECT_STREQ(buffer, "{\"enabled\":false,\"entries\":[],\"count\":0}\n");
    EXPECT_EQ(writer(nullptr, 42), -1);
    EXPECT_EQ(writer(buffer, -1), -1);
  }
  EXPECT_EQ(gcn_ring_block_index(), 0);
  EXPECT_FALSE(gcn_ring_history_enabled());
  EXPECT_FALSE(gcn_ring_pc_seen());
  EXPECT_EQ(gcn_ring_fifo_find(), 0);
  // Set first, so that the check below proves that gcn_cost_init() clears it.
  gcn_cost_sampling = true;
  gcn_cost_init();
  EXPECT_FALSE(gcn_cost_sampling);
  EXPECT_EQ(gcn_cost_boundary(), 0);

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  const std::string report =
      "{\"enabled\":false,\"clock\":\"disabled\",\"clock_pair_overhead_ticks\":0,\"sampling_period\":257,"
      "\"written\":0,\"fields\":[]}";
  ASSERT_EQ(report.size(), 112u);
  EXPECT_EQ(gcn_cost_write_json(out), 112u);
  // A stream open for both reading and writing must be repositioned between the two.
  std::rewind(out);
  // The 16 zero bytes beyond the 112 expected ones terminate the text for the comparison below.
  char written[128] = {};
  EXPECT_EQ(std::fread(written, 1, sizeof written, out), 112u);
  std::fclose(out);
  EXPECT_EQ(std::string(written), report);
}

}  // namespace
