// Fetching a disc's cover art on its own worker. A fetch answers 0 written, 1 no picture there, 2 failed,
// 3 no fetch tool.
#pragma once

#include "base/types.hpp"

enum LauncherCoverState : s32 {
  kCoverIdle = 0,
  kCoverRunning = 1,
  kCoverSaved = 2,
  kCoverNotFound = 3,
  kCoverNoNetwork = 4,
  kCoverNotPicture = 5,
  kCoverNoSerial = 6,
  kCoverNoTool = 7,
  kCoverNotSaved = 8,
  kCoverNoSource = 9,
};

using LauncherCoverFetchFn = int (*)(void* data, const char* url, const char* out_path);

// A picture file of 1 KiB to 8 MiB, PNG or JPEG, with its size.
bool launcher_cover_check_file(const char* path, int* width, int* height);
bool launcher_cover_fetch_offered(const char* url_template, bool cover_present);
bool launcher_cover_tool_available();
bool launcher_cover_job_start(const char* url_template, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* data);
// 0 no job, 1 running, else the finished job's LauncherCoverState with its serial (16 bytes) copied out.
int launcher_cover_job_poll(char* serial_out);
bool launcher_cover_job_take_finished();
const char* launcher_cover_state_text(int code);
