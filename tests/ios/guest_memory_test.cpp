// IOS's stores of whole ranges into guest memory act as a device's write on the processor's reservation.
#include "ios/guest_memory.hpp"

#include <gtest/gtest.h>

#include <array>

#include "runtime/guest_access.hpp"
#include "runtime/reservation.hpp"

namespace sablon::ios {
namespace {

TEST(IosGuestMemory, AStoredRangeEndsAReservationOnALineItWritesAndFreesItsPage) {
  CPUState cpu{};
  ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
  GuestMemory memory(&cpu);
  const std::array<u8, 8> bytes{};
  struct Case {
    u32 reserved;
    u32 address;
    bool kept;
  };
  // With 32-byte lines, eight bytes at 0x80001018 end at 0x8000101F, just short of the reserved
  // line, while eight from 0xC000101C run to 0xC0001023 and hit it through another mapping of the
  // same memory. The last pair shares an offset but lies in different memories.
  for (const Case c : {Case{0x80001020, 0x80001018, true}, Case{0x80001020, 0xC000101C, false},
                       Case{0xD0000040, 0x1000005C, false}, Case{0x90000040, 0x00000040, true}}) {
    runtime::reservation_take(&cpu, c.reserved);
    memory.store(c.address, bytes);
    EXPECT_EQ(cpu.reserve_valid, c.kept ? 1 : 0) << std::hex << c.reserved << " " << c.address;
    // A null window forces stores off the fast path while the reservation stands.
    EXPECT_EQ(runtime::fast_store_window(&cpu, c.reserved, 4) == nullptr, c.kept) << "the page's mark goes with it";
  }
  cpu_free(&cpu);
}

}  // namespace
}  // namespace sablon::ios
