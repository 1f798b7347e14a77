// Without a live session every slot that needs one refuses at once, without a report, and a start
// record that breaks a rule is refused before anything is brought up.
#include <gtest/gtest.h>

#include <functional>

#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

// These stubs serve the cases below only as non-null pointers that fill a callback field, so their
// bodies do no more than match the signatures.
bool dummy_resolve(void*, u32, u32, MorvikNativeGxResolvedRange*) { return false; }
bool dummy_locate(void*, const void*, u32, u32*) { return false; }
bool dummy_range(void*, u32, u32) { return false; }
bool dummy_own(void*, const MorvikNativeGxCopy*) { return false; }

TEST(NativeGxStart, RefusesRecordsThatBreakARule) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  // Each entry makes one change to a record that is otherwise host.config(), so a refusal can be
  // pinned on that change. The cases that set one callback of a group, or clear only mem1, match
  // their names only while host.config() leaves the other callbacks null.
  const std::pair<const char*, std::function<void(MorvikNativeGxConfig&)>> cases[] = {
      {"version 12", [](auto& c) { c.version = 12; }},
      {"no bp_write", [](auto& c) { c.bp_write = nullptr; }},
      {"no write_copy", [](auto& c) { c.write_copy = nullptr; }},
      {"no data folder", [](auto& c) { c.data_dir = nullptr; }},
      {"no cache folder", [](auto& c) { c.cache_dir = nullptr; }},
      {"resolve without locate", [](auto& c) { c.resolve = dummy_resolve; }},
      {"locate without resolve", [](auto& c) { c.locate = dummy_locate; }},
      {"mem1 of 16 MiB", [](auto& c) { c.mem1_size = 0x1000000; }},
      {"no mem1 and no resolve", [](auto& c) { c.mem1 = nullptr; }},
      {"two of three output callbacks",
       [](auto& c) {
         c.output_own = dummy_own;
         c.output_pending = dummy_range;
       }},
  };
  const MorvikNativeGxApi* api = host.api();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->start(nullptr), 0u);
  for (const auto& [name, change] : cases) {
    // Every case starts from a fresh copy; with a shared record the first broken rule would stay
    // in place and hide whether the later ones are checked.
    MorvikNativeGxConfig record = host.config();
    change(record);
    EXPECT_EQ(api->start(&record), 0u) << name;
    // The failed status is read after each case, so a start that returns 0 but also marks a
    // failure is caught under that case's name.
    EXPECT_EQ(host.status().failed, 0u) << name << " is refused, not failed";
  }
}

TEST(NativeGxStart, SlotsRefuseWithoutASession) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const MorvikNativeGxApi* api = host.api();
  ASSERT_NE(api, nullptr);
  const u8 bytes[32] = {};
  EXPECT_EQ(api->fifo(bytes, sizeof bytes), 0u);
  // An empty span with a null pointer gets the same 0 as the 32 bytes above, so the result can't
  // tell the two apart; the fifo_bytes check further down shows that neither was counted.
  EXPECT_EQ(api->fifo(nullptr, 0), 0u);
  EXPECT_EQ(api->drain(), 0u);
  EXPECT_EQ(api->service(), 0u);
  // Neither call gives a result to compare, so the check is that both return; the status is read
  // after them and thus covers them too.
  api->status(nullptr);
  api->stop();
  const MorvikNativeGxStatus status = host.status();
  EXPECT_EQ(status.failed, 0u);
  EXPECT_EQ(status.fifo_bytes, 0u);

  const auto* session = host.table<GcWiiNativeSessionApi>();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->retain_session(), 0u);
  EXPECT_EQ(session->session_window_identity(), 0u);
  session->cancel_session();

  const auto* presentation = host.table<GcWiiNativePresentationApi>();
  ASSERT_NE(presentation, nullptr);
  u32 width = 0, height = 0;
  EXPECT_EQ(presentation->presentation_window(&width, &height), 0u);
  EXPECT_EQ(presentation->presentation_resize(800, 600), 0u);
}

TEST(NativeGxStart, NativeOutputWithoutOwnershipIsRejectedEvenWithoutASession) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const auto* output = host.table<GcWiiNativeOutputApi>();
  const auto* frame = host.table<GcWiiNativeFrameApi>();
  ASSERT_NE(output, nullptr);
  ASSERT_NE(frame, nullptr);
  GcWiiNativeFrameStatus before{};
  // The count is taken first because the check is on the difference: one refused submit must add
  // exactly one rejection, whatever the count was.
  frame->native_frame_status(&before);
  EXPECT_EQ(output->native_output_submit(), 0u);
  GcWiiNativeFrameStatus after{};
  frame->native_frame_status(&after);
  EXPECT_EQ(after.rejections, before.rejections + 1);
  EXPECT_STREQ(after.last_rejection, "Native output requires guarded serial ownership");
  EXPECT_EQ(frame->native_frame_complete(1, 0), 0u);
  // The same struct is filled again, so the text compared next belongs to the refused complete
  // call and must have replaced the one from the submit.
  frame->native_frame_status(&after);
  EXPECT_STREQ(after.last_rejection, "Native frame requires an open frame and drained machine ingress");
}

}  // namespace
