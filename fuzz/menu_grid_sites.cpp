// The channel grid's hook sites with random registers over random guest memory: the input fills the
// memory around the channel-select page (its panes, objects and the menu's manager) and then gives a
// run of site calls with their registers. The grid never stops the guest, a yield leaves the PC alone,
// and whatever it answers leaves the PC at a site's next instruction, the caller, a function it calls,
// or where it was.
#include <cstdlib>
#include <cstring>

#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_hooks.hpp"
#include "support/fuzz_bytes.hpp"
#include "support/guest_processor.hpp"

namespace {

constexpr u32 kArea = 0x80600000;  // the page, its pane list, panes and objects
constexpr u32 kAreaBytes = 0x40000;
constexpr u32 kWindow = 0x8000;  // what the input fills
constexpr u32 kSites[] = {0x81337C64, 0x813395B4, 0x813AAA38, 0x813AC4A4, 0x813AC4E4, 0x813AC4E8, 0x813AC630,
                          0x813AC63C, 0x813AC674, 0x813AC688, 0x813AC948, 0x813ACE78, 0x813AD39C, 0x813AD55C,
                          0x813AD69C, 0x813AD8B8, 0x813AD8E0, 0x813ADA94, 0x813ADE6C, 0x813ADF18, 0x813ADF48,
                          0x813AE99C, 0x813B01B8, 0x813B069C, 0x813B06E4, 0x813B06E8};

using sablon::fuzzing::guest_byte;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPUState* cpu = sablon::fuzzing::guest_processor();
  sablon::fuzzing::FuzzBytes in{data, size};
  std::memset(guest_byte(cpu, kArea), 0, kAreaBytes);
  in.take(guest_byte(cpu, kArea), kWindow);
  wii_menu_grid_reset();
  wii_menu_grid_library_attach(nullptr);
  const u8 mode = in.get<u8>();
  wii_menu_grid_configure(mode & 1);
  wii_menu_grid_extent(160 + in.get<u16>() % 4000, 160 + in.get<u16>() % 4000, mode & 2);
  if (mode & 4) sablon::menu::channel_library().capacity = 48 * (1u + (mode >> 5));
  for (int call = 0; call < 16 && in.size != 0; ++call) {
    const u32 pc = kSites[in.get<u8>() % std::size(kSites)];
    for (u32 r : {0u, 1u, 3u, 4u, 5u, 27u, 28u, 29u, 30u, 31u}) {
      const u16 low = in.get<u16>();
      cpu->gpr[r] = low & 1 ? kArea + (low & 0x7FFC) : low;
    }
    cpu->lr = 0x81000000;
    cpu->pc = pc;
    cpu->cycles = in.get<u8>();
    cpu->deadline = in.get<u8>();
    cpu->halt = 0;
    const bool due = cpu->deadline != 0 && cpu->cycles >= cpu->deadline;
    const u32 result = wii_menu_grid_entry(cpu, pc);
    if (cpu->halt != 0) std::abort();
    if (result == 0 && cpu->pc != pc) std::abort();
    // At the deadline the hook yields with the PC kept; only a continuation of the page function, or the
    // record substitution of a reload, comes before that test.
    if (due && result != 0 && cpu->pc != pc && pc != 0x813AAA38 && pc != 0x813395B4) std::abort();
  }
  wii_menu_grid_reset();
  wii_menu_grid_library_attach(nullptr);
  sablon::menu::grid_settings() = sablon::menu::GridSettings{};
  return 0;
}
