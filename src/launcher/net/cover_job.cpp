// The cover job: one fetch at a time on a detached worker, tried serial by serial, its outcome collected
// by the game panel's poll each frame.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/net/cover.hpp"
#include "launcher/net/cover_files.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace {

// Longest destination in bytes, without the terminator. The working path adds ".part", which fits
// the 8 spare bytes of its buffer: 1024 + 5 + 1 = 1030 of 1032.
constexpr std::size_t kDestinationRoom = 1024;
constexpr int kMaxSerials = 4;
constexpr std::size_t kSerialSize = 16;
constexpr std::size_t kAddressSize = 448;

// The texts are copies, so the caller may release its own once the start returns. `fetch_context`
// is kept as a bare pointer and must stay valid until the job has finished.
struct LauncherCoverJob {
  char url_template[400];
  char serials[kMaxSerials][kSerialSize];
  s32 serial_count;
  char destination[kDestinationRoom + 1];
  LauncherCoverFetchFn fetch;
  void* fetch_context;
  char result_serial[kSerialSize];
  s32 result;
  s32 state;  // 0 idle, 1 running, 2 finished
  // Apart from `state` so that the end of a job can be reported once, while `state` stays 2 and
  // the result can still be polled.
  s32 finished;
};

LauncherCoverJob g_cover_job{};
// Guards `state`, `result`, `result_serial` and `finished`; the inputs are written before the worker
// starts and stay as they are while it runs.
std::mutex g_cover_lock;

bool usable_destination(const char* destination) {
  return destination && *destination && std::strlen(destination) <= kDestinationRoom;
}

// The cover is replaced in one step; the old one stays whenever that step fails.
bool put_in_place(const char* working, const char* destination) {
  std::error_code error;
  return !sablon::platform::replace_step_fails(sablon::platform::ReplaceStep::Rename, error) &&
         sablon::platform::rename_replace(cover_files::path(working), cover_files::path(destination), error);
}

// True when one of the texts before `index` normalises to `serial`.
bool repeats_earlier(const char* const* texts, int index, const char* serial) {
  // Compares normalised forms, so "slus_012.34" after "SLUS-01234" counts as a repeat and the same
  // address is not fetched twice. Texts that are no serial are passed over.
  for (int j = 0; j < index; ++j) {
    char earlier[kSerialSize];
    if (launcher_cover_serial(texts[j], earlier) && std::strcmp(earlier, serial) == 0) return true;
  }
  return false;
}

void cover_thread_main(LauncherCoverJob* job) {
  const char* serials[kMaxSerials];
  for (int i = 0; i < job->serial_count; ++i) serials[i] = job->serials[i];
  char serial[kSerialSize];
  const int result = launcher_cover_fetch_sync(job->url_template, serials, job->serial_count, job->destination,
                                               job->fetch, job->fetch_context, serial);
  // Taken only after the fetch, so a poll never waits for the network. Result, serial and state
  // change under one lock, and a poll that sees state 2 sees the matching result.
  std::lock_guard lock(g_cover_lock);
  job->result = result;
  std::memcpy(job->result_serial, serial, kSerialSize);
  job->state = 2;
  job->finished = 1;
}

}  // namespace

int launcher_cover_fetch_sync(const char* url_template, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* data, char* serial_out) {
  if (serial_out) serial_out[0] = '\0';
  if (!usable_destination(destination)) return kCoverNotSaved;
  if (!launcher_cover_template_ok(url_template)) return kCoverNoSource;
  if (!serials || count < 1) return kCoverNoSerial;
  if (!fetch) fetch = launcher_cover_fetch_curl;
  char working[kDestinationRoom + 8];
  std::snprintf(working, sizeof working, "%s.part", destination);
  // The system's curl reads the file to write in the system's code page: a game folder whose name that
  // cannot say is no place it could save the cover in.
  if (fetch == launcher_cover_fetch_curl && launcher_cover_tool_available() &&
      !sablon::platform::narrow_programs_read(working))
    return kCoverNotSaved;
  bool tried = false, bad_file = false, failed = false, no_tool = false;
  // A missing tool ends the loop, since the next serial would meet the same answer.
  for (int i = 0; i < count && !no_tool; ++i) {
    char serial[kSerialSize];
    if (!launcher_cover_serial(serials[i], serial) || repeats_earlier(serials, i, serial)) continue;
    char url[kAddressSize];
    if (!launcher_cover_url(url_template, serial, url, sizeof url)) continue;
    tried = true;
    // A file left by an earlier run must not be there: if the fetch answered 0 without writing,
    // the old picture would be saved as this serial's cover.
    cover_files::remove(working);
    const int answer = fetch(data, url, working);
    if (answer == 0) {
      // Answer 0 says only that a body arrived; it may be a web page, so the file is checked
      // before it can replace the old cover.
      if (launcher_cover_check_file(working, nullptr, nullptr)) {
        if (!put_in_place(working, destination)) {
          cover_files::remove(working);
          return kCoverNotSaved;
        }
        if (serial_out) std::memcpy(serial_out, serial, kSerialSize);
        return kCoverSaved;
      }
      cover_files::remove(working);
      if (i == count - 1) return kCoverNotPicture;
      bad_file = true;
      continue;
    }
    cover_files::remove(working);
    if (answer == 3) {
      no_tool = true;
    } else if (answer != 1) {
      failed = true;
    }
  }
  // The order ranks mixed outcomes: one serial answered 1 and another 2 gives kCoverNoNetwork.
  // kCoverNotFound remains only when every serial tried was answered 1.
  if (!tried) return kCoverNoSerial;
  if (bad_file) return kCoverNotPicture;
  if (failed) return kCoverNoNetwork;
  return no_tool ? kCoverNoTool : kCoverNotFound;
}

// False means no worker was started. A bad template or a list without serials still starts one,
// and the poll then reports kCoverNoSource or kCoverNoSerial.
bool launcher_cover_job_start(const char* url_template, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* data) {
  if (!usable_destination(destination)) return false;
  {
    std::lock_guard lock(g_cover_lock);
    // Also protects the inputs below, which the running worker reads without the lock.
    if (g_cover_job.state == 1) return false;
    LauncherCoverJob& job = g_cover_job;
    job.serial_count = 0;
    // The limit of four counts the serials kept, not the texts looked at, so invalid or repeated
    // texts use up no place.
    for (int i = 0; serials && i < count && job.serial_count < kMaxSerials; ++i) {
      char serial[kSerialSize];
      if (launcher_cover_serial(serials[i], serial) && !repeats_earlier(serials, i, serial)) {
        std::memcpy(job.serials[job.serial_count++], serial, kSerialSize);
      }
    }
    // A template of 400 characters or more becomes empty rather than cut, because a cut one could
    // still pass as valid and name another address.
    const bool template_fits = url_template && std::strlen(url_template) < sizeof job.url_template;
    std::snprintf(job.url_template, sizeof job.url_template, "%s", template_fits ? url_template : "");
    std::snprintf(job.destination, sizeof job.destination, "%s", destination);
    job.fetch = fetch ? fetch : launcher_cover_fetch_curl;
    job.fetch_context = data;
    job.result_serial[0] = '\0';
    job.finished = 0;
    job.result = kCoverNoNetwork;
    job.state = 1;
  }
  try {
    // Started after the block above has released the lock. The job is a global, so the detached
    // worker's pointer stays good after this call returns.
    std::thread(cover_thread_main, &g_cover_job).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(g_cover_lock);
    // Without this step back to idle, every later start would be refused as if a job were running.
    g_cover_job.state = 0;
    return false;
  }
  return true;
}

// Consumes nothing: a finished job gives the same answer at each poll until the next start.
int launcher_cover_job_poll(char* serial_out) {
  if (serial_out) serial_out[0] = '\0';
  std::lock_guard lock(g_cover_lock);
  if (g_cover_job.state == 1) return kCoverRunning;
  if (g_cover_job.state != 2) return kCoverIdle;
  if (serial_out) std::memcpy(serial_out, g_cover_job.result_serial, kSerialSize);
  return g_cover_job.result;
}

// True once for each finished job. A new start clears the flag too, so an end not taken by then
// goes unreported.
bool launcher_cover_job_take_finished() {
  std::lock_guard lock(g_cover_lock);
  const bool finished = g_cover_job.finished != 0;
  g_cover_job.finished = 0;
  return finished;
}
