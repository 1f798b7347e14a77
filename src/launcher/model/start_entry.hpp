// One choice of the start-from list (a save-state slot or a replay) and the summary of the scan that
// found them. Plain records, copied by value; texts terminated and cut to fit.
#pragma once

#include "base/types.hpp"

inline constexpr int kLauncherStartEntries = 48;

enum LauncherStartKind : s32 {
  kStartState = 1,
  kStartReplay = 2,
};

struct LauncherStartEntry {
  s32 kind;           // LauncherStartKind
  s32 slot;           // 0..11; -1 for a replay
  s32 disc;           // from the state's file name, 0 when none
  s32 code_match;     // 0 unknown, 1 same code build, 2 another build
  s32 from_power_on;  // replays
  u32 frame_count;    // replays: record count
  s64 timestamp;      // file modification time, seconds since 1970
  char label[96];
  char path[512];
  char image_path[512];  // file holding the preview, empty for none
  u32 image_offset;      // of the preview's RGBA pixels in that file
  u32 image_width;
  u32 image_height;
};

struct LauncherStartScanSummary {
  s32 code_hash_known;
  s32 other_states;  // skipped: another BIOS folder or another game
  s32 states_dropped;
  s32 replays_dropped;
};
