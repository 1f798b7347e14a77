/*
 * Checks when qz_native_chain_next calls the page function bound for the guest PC and when it
 * returns without calling. The fixture binds a chain state whose slots lead to a function that
 * only counts, and the tests change one condition at a time and compare the count. The bound state
 * is read through a pointer, so edits to it take effect without binding again.
 */
#include <algorithm>
#include <vector>

#include "guest_fixture.hpp"
#include "runtime/native_chain.hpp"

namespace sablon::testing {
namespace {

// Page functions are plain function pointers with no context argument, so the count has to be
// global; SetUp clears it for each test.
int g_chained = 0;
void chained_page(CPUState*) { ++g_chained; }
bool g_allow = true;
bool predicate(CPUState*, u32) { return g_allow; }

class Chain : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_chained = 0;
    g_allow = true;
    // The slots hold three views end to end, while the flags have one entry per page, shared by
    // the views. The chain keeps raw pointers into both vectors, so neither may be resized while
    // it is bound.
    slots.assign(3 * kChainSlotsPerView, nullptr);
    flags.assign(kChainSlotsPerView, 0);
    // MEM1 page 0x10 through each of its three views.
    for (u32 view = 0; view < 3; ++view) slots[view * kChainSlotsPerView + 0x10] = chained_page;
    chain = {.enabled = 1, .slots = slots.data(), .page_flags = flags.data()};
    qz_native_chain_bind(&cpu, &chain);
  }
  void TearDown() override {
    // Unbinding comes first because the processor would otherwise still point at a chain state
    // that dies with this fixture.
    qz_native_chain_bind(&cpu, nullptr);
    GuestTest::TearDown();
  }
  // Takes the chain step toward `pc` in a slice that has room left.
  int step(u32 pc) {
    cpu.pc = pc;
    cpu.cycles = 100;
    cpu.deadline = 200;
    const int before = g_chained;
    qz_native_chain_next(&cpu);
    return g_chained - before;
  }

  std::vector<GcnPageFunction> slots;
  std::vector<u8> flags;
  NativeChainState chain{};
};

TEST_F(Chain, CallsTheBoundPageOfEachMem1View) {
  // All three addresses fall in page 0x10 of their view, and 0xC0010FFC is that page's last
  // instruction word.
  for (u32 pc : {0x00010000u, 0x80010004u, 0xC0010FFCu}) EXPECT_EQ(step(pc), 1) << std::hex << pc;
  EXPECT_EQ(chain.chained_calls, 3u);
  EXPECT_EQ(chain.depth, 0u) << "raised around the call only";
  // These decline for different reasons: a PC that is not word-aligned, an address outside the
  // three views, and page 0x11, whose slot is null.
  for (u32 pc : {0x80010002u, 0x90010000u, 0x80011000u}) EXPECT_EQ(step(pc), 0) << std::hex << pc;
}

TEST_F(Chain, DeclinesWheneverTheStateSaysSo) {
  struct Case {
    const char* what;
    void (*set)(CPUState&, NativeChainState&, std::vector<u8>&);
  };
  const Case cases[] = {
      {"disabled", [](CPUState&, NativeChainState& c, std::vector<u8>&) { c.enabled = 0; }},
      {"depth past 7", [](CPUState&, NativeChainState& c, std::vector<u8>&) { c.depth = 8; }},
      {"stop request", [](CPUState& s, NativeChainState&, std::vector<u8>&) { s.halt = 1; }},
      {"pending exception", [](CPUState& s, NativeChainState&, std::vector<u8>&) { s.pending_exceptions = 0x2; }},
      {"no deadline", [](CPUState& s, NativeChainState&, std::vector<u8>&) { s.deadline = 0; }},
      {"deadline reached", [](CPUState& s, NativeChainState&, std::vector<u8>&) { s.deadline = 100; }},
      {"the no-chain PC", [](CPUState&, NativeChainState& c, std::vector<u8>&) { c.no_chain_pc = 0x80010000; }},
      {"a flagged page", [](CPUState&, NativeChainState&, std::vector<u8>& f) { f[0x10] = 1; }},
  };
  for (const Case& c : cases) {
    // Everything is put back to a state that chains before each case, so a decline can only come
    // from that case's single change. The step helper is not used here because it would overwrite
    // the deadline the case has just set.
    chain = {.enabled = 1, .slots = slots.data(), .page_flags = flags.data()};
    std::fill(flags.begin(), flags.end(), 0);
    cpu.halt = 0;
    cpu.pending_exceptions = 0;
    cpu.pc = 0x80010000;
    cpu.cycles = 100;
    cpu.deadline = 200;
    c.set(cpu, chain, flags);
    qz_native_chain_next(&cpu);
    EXPECT_EQ(g_chained, 0) << c.what;
  }
  // Together with the case of depth 8 above, this pins the limit from both sides.
  chain = {.enabled = 1, .depth = 7, .slots = slots.data(), .page_flags = flags.data()};
  std::fill(flags.begin(), flags.end(), 0);
  EXPECT_EQ(step(0x80010000), 1) << "depth 7 still chains";
}

TEST_F(Chain, APredicateThatDeclinesIsNotCounted) {
  // The counter records calls made, not attempts: it stays 0 after the refusal and becomes 1 once
  // the predicate allows the step.
  chain.predicate = predicate;
  g_allow = false;
  EXPECT_EQ(step(0x80010000), 0);
  EXPECT_EQ(chain.chained_calls, 0u);
  g_allow = true;
  EXPECT_EQ(step(0x80010000), 1);
  EXPECT_EQ(chain.chained_calls, 1u);
}

TEST_F(Chain, UnboundProcessorsNeverChain) {
  qz_native_chain_bind(&cpu, nullptr);
  EXPECT_EQ(gcn_native_chain_bindings, 0u);
  EXPECT_EQ(step(0x80010000), 0);
}

}  // namespace
}  // namespace sablon::testing
