#include "runtime/memory.hpp"

#include <array>
#include <utility>
#include <vector>

#include "guest_fixture.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/execution_frames.hpp"
#include "runtime/guest_access.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"
#include "runtime/spr.hpp"
#include "support/memory_access.hpp"

namespace sablon::testing {
namespace {

using GuestMemory = GuestTest;

TEST_F(GuestMemory, MirrorsReachTheSameBytes) {
  struct Case {
    u32 write_at;
    std::array<u32, 2> read_at;
  };
  const Case cases[] = {
      {0x80001234, {0x00001234, 0xC0001234}},
      {0xD3FFFFF0, {0x13FFFFF0, 0x93FFFFF0}},
      {0x017FFFFC, {0x817FFFFC, 0xC17FFFFC}},
  };
  for (const Case& c : cases) {
    mem_write32_legacy(&cpu, c.write_at, c.write_at ^ 0x5A5A5A5A);
    for (u32 mirror : c.read_at)
      EXPECT_EQ(mem_read32_legacy(&cpu, mirror), c.write_at ^ 0x5A5A5A5A) << std::hex << mirror;
  }
  mem_write64_legacy(&cpu, 0xE0000008, 0x0102030405060708ull);
  EXPECT_EQ(mem_read16_legacy(&cpu, 0xE000000E), 0x0708);
  u32 available = 0;
  const u8* p = gcn_mem_resolve(&cpu, 0xE0000008, &available);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x01) << "guest bytes are big-endian behind the pointer";
  EXPECT_EQ(available, kGcnLockedCacheSize - 8);
}

TEST_F(GuestMemory, ResolveCountsToTheEndOfTheBlockAndRefusesHoles) {
  const std::pair<u32, u32> cases[] = {
      {0x817FFFFF, 1},
      {0x80000000, kGcnMem1Size},
      {0x10000010, kGcnMem2Size - 0x10},
      {0x01800000, 0},
      {0x14000000, 0},
      {0xE0040000, 0},
      {0xCC003000, 0},
      {0xFFF00000, 0},
      {0x20000000, 0},
  };
  for (auto [address, expected] : cases) {
    u32 available = 12345;
    const u8* p = gcn_mem_resolve(&cpu, address, &available);
    EXPECT_EQ(available, expected) << std::hex << address;
    EXPECT_EQ(p != nullptr, expected != 0) << std::hex << address;
  }
}

TEST_F(GuestMemory, SmallerMem1ShrinksEveryView) {
  CPUState small{};
  ASSERT_TRUE(cpu_init(&small, 16u << 20, 0));
  u32 available = 0;
  EXPECT_EQ(gcn_mem_resolve(&small, 0x81000000, &available), nullptr);
  EXPECT_EQ(gcn_mem_resolve(&small, 0x90000000, &available), nullptr) << "no MEM2 at all";
  EXPECT_NE(gcn_mem_resolve(&small, 0xC0FFFFFF, &available), nullptr);
  cpu_free(&small);
  EXPECT_FALSE(cpu_init(&small, kGcnMem1Size + 1, 0));
}

struct DeviceLog {
  u32 address = 0;
  u32 width = 0;
  u64 value = 0;
  int reads = 0;
  int writes = 0;
};

bool device_read(void* context, CPUState*, u32 address, u32 width, u64* value) {
  auto* log = static_cast<DeviceLog*>(context);
  ++log->reads;
  log->address = address;
  log->width = width;
  if ((address & 0xFFFF) == 0xDEAD) return false;
  *value = 0x1122334455667788ull;
  return true;
}

bool device_write(void* context, CPUState*, u32 address, u32 width, u64 value) {
  auto* log = static_cast<DeviceLog*>(context);
  ++log->writes;
  log->address = address;
  log->width = width;
  log->value = value;
  return (address & 0xFFFF) != 0xDEAD;
}

TEST_F(GuestMemory, HardwareWindowsGoToTheDeviceHooks) {
  DeviceLog log;
  cpu.device_context = &log;
  cpu.device_read = device_read;
  cpu.device_write = device_write;
  mem_write16_legacy(&cpu, 0xCC002000, 0xBEEF);
  EXPECT_EQ(log.address, 0xCC002000u);
  EXPECT_EQ(log.width, 2u);
  EXPECT_EQ(log.value, 0xBEEFu);
  EXPECT_EQ(mem_read32_legacy(&cpu, 0x0D006000), 0x55667788u) << "the hook's value is cut to the width";
  EXPECT_EQ(log.width, 4u);
  EXPECT_EQ(mem_read8_legacy(&cpu, 0xCD00DEAD), 0u) << "an unhandled register reads as 0";
  EXPECT_EQ(log.reads, 2);
  // RAM never reaches the hooks.
  mem_write32_legacy(&cpu, 0xC0000000, 1);
  EXPECT_EQ(log.writes, 1);
}

TEST_F(GuestMemory, RomWindowIsReadOnly) {
  std::array<u8, 8> rom = {1, 2, 3, 4, 5, 6, 7, 8};
  gcn_mem_set_rom(&cpu, rom.data(), rom.size());
  EXPECT_EQ(mem_read32_legacy(&cpu, 0xFFF00004), 0x05060708u);
  EXPECT_EQ(mem_read32_legacy(&cpu, 0xFFF00008), 0u) << "past the image";
  bool clean = wii_host_execute(
      &cpu, [](void* frame) { mem_write8_legacy(static_cast<CPUState*>(frame), 0xFFF00000, 9); }, &cpu);
  EXPECT_FALSE(clean) << "a store to ROM is a bus error";
  EXPECT_EQ(rom[0], 1);
}

TEST_F(GuestMemory, AccessesStraddlingTheEndOfMem1KeepTheBackedBytes) {
  mem_write16_legacy(&cpu, 0x817FFFFE, 0xABCD);
  EXPECT_EQ(mem_read32_legacy(&cpu, 0x817FFFFE), 0xABCD0000u);
  const bool clean = wii_host_execute(
      &cpu, [](void* frame) { mem_write32_legacy(static_cast<CPUState*>(frame), 0x817FFFFE, 0x11223344); }, &cpu);
  EXPECT_FALSE(clean);
  EXPECT_EQ(mem_read16_legacy(&cpu, 0x817FFFFE), 0x1122);
}

TEST_F(GuestMemory, StoresClearAReservationOnTheirLineOnly) {
  cpu.reserve_address = 0x80001000;
  cpu.reserve_valid = 1;
  mem_write32_legacy(&cpu, 0x80001020, 1);
  EXPECT_EQ(cpu.reserve_valid, 1);
  mem_write8_legacy(&cpu, 0x0000101F, 1);
  EXPECT_EQ(cpu.reserve_valid, 0) << "the physical view of the same line";
}

// The inline test of instruction code: an access takes the fast path only when every byte lies in one
// RAM view; anything at, across or just below a view's edge goes to the accessors. Where it is fast, the
// pointer reaches the guest's bytes at that address.
TEST_F(GuestMemory, InlineFastPathTakesOnlyAccessesWhollyInsideAView) {
  // The guest loads' test of their own width, which must answer as the general one.
  const auto load_window = [](const CPUState* state, u32 address, u32 size) -> const u8* {
    switch (size) {
      case 1: return runtime::fast_load_window<1>(state, address);
      case 2: return runtime::fast_load_window<2>(state, address);
      case 4: return runtime::fast_load_window<4>(state, address);
      default: return runtime::fast_load_window<8>(state, address);
    }
  };
  const auto reaches = [&](CPUState* state, u32 address, u32 size) {
    const u8* load = runtime::fast_window(state, address, size);
    if (load_window(state, address, size) != load) return false;
    const u8* store = runtime::fast_store_window(state, address, size);
    if (load == nullptr || store != load) return load == nullptr && store == nullptr;
    mem_write8_legacy(state, address, 0xA5);
    mem_write8_legacy(state, address + size - 1, 0x3C);
    return load[0] == (size == 1 ? 0x3C : 0xA5) && load[size - 1] == 0x3C;
  };
  struct Case {
    u32 address;
    u32 size;
    bool fast;
  };
  const Case cases[] = {
      {0x80000000, 4, true},  {0x817FFFF8, 8, true},  {0xC17FFFFF, 1, true},  {0x00000010, 2, true},
      {0x93FFFFFC, 4, true},  {0xE003FFFE, 2, true},  {0x817FFFFE, 4, false}, {0x817FFFFC, 8, false},
      {0x81800000, 1, false}, {0x7FFFFFFE, 4, false}, {0x7FFFFFFF, 8, false}, {0xFFFFFFFC, 8, false},
      {0xCC000000, 4, false}, {0xE0040000, 1, false}, {0x94000000, 1, false}, {0x00000000, 8, true},
      {0x93FFFFF9, 8, false}, {0x93FFFFFF, 2, false}, {0x0FFFFFFF, 1, false}, {0xE003FFFF, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtime::fast_window(&cpu, c.address, c.size) != nullptr, c.fast)
        << std::hex << c.address << " " << c.size;
    EXPECT_TRUE(reaches(&cpu, c.address, c.size)) << std::hex << c.address << " " << c.size;
  }
  CPUState small{};
  ASSERT_TRUE(cpu_init(&small, 16u << 20, 0));
  EXPECT_TRUE(reaches(&small, 0x80FFFFFC, 4));
  EXPECT_NE(runtime::fast_window(&small, 0x80FFFFFC, 4), nullptr);
  EXPECT_EQ(runtime::fast_window(&small, 0x80FFFFFE, 4), nullptr);
  EXPECT_EQ(runtime::fast_store_window(&small, 0x81000000, 1), nullptr);
  EXPECT_EQ(runtime::fast_window(&small, 0x90000000, 1), nullptr) << "no MEM2";
  EXPECT_EQ(runtime::fast_window(&small, 0x10000000, 4), nullptr) << "no MEM2";
  for (const u32 size : {1u, 2u, 4u, 8u}) {
    for (const u32 address : {0x80FFFFF8u, 0x80FFFFFEu, 0x81000000u - size, 0x81000001u - size, 0x90000000u}) {
      EXPECT_TRUE(reaches(&small, address, size)) << std::hex << address << " " << size;
    }
  }
  cpu_free(&small);
}

// The views of a block are one memory: what the fast path stores through one view, the fast path, the
// accessors and host code read through the others; separate processors have memories of their own.
TEST_F(GuestMemory, FastPathViewsShareOneMemoryPerProcessor) {
  const std::array<u32, 3> views[] = {{0x00004560, 0x80004560, 0xC0004560}, {0x10004560, 0x90004560, 0xD0004560}};
  u32 value = 0x11223344;
  for (const auto& view : views) {
    for (u32 from : view) {
      runtime::guest_store<u32>(runtime::fast_store_window(&cpu, from, 4), ++value);
      for (u32 to : view) {
        EXPECT_EQ(runtime::guest_load<u32>(runtime::fast_window(&cpu, to, 4)), value) << std::hex << from << " " << to;
        EXPECT_EQ(mem_read32_legacy(&cpu, to), value) << std::hex << from << " " << to;
      }
    }
  }
  EXPECT_EQ(cpu.mem1[0x4563], static_cast<u8>(value - 3));
  EXPECT_EQ(cpu.mem2[0x4563], static_cast<u8>(value));

  std::array<CPUState, 24> others{};
  for (u32 i = 0; i < others.size(); ++i) {
    ASSERT_TRUE(cpu_init(&others[i], kGcnMem1Size, i % 2 == 0 ? kGcnMem2Size : 0)) << i;
    mem_write32_legacy(&others[i], 0x80000100, i);
  }
  for (u32 i = 0; i < others.size(); ++i) {
    EXPECT_EQ(runtime::guest_load<u32>(runtime::fast_window(&others[i], 0xC0000100, 4)), i);
    cpu_free(&others[i]);
    ASSERT_TRUE(cpu_init(&others[i], 1u << 20, 0)) << "again after its release";
    EXPECT_EQ(mem_read32_legacy(&others[i], 0x00000100), 0u) << "fresh memory";
    cpu_free(&others[i]);
  }
  EXPECT_EQ(mem_read32_legacy(&cpu, 0x80004560), value - 3);
}

// Inline code that reads a word through one view, stores through another and reads again, all at
// addresses the compiler knows: the second read must see the store.
[[gnu::noinline]] u32 reread_after_store_through_another_view(CPUState* cpu, u32 value) {
  const u32 before = runtime::guest_load<u32>(runtime::fast_window(cpu, 0x80001000, 4));
  runtime::guest_store<u32>(runtime::fast_store_window(cpu, 0xC0001000, 4), value);
  return runtime::guest_load<u32>(runtime::fast_window(cpu, 0x80001000, 4)) - before;
}

TEST_F(GuestMemory, InlineCodeSeesAStoreThroughAnotherView) {
  mem_write32_legacy(&cpu, 0x00001000, 5);
  EXPECT_EQ(reread_after_store_through_another_view(&cpu, 12), 7u);
}

TEST_F(GuestMemory, InlineStoresLeaveCodeAndTheReservedLineToTheAccessors) {
  gcn_native_code_watch(0x80005000, 4);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x80005FFC, 4), nullptr) << "a watched page";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x80004FFE, 4), nullptr) << "reaching into a watched page";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x00005000, 1), nullptr) << "the physical view of it";
  EXPECT_NE(runtime::fast_window(&cpu, 0x80005000, 4), nullptr) << "loads stay fast";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x80003FF8, 4), cpu.mem1 + 0x3FF8);
  gcn_native_code_watch(0x90003000, 4);
  gcn_native_code_watch(0xE0001000, 4);
  for (auto [address, size] :
       {std::pair{0x90003000u, 1u}, {0xD0003FFFu, 1u}, {0x10003000u, 4u}, {0x90002FFDu, 4u}, {0xE0001FFEu, 2u}}) {
    EXPECT_EQ(runtime::fast_store_window(&cpu, address, size), nullptr) << std::hex << address;
  }
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x90004000, 1), cpu.mem2 + 0x4000);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0xE0002FFC, 4), cpu.locked_cache + 0x2FFC);
  runtime::reservation_take(&cpu, 0x8000101C);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x8000101C, 4), nullptr);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0xC0000FFE, 4), nullptr) << "reaching the line from the one before";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x00001800, 1), nullptr) << "the reserved line's page, in any view";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x80002000, 4), cpu.mem1 + 0x2000);
  runtime::reservation_end(&cpu);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x80001020, 4), cpu.mem1 + 0x1020) << "the page is free again";
}

// Every processor's table of fast stores follows the marks, from the marks set before it was made to
// a watch ended by a store, within its own RAM only; a store into the next page, marked or not, leaves
// the fast path and still lands whole.
TEST_F(GuestMemory, EveryProcessorsFastStoresFollowTheMarks) {
  gcn_native_code_watch(0x80005000, 4);
  CPUState small{};
  ASSERT_TRUE(cpu_init(&small, 16u << 20, 0));
  gcn_native_code_watch(0x00006000, 4);
  const auto fast = [](CPUState* state, u32 address) {
    return runtime::fast_store_window(state, address, 4) != nullptr;
  };
  for (CPUState* state : {&cpu, &small}) {
    EXPECT_FALSE(fast(state, 0x80005000)) << "watched before the processor was made";
    EXPECT_FALSE(fast(state, 0xC0006FFC)) << "watched after";
    EXPECT_TRUE(fast(state, 0x80007000));
  }
  mem_write32_legacy(&small, 0x80006000, 1);
  for (CPUState* state : {&cpu, &small}) EXPECT_TRUE(fast(state, 0x80006000)) << "the watch has ended";
  EXPECT_TRUE(fast(&cpu, 0x81000000));
  EXPECT_FALSE(fast(&small, 0x81000000)) << "past its MEM1";
  EXPECT_FALSE(fast(&small, 0x90000000)) << "no MEM2";
  cpu_free(&small);
  gcn_native_code_watch(0x80008000, 4);
  EXPECT_FALSE(fast(&cpu, 0x80008000)) << "marks change after a processor has gone";
  EXPECT_FALSE(fast(&cpu, 0x80007FFE)) << "into the next page";
  mem_write32_legacy(&cpu, 0x80006FFE, 0x11223344);
  EXPECT_EQ(mem_read16_legacy(&cpu, 0x80006FFE), 0x1122);
  EXPECT_EQ(mem_read16_legacy(&cpu, 0x80007000), 0x3344);
}

// Translated code reaches RAM through the fault range with no test of its own, so that range must allow no
// access that the inline tests refuse: it reads only whole pages of RAM, and writes only the pages onto
// which the store test lets a store go, on every processor and as the marks change.
TEST_F(GuestMemory, TheFaultRangeAllowsNoAccessThatTheInlineTestsRefuse) {
  CPUState small{};
  ASSERT_TRUE(cpu_init(&small, (16u << 20) + 0x800, 0));  // MEM1 ends inside a page
  gcn_native_code_watch(0x80005000, 4);
  const u32 reserved = runtime::code_mark_index(gcn_mem_physical(&cpu, 0x90003000));
  runtime::hold_reservation_mark(reserved);
  constexpr Allowed kReadWrite{true, true}, kRead{true, false}, kNone{false, false};
  struct Case {
    CPUState* state;
    u32 address;
    Allowed expected;
  };
  const auto check = [](const Case& c) {
    const Allowed got = allowed(c.state->fault_base + c.address);
    EXPECT_EQ(got, c.expected) << std::hex << c.address;
    // Never more than the tests allow.
    if (got.read) {
      EXPECT_NE(runtime::fast_load_window<1>(c.state, c.address), nullptr) << std::hex << c.address;
    }
    if (got.write) {
      EXPECT_NE(runtime::fast_store_window(c.state, c.address, 1), nullptr) << std::hex << c.address;
    }
  };
  const Case cases[] = {
      {&cpu, 0x80000000, kReadWrite},   {&cpu, 0x817FF000, kReadWrite}, {&cpu, 0x81800000, kNone},
      {&cpu, 0x80005000, kRead},        {&cpu, 0x00005000, kRead},      {&cpu, 0xC0005FFF, kRead},
      {&cpu, 0x90003000, kRead},        {&cpu, 0x10003000, kRead},      {&cpu, 0xD0003000, kRead},
      {&cpu, 0x93FFF000, kReadWrite},   {&cpu, 0x94000000, kNone},      {&cpu, 0xE0000000, kReadWrite},
      {&cpu, 0xE003F000, kReadWrite},   {&cpu, 0xE0040000, kNone},      {&cpu, 0xCC000000, kNone},
      {&cpu, 0x0C003000, kNone},        {&cpu, 0xFFF00000, kNone},      {&cpu, 0x7FFFF000, kNone},
      {&small, 0x80FFF000, kReadWrite}, {&small, 0x81000000, kNone},    {&small, 0x01000400, kNone},
      {&small, 0x80005000, kRead},      {&small, 0x90003000, kNone},    {&small, 0x10000000, kNone},
  };
  for (const Case& c : cases) check(c);
  // Nor anything before the guest's 0, where sums with negative displacements below it land.
  for (const u32 below : {runtime::kFoldedDisplacements, 8u, 1u}) {
    EXPECT_EQ(allowed(cpu.fault_base - below), kNone) << "0x" << std::hex << below << " before 0";
  }
  // The watch ends with a store into it, and the reservation with its last hold.
  mem_write32_legacy(&cpu, 0x80005000, 1);
  runtime::release_reservation_mark(reserved);
  for (CPUState* state : {&cpu, &small}) check({state, 0xC0005000, kReadWrite});
  check({&cpu, 0x10003000, kReadWrite});
  cpu_free(&small);
}

// A reservation's page leaves the fast path while any processor holds one there, and returns to it
// however the reservation ends.
TEST_F(GuestMemory, TheReservedPageReturnsToTheFastPathWhenEveryReservationOnItEnds) {
  const auto fast = [&] { return runtime::fast_store_window(&cpu, 0x80009100, 4) != nullptr; };
  struct Way {
    const char* name;
    void (*end)(CPUState* cpu);
  };
  const Way ways[] = {
      {"stwcx.", [](CPUState* c) { runtime::reservation_end(c); }},
      {"a store on the line", [](CPUState* c) { mem_write8_legacy(c, 0xC0009010, 1); }},
      {"an exception", [](CPUState* c) { gcn_exception_take(c, GcnVector::kDecrementer, c->pc, 0); }},
      {"a reset", [](CPUState* c) { cpu_reset(c); }},
      // A device clears the valid byte alone; the processor's next store down the slow path lets go.
      {"DMA over the line",
       [](CPUState* c) {
         c->reserve_valid = 0;
         mem_write8_legacy(c, 0x80000000, 1);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    runtime::reservation_take(&cpu, 0x80009000);
    EXPECT_FALSE(fast());
    way.end(&cpu);
    EXPECT_EQ(cpu.reserve_valid, 0);
    EXPECT_TRUE(fast());
  }
  runtime::reservation_take(&cpu, 0x80009000);
  runtime::reservation_take(&cpu, 0x8000B000);
  EXPECT_TRUE(fast()) << "a new reservation lets go of the old one";
  runtime::reservation_take(&cpu, 0x80009000);
  runtime::reset_native_code();
  EXPECT_FALSE(fast()) << "forgetting code marks keeps the reservation's";
  CPUState other{};
  ASSERT_TRUE(cpu_init(&other, 16u << 20, 0));
  runtime::reservation_take(&other, 0x00009FE0);
  runtime::reservation_end(&cpu);
  EXPECT_FALSE(fast()) << "the other processor still holds the page";
  cpu_free(&other);
  EXPECT_TRUE(fast());
}

// The locked cache's DMA writes memory or the cache as a device would: a reservation on a line it
// writes ends, one beside it stays.
TEST_F(GuestMemory, LockedCacheDmaEndsAReservationOnALineItWrites) {
  cpu.hid2 = kHid2Lce;
  struct Case {
    const char* what;
    u32 reserved;
    bool load;  // memory to cache
    bool kept;
  };
  const Case cases[] = {
      {"store over the line, through another view", 0x00004020, false, false},
      {"store beside the line", 0x80004040, false, true},
      {"load over a line of the cache", 0xE0000000, true, false},
      {"load: memory is only read", 0x80004000, true, true},
  };
  for (const Case& c : cases) {
    runtime::reservation_take(&cpu, c.reserved);
    // Two lines between 0x80004000 and the start of the locked cache.
    ppc_mtspr(&cpu, kSprDmaU, 0x80004000, 0);
    ppc_mtspr(&cpu, kSprDmaL, 0xE0000000 | (c.load ? 0x10u : 0u) | (2u << 2) | 0x2u, 0);
    EXPECT_EQ(cpu.reserve_valid, c.kept ? 1 : 0) << c.what;
  }
}

// On a reserved page next to a watched one, the slow path tells the two apart: only code hears of
// stores, and only stores meeting the line end the reservation.
TEST_F(GuestMemory, StoresOnAReservedPageNextToCodeReachEachAsBefore) {
  static std::vector<std::pair<u32, u32>> notices;
  notices.clear();
  gcn_native_code_add_listener([](u32 address, u32 length) { notices.emplace_back(address, length); });
  gcn_native_code_watch(0x8000B000, 0x10);
  gcn_native_code_watch(0x8000B800, 4);
  runtime::reservation_take(&cpu, 0x8000AFE0);
  mem_write32_legacy(&cpu, 0x8000A000, 1);
  EXPECT_EQ(cpu.reserve_valid, 1);
  EXPECT_TRUE(notices.empty()) << "the reservation's mark is no code";
  mem_write32_legacy(&cpu, 0x0000B000, 2);
  EXPECT_EQ(cpu.reserve_valid, 1);
  EXPECT_EQ(notices, (std::vector<std::pair<u32, u32>>{{0x8000B000, 4}}));
  gcn_native_code_watch(0x8000B000, 0x10);
  mem_write32_legacy(&cpu, 0xC000AFFE, 3);
  EXPECT_EQ(cpu.reserve_valid, 0) << "an unaligned store from the line into the code page";
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x8000AFFE, 4), nullptr) << "the code page after it is still marked";
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x8000AFFC, 4), cpu.mem1 + 0xAFFC);
  EXPECT_EQ(runtime::fast_store_window(&cpu, 0x8000B000, 1), nullptr);
}

}  // namespace
}  // namespace sablon::testing
