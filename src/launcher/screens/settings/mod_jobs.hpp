// The mod preparation and commit jobs the launcher window owns: one host operation on its own thread,
// with a cancel flag, progress, a status line and a failure text; the preparation adds the handshake
// that decides whether mods are prepared, must be prepared in the background, or can be committed now.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "base/types.hpp"
#include "launcher/api/mod_provider.hpp"

struct LauncherModCommitJob {
  using RunFn = int (*)(void* context, const char* argument);
  using RunWithProgressFn = int (*)(void* context, const char* argument, TrelkLauncherCModReportFn report,
                                    void* report_context);
  using ErrorTextFn = const char* (*)(void* context);

  std::thread thread;
  std::atomic<bool> done{false};  // set last by the worker, after `ok` and `error`
  std::atomic<bool> cancel_requested{false};
  std::mutex mutex;  // guards `progress` and `status`
  float progress = -1.0f;
  char status[1024] = {};
  bool active = false;         // queued or running, until the frame has handled its end
  bool start_pending = false;  // the owner calls `start` at the end of this frame
  bool ok = false;
  RunFn run = nullptr;
  RunWithProgressFn run_with_progress = nullptr;  // set: the job can be cancelled
  ErrorTextFn error_text = nullptr;
  void* context = nullptr;
  std::string argument;
  char error[1024] = {};

  // The progress callback handed to `run_with_progress`; false asks the operation to stop.
  static bool report(void* job, float fraction, const char* text);
  // Starts the worker; the previous thread has been joined.
  void start();
  ~LauncherModCommitJob();
};

struct LauncherModPreparation : LauncherModCommitJob {
  const TrelkLauncherCModProvider* provider = nullptr;
  std::string observed_path;
  u64 observed_revision = 0;
  bool observing = false;
  bool commit_when_ready = false;  // asked for by Play: commit and launch after it
  bool failed = false;
  bool staged = false;  // runs the staged preparation; the commit is still due after it
  int (*saved_commit)(void* context, const char* game_path) = nullptr;
  int (*saved_prepare_status)(void* context, const char* game_path) = nullptr;
  const char* (*saved_last_error)(void* context) = nullptr;
  void* saved_context = nullptr;
  std::string pending_path;
  char message[1024] = {};
  bool close_requested = false;  // the launcher closes when the running job ends

  bool read_revision(const TrelkLauncherCModProvider* p, u64* revision);
  bool observe(const TrelkLauncherCModProvider* p, const char* game_path, u64 revision);
  // 2 queued, 3 failed.
  int queue(const TrelkLauncherCModProvider* p, const char* game_path, bool launch_after);
  // 1 nothing to prepare, 2 queued, 3 failed.
  int request(const TrelkLauncherCModProvider* p, const char* game_path, bool launch_after);
  ~LauncherModPreparation();
};

// The jobs of the running launcher window; null outside it.
extern LauncherModPreparation* s_launch_commit;
extern LauncherModCommitJob* s_save_import;
