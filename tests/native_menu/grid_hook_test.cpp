// The channel grid's hook sites on a processor holding the menu's channel-select page: the mod's off
// switch, yielding at the deadline, the page function's main step and its calls of the menu's own
// functions, the page flip, and the choice of a native place to reload.
#include <gtest/gtest.h>

#include <vector>

#include "grid_fixture.hpp"
#include "runtime/native_hooks.hpp"

namespace {

using namespace sablon::menu;
using namespace grid_test;

constexpr u32 kPageFunction = 0x813AAA38;
constexpr u32 kCaller = 0x81000100;
constexpr u32 kStackPointer = 0x80F00000;
constexpr u32 kManager = 0x80C00000;

constexpr u32 kSites[] = {0x81337C64, 0x813395B4, 0x813AAA38, 0x813AC4A4, 0x813AC4E4, 0x813AC4E8, 0x813AC630,
                          0x813AC63C, 0x813AC674, 0x813AC688, 0x813AC948, 0x813ACE78, 0x813AD39C, 0x813AD55C,
                          0x813AD69C, 0x813AD8B8, 0x813AD8E0, 0x813ADA94, 0x813ADE6C, 0x813ADF18, 0x813ADF48,
                          0x813AE99C, 0x813B01B8, 0x813B069C, 0x813B06E4, 0x813B06E8};

struct GridHook : GridFixture {
  void SetUp() override {
    GridFixture::SetUp();
    page();
    put32(kPage + 204, 4);  // the channel grid mode
    cpu.gpr[1] = kStackPointer;
    cpu.gpr[3] = kPage;
    cpu.lr = kCaller;
  }
  u32 enter(u32 pc) {
    cpu.pc = pc;
    return wii_menu_grid_entry(&cpu, pc);
  }
  // A library of 96 positions over the menu's 48 ready places, which hold their own positions, the page
  // on position 60; place 0 holds a record that is never reloaded.
  ChannelLibrary& library_of_96() {
    ChannelLibrary& l = channel_library();
    l.capacity = 96;
    l.catalog_built = 1;
    l.manager = kManager;
    l.stored_position = 60;
    for (u32 i = 0; i < 48; ++i) {
      l.mapping[i] = static_cast<s32>(i);
      put32(kManager + 12 + 112 * i + 76, 2);
    }
    for (u32 p = 48; p < 96; ++p) {
      l.slots[p] = {3, 0, 0, 0, 0, 0, 0, 14, 0x00, 0x01, 0x00, 0x01, 0x48, 0x41, static_cast<u8>(p), 0x41};
    }
    at(kManager + 12 + 56)[0] = 1;
    return l;
  }
  std::vector<u8> processor() const {
    std::vector<u8> bytes(sizeof cpu);
    std::memcpy(bytes.data(), &cpu, sizeof cpu);
    return bytes;
  }
};

TEST_F(GridHook, WithTheModOffEverySiteLetsTheGuestRun) {
  for (u32 pc : kSites) {
    cpu.pc = pc;
    const std::vector<u8> before = processor();
    EXPECT_EQ(wii_menu_grid_entry(&cpu, pc), 0u) << std::hex << pc;
    EXPECT_EQ(processor(), before) << std::hex << pc;
  }
  EXPECT_EQ(grid_state().live, 0);
}

TEST_F(GridHook, AtTheDeadlineTheHookYieldsAndADeadlineOfZeroIsNone) {
  wii_menu_grid_configure(true);
  cpu.cycles = 500;
  cpu.deadline = 500;
  EXPECT_EQ(enter(0x813AD39C), 1u);
  EXPECT_EQ(cpu.pc, 0x813AD39Cu);
  EXPECT_EQ(cpu.cycles, 500u);
  cpu.deadline = 0;
  EXPECT_EQ(enter(kPageFunction), 0u);  // the main step scans the page
  EXPECT_EQ(grid_state().live, 1);
  EXPECT_EQ(enter(0x813AD39C), 1u);  // and this site answers 0 at once
  EXPECT_EQ(cpu.gpr[3], 0u);
  EXPECT_EQ(cpu.pc, kCaller);
}

TEST_F(GridHook, ARefreshCallsTheMenusFunctionsInTurnAndReturnsToTheCaller) {
  wii_menu_grid_configure(true);
  ASSERT_EQ(enter(kPageFunction), 0u);
  ASSERT_EQ(grid_state().live, 1);
  put32(kPage + 192, 1);  // the page state that refreshes
  ASSERT_EQ(enter(kPageFunction), 1u);
  struct Call {
    u32 function, r4;
  };
  std::vector<Call> calls{{cpu.pc, cpu.gpr[4]}};
  EXPECT_EQ(cpu.lr, kPageFunction);
  // A second call of the page function on another stack is left to the guest meanwhile.
  cpu.gpr[1] = kStackPointer - 0x100;
  EXPECT_EQ(enter(kPageFunction), 0u);
  cpu.gpr[1] = kStackPointer;
  for (int n = 0; n < 10; ++n) {
    cpu.gpr[3] = 0;  // what each function returned: no layout object
    if (enter(kPageFunction) == 0) break;
    calls.push_back({cpu.pc, cpu.gpr[4]});
  }
  const std::vector<std::pair<u32, u32>> expected = {{0x813AC9D0, 0}, {0x813AC9D0, 1}, {0x813AC9D0, 2},
                                                     {0x813AC9D0, 3}, {0x813AC948, 0}, {0x8140B138, 5}};
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].function, expected[i].first) << i;
    EXPECT_EQ(calls[i].r4, expected[i].second) << i;
  }
  EXPECT_EQ(cpu.lr, kCaller);
  EXPECT_EQ(cpu.gpr[3], kPage);
  EXPECT_EQ(grid_state().active, 0);
  EXPECT_EQ(get8(kPage + 256), 0);  // no previous page
  EXPECT_EQ(get8(kPage + 257), 1);  // a next one
}

TEST_F(GridHook, PagesFlipBetweenTheFirstAndTheLast) {
  wii_menu_grid_configure(true);
  ASSERT_EQ(enter(kPageFunction), 0u);
  const u32 pages = grid_state().pages;
  ASSERT_EQ(pages, 4u);
  EXPECT_EQ(enter(0x813B069C), 1u);
  EXPECT_EQ(cpu.gpr[0], 0u);
  EXPECT_EQ(cpu.pc, 0x813B069Cu + 4);

  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 12;  // backwards from the first page: nothing
  EXPECT_EQ(enter(0x813AD8E0), 1u);
  EXPECT_EQ(cpu.gpr[3], 0u);
  EXPECT_EQ(grid_state().scrolling, 0);

  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 13;
  EXPECT_EQ(enter(0x813AD8E0), 0u);
  EXPECT_EQ(grid_state().scrolling, 1);
  EXPECT_EQ(grid_state().target_page, 1u);
  cpu.gpr[31] = kPage;
  EXPECT_EQ(enter(0x813AC688), 1u);
  EXPECT_EQ(cpu.cr >> 28, 0x8u);  // 1 is below the last page
  const u64 cycles = cpu.cycles;
  EXPECT_EQ(enter(0x813AC63C), 0u);
  EXPECT_EQ(cpu.cr >> 28, 0x4u);
  EXPECT_EQ(cpu.cycles, cycles);

  put32(kPage + 192, 12);
  cpu.gpr[3] = kPage;
  EXPECT_EQ(enter(0x813AC948), 0u);
  EXPECT_EQ(grid_state().scrolling, 0);
  EXPECT_EQ(grid_state().page_index, 1u);

  grid_state().page_index = pages - 1;
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 13;  // forwards from the last page: nothing
  cpu.lr = kCaller;
  EXPECT_EQ(enter(0x813AD8E0), 1u);
  EXPECT_EQ(cpu.gpr[3], 0u);
  EXPECT_EQ(cpu.pc, kCaller);
}

TEST_F(GridHook, PlacesAnswerForThePositionsTheyShow) {
  wii_menu_grid_configure(true);
  ASSERT_EQ(enter(kPageFunction), 0u);
  const GridTile& first = grid_state().tiles[0][0];
  ASSERT_EQ(first.position, 0);
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 0, cpu.gpr[5] = 0;
  EXPECT_EQ(enter(0x813ADE6C), 1u);
  EXPECT_EQ(cpu.gpr[3], first.pane);
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 4;  // past place 47: nothing
  EXPECT_EQ(enter(0x813AD55C), 1u);
  EXPECT_EQ(cpu.gpr[3], 0u);
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = first.pane;
  EXPECT_EQ(enter(0x813AE99C), 1u);
  EXPECT_EQ(cpu.gpr[3], 0x10000u);
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 0x80DEAD00;
  EXPECT_EQ(enter(0x813AE99C), 1u);
  EXPECT_EQ(cpu.gpr[3], 0xFFFFFFFFu);
}

TEST_F(GridHook, AReloadTakesTheEmptyPlaceOrTheFarthestThatMayBeReloaded) {
  struct Case {
    s32 empty;  // a place whose position is being reloaded, or -1
    u32 chosen;
  } cases[] = {{-1, 1}, {30, 30}};
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    ChannelLibrary& l = library_of_96();
    if (c.empty >= 0) l.mapping[static_cast<u32>(c.empty)] = -1;
    EXPECT_EQ(enter(kPageFunction), 1u);
    EXPECT_EQ(l.pending, 1);
    EXPECT_EQ(l.load_place, c.chosen);
    EXPECT_EQ(l.mapping[c.chosen], -1);
    EXPECT_EQ(cpu.pc, kPageFunction);  // no channel object: straight on to the release
    wii_menu_grid_library_attach(nullptr);
  }
}

TEST_F(GridHook, AReloadRunsTheMenusOwnStepsAndLoadsTheLibrarysRecordIntoThePlace) {
  ChannelLibrary& l = library_of_96();
  const u32 entry = kManager + 12 + 112;
  at(entry + 24)[0] = 1;          // a flagged place
  put32(entry + 72, 0x80D00000);  // with an entry object to release
  put32(0x81698690, 2);
  put32(0x81698694, 5);

  struct Call {
    u32 function, r3, r4, r5;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  // Each called function returns to the page function on the same stack.
  const auto returns = [&](u32 result) {
    calls.push_back({cpu.pc, cpu.gpr[3], cpu.gpr[4], cpu.gpr[5]});
    EXPECT_EQ(cpu.lr, kPageFunction);
    cpu.gpr[3] = result;
    return enter(kPageFunction);
  };
  ASSERT_EQ(enter(kPageFunction), 1u);
  ASSERT_EQ(l.load_place, 1u);
  const u32 position = l.load_position;
  ASSERT_GE(position, 48u);
  EXPECT_EQ(l.mapping[1], -1);       // reloading
  EXPECT_EQ(cpu.pc, kPageFunction);  // no channel object: straight on to the release
  ASSERT_EQ(enter(kPageFunction), 1u);
  ASSERT_EQ(returns(0), 1u);
  EXPECT_EQ(get32(0x81698690), 1u);
  EXPECT_EQ(get32(0x81698694), 4u);
  for (u32 k = 0; k < 112; k += 4) EXPECT_EQ(get32(entry + k), 0u) << k;  // emptied for the load
  EXPECT_EQ(l.loading, 1);

  // Inside the load the menu is about to read the place's record: it reads the library's instead.
  calls.push_back({cpu.pc, cpu.gpr[3], cpu.gpr[4], cpu.gpr[5]});
  cpu.gpr[27] = kManager, cpu.gpr[28] = 0, cpu.gpr[29] = 1;
  const u64 cycles = cpu.cycles;
  EXPECT_EQ(enter(0x813395B4), 1u);
  EXPECT_EQ(cpu.pc, 0x813395C8u);
  EXPECT_EQ(cpu.cycles, cycles + 5);
  const auto& record = l.slots[position];
  EXPECT_EQ(cpu.gpr[0], sablon::load_be32(record.data()));
  EXPECT_EQ(cpu.gpr[10], sablon::load_be32(record.data() + 4));
  EXPECT_EQ(cpu.gpr[9], sablon::load_be32(record.data() + 8));
  EXPECT_EQ(cpu.gpr[8], sablon::load_be32(record.data() + 12));
  EXPECT_EQ(get32(kStackPointer + 20), cpu.gpr[0]);
  cpu.pc = kPageFunction;
  EXPECT_EQ(enter(kPageFunction), 0u);  // loaded: back to the caller
  EXPECT_EQ(l.loading, 0);
  EXPECT_EQ(l.mapping[1], static_cast<s32>(position));
  EXPECT_EQ(cpu.lr, kCaller);
  EXPECT_EQ(l.pending, 1);

  // Until the place is ready the page function runs as the guest's; then the menu settles the page.
  cpu.gpr[3] = kPage;
  EXPECT_EQ(enter(kPageFunction), 0u);
  put32(entry + 76, 2);
  ASSERT_EQ(enter(kPageFunction), 1u);
  ASSERT_EQ(returns(0), 1u);
  EXPECT_EQ(returns(0), 0u);
  EXPECT_EQ(l.pending, 0);
  EXPECT_EQ(grid_state().scene_changed, 1);
  EXPECT_EQ(cpu.lr, kCaller);
  const std::vector<Call> expected = {{0x8133CCC4, 0x80D00000, 1, 0},
                                      {0x8133955C, kManager, 0, 1},
                                      {0x813ACAE0, kPage, 0, 1},
                                      {0x813ABCC4, kPage, 0, 0}};
  EXPECT_EQ(calls, expected);

  // The place now answers for the library position, and choosing it makes it the stored one.
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 0, cpu.gpr[5] = 0x10000 | position;
  EXPECT_EQ(enter(0x813ACE78), 0u);
  EXPECT_EQ(cpu.gpr[4], 0u);
  EXPECT_EQ(cpu.gpr[5], 1u);
  cpu.gpr[3] = kPage;
  cpu.gpr[4] = 0, cpu.gpr[5] = 1;
  EXPECT_EQ(enter(0x813ADA94), 0u);
  EXPECT_EQ(grid_state().selection, static_cast<s32>(position));
  EXPECT_EQ(grid_settings().return_anchor_valid, 1);
  EXPECT_EQ(l.stored_position, position);
  cpu.gpr[4] = 4;  // past place 47: no selection
  EXPECT_EQ(enter(0x813ADA94), 0u);
  EXPECT_EQ(grid_state().selection, -1);
  EXPECT_EQ(grid_settings().return_anchor_valid, 0);
  wii_menu_grid_library_attach(nullptr);
}

}  // namespace
