// The profile's side files: Bluetooth pairings, network address and configuration, the WiiConnect24 id,
// the System Menu's channel library and the welcome letter.
#pragma once

#include "base/types.hpp"
#include "ios/fs/wii_fs.hpp"

// Upper bound in bytes for the pairing data, whose actual length travels separately through the
// size arguments of the bt calls.
inline constexpr u32 kWiiBluetoothStoreLimit = 512;
// The same 7004 bytes as the network_config cache in WiiIosNativeState.
inline constexpr u32 kWiiNetworkConfigSize = 7004;
inline constexpr u32 kWiiChannelSlots = 6144;
inline constexpr u32 kWiiChannelsConfigLimit = 0xF0000;

bool wii_fs_bt_read(WiiFs* fs, u8* buffer, u32 buffer_size, u32* size);
bool wii_fs_bt_write(WiiFs* fs, const u8* data, u32 size);
bool wii_fs_network_mac(WiiFs* fs, u8* mac);
// Neither network_config call takes a length, so the size is a convention between caller and
// callee and not something an argument can state.
s32 wii_fs_network_config(WiiFs* fs, u8* out);
s32 wii_fs_network_config_write(WiiFs* fs, const u8* data);

s32 wii_fs_wc24_generate_id(WiiFs* fs, u64* id, u32* stage);
s32 wii_nwc24_make_id(u64* id, u32 console_id, u16 counter, u8 model, u8 area);

bool wii_fs_menu_library_config(WiiFs* fs, u8* buffer, u32 buffer_size, u32* size);
// The slots pointer carries no count either; 6144 slots of u64 come to 49152 bytes.
bool wii_fs_menu_library_read(WiiFs* fs, u64* slots, u32* page_position);
bool wii_fs_menu_library_write(WiiFs* fs, const u64* slots, u32 page_position);
bool wii_fs_menu_welcome_enabled(WiiFs* fs, bool* enabled);
bool wii_fs_menu_welcome_set_enabled(WiiFs* fs, u8 enabled);
s32 wii_fs_menu_welcome(WiiFs* fs, u32 clock_seconds);
