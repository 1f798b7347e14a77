// The ES title, ticket and content services of a mounted profile, and the preparation of a title launch.
// Views and id arrays are written big-endian, as the guest reads them; counts are host-order. Results are
// ES error numbers: 0, -1017 invalid argument or malformed data, -1028 no ticket, -1009 user-id database,
// -1022 content hash mismatch, -106 missing, -117 internal error, or a converted file-system code.
#pragma once

#include "base/types.hpp"
#include "ios/fs/wii_fs.hpp"

inline constexpr u32 kWiiEsTicketViewSize = 216;
inline constexpr u32 kWiiEsTicketSize = 676;

s32 wii_es_tmd_view(WiiFs* fs, u64 title_id, u8* view, u32 view_size, u32* size_out);
// True when exactly one entry of the user-id database carries the profile's user id and its title's TMD
// names the profile's group id.
bool wii_fs_boot_title(WiiFs* fs, u64* title_id);
// `ticket_size` 0 selects the boot title's installed ticket; otherwise `ticket` holds 676 bytes.
s32 wii_es_ticket_view(WiiFs* fs, const u8* ticket, u32 ticket_size, u8* view);
// `capacity` 0 asks for the count only.
s32 wii_es_ticket_views(WiiFs* fs, u64 title_id, u8* views, u32 capacity, u32* count);
s32 wii_es_set_uid(WiiFs* fs, u32 caller_uid, u64 title_id);
s32 wii_es_titles(WiiFs* fs, u8* title_ids, u32 capacity, u32* count);
// True when `*result` was written (the request is answered here); false for a ticket with usage limits.
bool wii_es_unlimited_ticket(WiiFs* fs, u64 ticket_id, s32* result);

// Content handles are NAND descriptors reserved for ES.
s32 wii_es_content_open(WiiFs* fs, u32 index);
s32 wii_es_title_content_open(WiiFs* fs, u64 title_id, const u8* ticket_view, u32 index);
s32 wii_es_content_read(WiiFs* fs, u32 handle, u8* buffer, u32 length);
s32 wii_es_content_seek(WiiFs* fs, u32 handle, u32 offset, u32 mode);
s32 wii_es_content_close(WiiFs* fs, u32 handle);
s32 wii_es_stored_contents(WiiFs* fs, u64 title_id, u8* content_ids, u32 capacity, u32* count);
bool wii_es_verify_content(WiiFs* fs, u64 title_id, u32 index);
// On success `*data` (null on entry) holds a buffer from malloc, which the caller frees.
bool wii_es_read_verified_content(WiiFs* fs, u64 title_id, u32 index, u8** data, u32* size);
s32 wii_es_delete_title(WiiFs* fs, u64 title_id);

// A prepared launch; zero-initialise before use and release with wii_es_release_launch.
struct WiiEsLaunchState {
  u64 title_id;
  u64 ios_title_id;
  u32 uid;
  u32 boot_size;
  u16 gid;
  u8* boot_content;  // from malloc; null while the state is empty
  u8 flag;
};

// False only for a null `result`; otherwise `*result` is 0 or the code of the first failing check.
bool wii_es_prepare_launch(WiiFs* fs, u64 title_id, const u8* ticket_view, WiiEsLaunchState* state, s32* result);
void wii_es_release_launch(WiiEsLaunchState* state);

// The counters of ES answers given for IOS titles that the system provides itself.
void wii_es_native_presence_begin();
void wii_es_native_presence_summary();
