/*
 * Checks that the innermost execution frame decides how a store to unbacked memory ends. In a
 * guest frame the store raises a DSI and abandons the callback, in a host frame it makes
 * wii_host_execute return false, and outside both it leaves pending_exceptions at zero.
 */
#include "guest_fixture.hpp"
#include "runtime/execution_frames.hpp"
#include "runtime/memory.hpp"

namespace sablon::testing {
namespace {

using ExecutionFrames = GuestTest;

TEST_F(ExecutionFrames, UnbackedStoreInAGuestFrameTakesTheDsiAndUnwinds) {
  cpu.msr = kMsrFp | kMsrEe;
  // The lambda captures nothing, so the flag needs static storage; the explicit reset matters when
  // the test repeats within one process.
  static bool reached_after_store;
  reached_after_store = false;
  const bool completed = wii_guest_execute(
      &cpu,
      [](CPUState* guest, void*) {
        mem_write32_cia(guest, 0x01900000, 7, 0x80004444);
        reached_after_store = true;
      },
      nullptr);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(reached_after_store);
  EXPECT_EQ(cpu.srr0, 0x80004444u);
  EXPECT_EQ(cpu.dar, 0x01900000u);
  EXPECT_EQ(cpu.dsisr, 0x42000000u);
  EXPECT_EQ(cpu.pc, 0x300u);
  // srr1 holds the MSR from before the exception, so EE survives here though it is cleared in msr.
  EXPECT_EQ(cpu.srr1 & kMsrEe, kMsrEe);
  EXPECT_EQ(cpu.msr & (kMsrEe | kMsrFp), 0u);
  EXPECT_EQ(cpu.pending_exceptions, kGcnPendingDsi);
  EXPECT_EQ(wii_current_guest(), nullptr);
}

struct Nested {
  // Both defaults are the opposite of what the test expects, so a callback that never runs fails
  // it.
  bool host_clean = true;
  bool guest_seen_inside_host = true;
};
Nested g_nested;

TEST_F(ExecutionFrames, HostFrameInsideAGuestFrameRecordsABusErrorInstead) {
  g_nested = {};
  const bool completed = wii_guest_execute(
      &cpu,
      [](CPUState* guest, void*) {
        g_nested.host_clean = wii_host_execute(
            guest,
            [](void* frame) {
              g_nested.guest_seen_inside_host = wii_current_guest() != nullptr;
              mem_write8_legacy(static_cast<CPUState*>(frame), 0x30000000, 1);
            },
            guest);
      },
      nullptr);
  // The failure stops at the host frame: the enclosing guest frame still completes.
  EXPECT_TRUE(completed);
  EXPECT_FALSE(g_nested.host_clean);
  EXPECT_FALSE(g_nested.guest_seen_inside_host);
  EXPECT_EQ(cpu.pending_exceptions, 0u);
}

TEST_F(ExecutionFrames, BusErrorNeedsAnActiveHostFrame) {
  EXPECT_FALSE(wii_host_bus_error(&cpu));
  EXPECT_TRUE(wii_host_execute(&cpu, [](void*) {}, nullptr));
  EXPECT_FALSE(wii_host_execute(&cpu, [](void* frame) { wii_host_bus_error(static_cast<CPUState*>(frame)); }, &cpu));
  // Outside every frame an unbacked store is only reported.
  mem_write32_legacy(&cpu, 0x30000000, 1);
  EXPECT_EQ(cpu.pending_exceptions, 0u);
}

}  // namespace
}  // namespace sablon::testing
