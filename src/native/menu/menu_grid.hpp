// The channel library behind the System Menu's channel grid: up to 6144 channel positions, of which the
// first 48 are the menu's own places and the rest are kept in the profile's channel-library file, filled
// from the profile's shortcut list and its installed channel titles.
#pragma once

#include <array>

#include "base/types.hpp"
#include "ios/fs/wii_fs.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "runtime/cpu_state.hpp"

inline constexpr u32 kWiiMenuNativePlaces = 48;
inline constexpr u32 kWiiMenuChannelRecordBytes = 16;
inline constexpr std::size_t kWiiMenuLibraryErrorBytes = 160;

// Takes a multiplier of the menu's 48 places (a power of two from 1 to 128) for the next attach; 0 for
// any other value, which changes nothing.
int wii_menu_grid_library_configure(unsigned multiplier);
// Attaches the library to a mounted profile, or detaches it with null.
void wii_menu_grid_library_attach(WiiFs* fs);
// The last failure's text; empty when none.
const char* wii_menu_grid_library_error();

namespace sablon::menu {

inline constexpr u8 kChannelRecordTitle = 3;  // a title placed here
inline constexpr u8 kChannelRecordFlags = 14;

struct ChannelLibrary {
  WiiFs* fs;
  u32 capacity;  // 48 x the multiplier
  u32 stored_position;
  u32 populated;
  u32 omitted;
  std::array<std::array<u8, kWiiMenuChannelRecordBytes>, kWiiChannelSlots> slots;  // the menu's record layout
  std::array<u64, kWiiChannelSlots> ids;
  std::array<u8, kWiiChannelSlots> cleared;
  u8 persist;  // the file read well at attach, so it may be written
  CPUState* catalog_cpu;
  u32 manager;
  u8 catalog_built;
  std::array<s32, kWiiMenuNativePlaces> mapping;  // the position each native place holds, -1 while reloading
  u8 pending;
  u8 loading;
  u32 load_place;
  u32 load_position;
  u32 load_object;
  char error[kWiiMenuLibraryErrorBytes];
};

// The process's one library.
ChannelLibrary& channel_library();
// Fills the library from the running menu's places, the shortcut list and the installed titles, once the
// menu's tables are ready; nothing before.
void library_catalog(CPUState* cpu);
bool installed_channel(u64 title_id);
bool accepted_channel_class(u64 title_id);

}  // namespace sablon::menu
