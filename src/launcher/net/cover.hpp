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

// The normalised disc serial ("SLUS-01234") into a 16-byte field; false, with the field unchanged, for
// any other text.
bool launcher_cover_serial(const char* text, char* out);
// An https address of plain characters holding at least one "{serial}", at most 399 characters.
bool launcher_cover_template_ok(const char* url_template);
// The template with the normalised serial in every "{serial}"; false with an empty buffer when it does not fit.
bool launcher_cover_url(const char* url_template, const char* serial_text, char* out, u64 size);
// A picture file of 1 KiB to 8 MiB, PNG or JPEG, with its size.
bool launcher_cover_check_file(const char* path, int* width, int* height);
bool launcher_cover_fetch_offered(const char* url_template, bool cover_present);
// An expanded address: "https://", then only plain address characters, at most 447 characters.
bool launcher_cover_address_ok(const char* url);
// The system's curl is there to fetch with.
bool launcher_cover_tool_available();
// The default fetch: curl writes the body to `out_path` and its HTTP status to `out_path` + ".code".
int launcher_cover_fetch_curl(void* data, const char* url, const char* out_path);
// Tries the serials in order and puts the first good picture in place of `destination` through its working
// file (`destination` + ".part"); answers a LauncherCoverState from kCoverSaved on, with the serial whose
// cover was saved (16 bytes, may be null).
int launcher_cover_fetch_sync(const char* url_template, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* data, char* serial_out);
bool launcher_cover_job_start(const char* url_template, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* data);
// 0 no job, 1 running, else the finished job's LauncherCoverState with its serial (16 bytes) copied out.
int launcher_cover_job_poll(char* serial_out);
bool launcher_cover_job_take_finished();
const char* launcher_cover_state_text(int code);
