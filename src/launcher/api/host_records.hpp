// The records and small tables a host descriptor points to: disc and BIOS checks, known dumps, image
// sources, save import, cards, paks, peripherals, music packs and the host's extension record.
// Every record a callback fills is zeroed by the launcher first; texts are terminated within their
// fields, and the launcher forces a terminator into each one after the call.
#pragma once

#include "base/types.hpp"

// Progress of a long job: (job record, fraction 0..1 or -1 unknown, text or null). Any thread, any rate.
using TrelkLauncherCProgressFn = void (*)(void* job, float fraction, const char* text);

// What `disc_verify` fills for a disc image.
struct TrelkLauncherCDiscCheck {
  char serial[16];
  char region[8];
  s32 header_ok;         // the header (or the image as a whole) matches what the build expects
  s32 verdict;           // 0 not recognized, 1 verified, 2 verified with warnings, 3 failed
  s32 track_count;       // 0 = not known
  s32 tracks_ok;         // the track layout matches
  char fingerprint[65];  // identity text of the disc, needed for netplay
  char note[160];
  s32 sbi_state;       // 0 no SBI file needed, 1 needed and missing, 2 present
  s32 close_launcher;  // the host asks the launcher to close
  s32 serial_verdict;  // 2 = not the serial this build needs
  char needed_serial[96];
};

// What `bios_check` and `bios_hook` fill for a BIOS file (an empty path asks about the built-in one).
struct LauncherBiosCheck {
  s32 usable;
  s32 warning;
  char text[160];
  s32 needs_prepare;  // valid, but not yet part of the build
  s32 builtin;        // the build carries its own BIOS; the choice does not apply
};

// One disc of a multi-disc game.
struct TrelkLauncherCDiscEntry {
  s32 number;         // below 1: position + 1
  const char* label;  // may be null or empty
  const char* path;   // suggested image path, may be null
};

// One known dump of the game's image.
struct TrelkLauncherCAcceptedImage {
  const char* name;    // display name, may be null
  const char* sha256;  // 64 hex digits, may be null or empty
  const char* sha1;    // 40 hex digits, may be null or empty
  const char* crc32;   // 8 hex digits, may be null or empty
  s32 supported;       // this is a dump the build supports
  const char* note;    // appended to the wrong-dump message, may be null
};

// One game-image source as the host's `get` fills it.
struct TrelkLauncherCRomSource {
  char label[128];     // tab title
  char path[1024];     // chosen file, empty = none
  char detail[256];    // status text
  char artwork[1024];  // artwork shown with the source
  s32 required;
  s32 primary;                  // the primary source's file is the model's game image
  s32 state;                    // 0 nothing chosen, 1 accepted, 2 refused or not supported
  const char* const* patterns;  // picker patterns of the source
  s32 pattern_count;
  const char* filter_label;
};
using LauncherRomSourceInfo = TrelkLauncherCRomSource;

struct TrelkLauncherCRomSourceCallbacks {
  void* context;
  int (*count)(void* context);
  int (*get)(void* context, int index, TrelkLauncherCRomSource* out, void* model);
  int (*set)(void* context, int index, const char* path);
  const char* (*last_error)(void* context);
};

// One save found in a chosen save file.
struct TrelkLauncherCSaveImportFile {
  s32 id;  // above 0, unique within the candidate
  s32 importable;
  char name[128];
  char detail[256];
};

// One save-import candidate, indexed like the image sources.
struct TrelkLauncherCSaveImport {
  u32 available;  // a usable candidate
  s32 state;      // 0 nothing chosen, 1 error, 2 a file is chosen and inspected, 3 imported
  s32 host_value;
  char path[1024];
  char message[512];
  s32 file_count;
  const TrelkLauncherCSaveImportFile* files;
  const char* const* patterns;  // picker patterns of the candidate's save files
  s32 pattern_count;
  const char* filter_label;  // may be null
};
using LauncherSaveImportInfo = TrelkLauncherCSaveImport;

struct TrelkLauncherCSaveImportCallbacks {
  void* context;
  int (*get)(void* context, int index, TrelkLauncherCSaveImport* out, const TrelkLauncherCSaveImportCallbacks* table);
  int (*preview)(void* context, int index, const char* path);
  int (*import)(void* context, int index, int file_id);
  const char* (*last_error)(void* context);
};

// Cards the host manages itself, one or two slots.
struct TrelkLauncherCHostCardInfo {
  s32 ok;
  s32 total_blocks;
  s32 used_blocks;
  char message[160];
};

struct TrelkLauncherCHostCardSlot {
  const char* label;
  const char* empty_text;  // shown when the slot has no file
  const char* const* filters;
  s32 filter_count;
  const char* filter_label;
};

// Operations answer 0 on success and write a reason into the 256-byte error text otherwise.
struct TrelkLauncherCHostCards {
  const TrelkLauncherCHostCardSlot* slots;
  s32 slot_count;  // 1 or 2
  void* context;
  int (*assign)(void* context, int slot, const char* path, char* error, int error_size);
  int (*create)(void* context, int slot, const char* path, char* error, int error_size);
  s32 switchable;
  int (*inspect)(void* context, int slot, const char* path, TrelkLauncherCHostCardInfo* out);
  int (*default_card)(void* context, int slot, char* path, int path_size, char* error, int error_size);
  int (*import)(void* context, int slot, const char* source, char* path, int path_size, char* error, int error_size);
};

// Answer of `memcard_inspect`.
struct TrelkLauncherCMemcardInfo {
  s32 flag;
  u8 block_used[15];  // non-zero = data block in use
};

// Answer of `tpak_inspect`.
struct TrelkLauncherCTpakInfo {
  s32 host_value;
  char name[96];
  char title[32];
  char game_id[20];
  s32 rom_refused;
  s32 save_refused;
  char message[192];
};

// Attachable peripherals.
struct TrelkLauncherCPeripheralChoice {
  const char* label;
  s32 needs_image;  // the choice mounts an image file
};

struct TrelkLauncherCPeripheralConfig {
  s32 choice;
  s32 read_only;
  char path[1024];  // image path, empty when none
};

struct TrelkLauncherCPeripheralRow {
  const char* name;  // null shows "Device"
  const TrelkLauncherCPeripheralChoice* choices;
  s32 choice_count;
  TrelkLauncherCPeripheralConfig config;  // the current setting
  s32 applied;                            // set by the launcher once the host accepted a setting
  char note[160];                         // the host's status line
  char error[256];                        // the last refusal
};

// One music pack the host ships.
struct TrelkLauncherCMsu1Pack {
  const char* id;
  const char* label;
};

// A controller the host fixes for one port (a microphone, a wheel).
struct TrelkLauncherCMicStatus {
  s32 active;   // nonzero while a test runs
  float level;  // input level, shown within 0..1
  char message[512];
  char status[128];
};

struct TrelkLauncherCFixedController {
  s32 port;
  const char* title;  // null or empty = no fixed controller
  const char* label;
  const char* description;
  const char* image_path;
  const char* choice_label;
  const char* const* choices;
  s32 choice_count;
  s32* choice_index;  // host-owned current index
  void* context;
  int (*mic_test)(void* context, int operation, int device_index, TrelkLauncherCMicStatus* status);
  s32* mic_boost_db;  // host-owned microphone boost in dB, 0..30; null = no boost
};

// One host shortcut row of the assist tools.
struct TrelkLauncherCHostShortcut {
  const char* name;
  const char* tooltip;
};

// The host's cartridge library (Game Boy cartridges for Transfer Paks, netplay cartridges).
struct TrelkLauncherCCartridgeLibrary {
  void* context;
  s32 entry_count;
  int (*entry)(void* context, int index, char* name, int name_size, char* path, int path_size, int* verified);
  void (*set_cartridge)(void* context, int index, const char* path);
  int (*selected)(void* context);  // 1-based, 0 none
  void (*select)(void* context, int index);
  const char* (*save_path)(void* context);
  void (*set_save_path)(void* context, const char* path);
  int (*ready)(void* context, int check);
  const char* (*status_text)(void* context);
  int (*busy)(void* context);
  const char* note;
  u32 transfer_pak;
  const char* (*summary)(void* context);  // optional
  // A Transfer Pak item whose path is not known is located by the user: the check answers non-zero when
  // the chosen file is that item's cartridge, and the error text (null or empty: none) says why not.
  int (*locate)(void* context, int index, const char* path);
  const char* (*locate_error)(void* context);
};

// The host's extension record: dropped saves, launch and busy tests of a netplay session, and the
// cartridge library.
struct TrelkLauncherCHostExt {
  void* context;
  void (*save_drop)(void* context, const char* path);
  int (*busy)(void* context);
  void (*switch_off)(void* context);
  int (*launch_check)(void* context);  // non-zero when Play may go ahead
  s32 lobby_side_panel;                // the lobby room has a side panel
  const TrelkLauncherCCartridgeLibrary* cartridges;
};

// The host's netplay session record.
struct TrelkLauncherCNetplaySession {
  void* context;
  int (*launch_check)(void* context);  // non-zero when Play may start during the session; null = allowed
  s32 kind;                            // 0 = no session
};
