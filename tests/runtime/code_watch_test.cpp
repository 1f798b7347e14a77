/*
 * Checks that stores, DMA reports and cache invalidations that touch a watched code range reach a
 * listener, which records each address and length. A watch is used up by its first notice, so a
 * test must watch again to see another.
 */
#include <vector>

#include "guest_fixture.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

namespace sablon::testing {
namespace {

std::vector<std::pair<u32, u32>> g_notices;
void listener(u32 address, u32 length) { g_notices.emplace_back(address, length); }

class CodeWatch : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_notices.clear();
    gcn_native_code_add_listener(listener);
  }
};

TEST_F(CodeWatch, StoreIntoAWatchedRangeIsReportedOnceInTheCachedForm) {
  gcn_native_code_watch(0x8152126C, 220);
  mem_write32_legacy(&cpu, 0x81521200, 1);  // same page, outside the range
  EXPECT_TRUE(g_notices.empty());
  mem_write16_legacy(&cpu, 0x01521340, 0xFFFF);  // physical view, inside
  ASSERT_EQ(g_notices.size(), 1u);
  // The range ends at 0x8152126C + 220 = 0x81521348, so this store lies inside it. The notice
  // gives the store's own two bytes, not the whole range.
  EXPECT_EQ(g_notices[0], std::make_pair(0x81521340u, 2u));
  mem_write16_legacy(&cpu, 0x81521340, 0);
  EXPECT_EQ(g_notices.size(), 1u) << "the watch ends with its notice";
}

TEST_F(CodeWatch, DmaAndCacheReportsMeetWatchedRanges) {
  gcn_native_code_watch(0x90000000, 0x20);
  gcn_native_code_content_dirty(0x10000010, 0x100);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].first, 0x90000010u);
  gcn_native_code_watch(0x80004000, 4);
  // The watch covers 0x80004000 to 0x80004003, and this report starts on the byte after.
  gcn_native_code_invalidate(0xC0004004, 4);
  EXPECT_EQ(g_notices.size(), 1u) << "adjacent, not overlapping";
  gcn_native_code_invalidate(0xC0004000, 8);
  EXPECT_EQ(g_notices.size(), 2u);
}

TEST_F(CodeWatch, UnwatchedMemoryStaysOnTheFastPath) {
  gcn_native_code_watch(0x80005000, 0x1000);
  const u8* marks = runtime::code_marks();
  // Marks are indexed by 4 KiB physical page, so 0x80005000 is entry 5.
  EXPECT_NE(marks[5], 0);
  EXPECT_EQ(marks[4], 0);
  gcn_native_code_invalidate(0x80005000, 0x1000);
  EXPECT_EQ(marks[5], 0) << "no watch left on the page";
}

}  // namespace
}  // namespace sablon::testing
