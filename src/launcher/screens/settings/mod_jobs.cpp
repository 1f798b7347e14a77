// The mod jobs: one host operation on a worker thread, and the preparation handshake before Play.
// Every call into the provider is guarded, so a host callback that throws never reaches the window.
#include "launcher/screens/settings/mod_jobs.hpp"

#include <cmath>
#include <cstdio>
#include <exception>

LauncherModPreparation* s_launch_commit = nullptr;
LauncherModCommitJob* s_save_import = nullptr;

namespace {

constexpr const char* kOperationFailed = "The mod operation failed.";
constexpr const char* kWorkerRaised = "The mod operation raised an exception.";
constexpr const char* kPrepareRaised = "The mod preparation callback raised an exception.";
constexpr const char* kCommitRaised = "The mod commit callback raised an exception.";

// The array's size comes from its type, so longer text is cut to fit and stays terminated. Null
// becomes an empty string.
template <std::size_t N>
void put_text(char (&out)[N], const char* text) {
  std::snprintf(out, N, "%s", text != nullptr ? text : "");
}

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

// The exception's message, or the default failure text when it has none.
template <std::size_t N>
void put_exception(char (&out)[N], const std::exception& e) {
  put_text(out, filled(e.what()) ? e.what() : kOperationFailed);
}

// The provider's last error, or the default failure text when it gives none.
template <std::size_t N>
void put_last_error(char (&out)[N], const char* (*last_error)(void*), void* context) {
  const char* text = last_error != nullptr ? last_error(context) : nullptr;
  put_text(out, filled(text) ? text : kOperationFailed);
}

// The worker's whole body. Exceptions become a failed result here, since one that left a thread
// function would end the program.
void run_job(LauncherModCommitJob* job) {
  try {
    // The variant with progress is preferred. `run` is called without a null test, so one of the
    // two must be set.
    const int result = job->run_with_progress != nullptr ? job->run_with_progress(job->context, job->argument.c_str(),
                                                                                  &LauncherModCommitJob::report, job)
                                                         : job->run(job->context, job->argument.c_str());
    job->ok = result != 0;
    if (!job->ok) {
      const char* text = job->error_text != nullptr ? job->error_text(job->context) : nullptr;
      put_text(job->error, filled(text) ? text : kOperationFailed);
    }
  } catch (const std::exception& e) {
    job->ok = false;
    put_exception(job->error, e);
  } catch (...) {
    job->ok = false;
    put_text(job->error, kWorkerRaised);
  }
  // Must stay the last write: a reader that sees `done` with acquire order then also sees the
  // finished `ok` and `error`.
  job->done.store(true, std::memory_order_release);
}

}  // namespace

// Called by the operation on its own thread; false asks it to stop. A fraction outside 0 to 1 is
// stored as -1, so 1.5 becomes -1.
bool LauncherModCommitJob::report(void* job_pointer, float fraction, const char* text) {
  auto* job = static_cast<LauncherModCommitJob*>(job_pointer);
  if (job->cancel_requested.load()) return false;
  {
    std::lock_guard lock(job->mutex);
    job->progress = (fraction >= 0.0f && fraction <= 1.0f) ? fraction : -1.0f;  // NaN fails both tests
    put_text(job->status, text);
  }
  // Tested again because a cancel may have come in while the lock was awaited.
  return !job->cancel_requested.load();
}

// The previous thread must have been joined, as assigning over a joinable std::thread terminates
// the program.
void LauncherModCommitJob::start() {
  start_pending = false;
  try {
    thread = std::thread(run_job, this);
  } catch (const std::exception& e) {
    // No worker could be made: the job ends at once as a failure the frame reports.
    ok = false;
    put_exception(error, e);
    done.store(true, std::memory_order_release);
  }
}

// Only an operation with progress can notice a cancel. Either way the join waits for the worker,
// which still uses this object.
LauncherModCommitJob::~LauncherModCommitJob() {
  if (run_with_progress != nullptr) cancel_requested.store(true);
  if (thread.joinable()) thread.join();
}

// On failure, `message` holds the reason and `failed` is set; `revision` is then not to be used.
bool LauncherModPreparation::read_revision(const TrelkLauncherCModProvider* p, u64* revision) {
  try {
    if (p->revision != nullptr) {
      *revision = p->revision(p->context);
      return true;
    }
    put_text(message, kOperationFailed);
  } catch (const std::exception& e) {
    put_exception(message, e);
  } catch (...) {
    put_text(message, kPrepareRaised);
  }
  failed = true;
  return false;
}

// The path copy can throw, so it comes first; the other fields change only once it has succeeded.
bool LauncherModPreparation::observe(const TrelkLauncherCModProvider* p, const char* game_path, u64 revision) {
  try {
    observed_path = game_path != nullptr ? game_path : "";
  } catch (const std::exception& e) {
    put_exception(message, e);
    return false;
  }
  provider = p;
  observed_revision = revision;
  observing = true;
  failed = false;
  return true;
}

// Prepares a job without starting it: 2 means it waits with `start_pending` set, 3 means it was
// refused. For a provider that prepares in stages, the path and callbacks are also kept aside.
int LauncherModPreparation::queue(const TrelkLauncherCModProvider* p, const char* game_path, bool launch_after) {
  staged = p->prepare_with_progress != nullptr;
  if (staged) {
    try {
      pending_path = game_path != nullptr ? game_path : "";
    } catch (const std::exception& e) {
      put_exception(message, e);
      return 3;
    }
    saved_commit = p->commit;
    saved_prepare_status = p->prepare_status;
    saved_last_error = p->last_error;
    saved_context = p->context;
  }
  commit_when_ready = launch_after;
  const RunWithProgressFn operation = staged ? p->prepare_with_progress : p->commit_with_progress;
  // A commit callback is required even when the staged operation is the one that will run.
  if (p->commit == nullptr || active) return 3;
  try {
    argument = game_path != nullptr ? game_path : "";
  } catch (const std::exception& e) {
    put_exception(error, e);
    return 3;
  }
  error_text = p->last_error;
  context = p->context;
  run = p->commit;
  run_with_progress = operation;
  cancel_requested.store(false);
  {
    // `progress` and `status` are the fields that report writes under this lock, so they are reset
    // under it too.
    std::lock_guard lock(mutex);
    progress = -1.0f;
    status[0] = '\0';
  }
  error[0] = '\0';
  ok = false;
  done.store(false);
  active = true;
  start_pending = true;
  return 2;
}

// Returns 1 when nothing is left to wait for, 2 when a job was queued and 3 on failure. The
// provider's status decides: 1 is ready, 0 needs the job, and other values are errors. Without a
// status callback the job is queued straight away.
int LauncherModPreparation::request(const TrelkLauncherCModProvider* p, const char* game_path, bool launch_after) {
  message[0] = '\0';
  const char* path = game_path != nullptr ? game_path : "";
  if (p->prepare_status == nullptr) return queue(p, game_path, launch_after);
  int state;
  try {
    state = p->prepare_status(p->context, path);
  } catch (const std::exception& e) {
    put_exception(message, e);
    failed = true;
    return 3;
  } catch (...) {
    put_text(message, kPrepareRaised);
    failed = true;
    return 3;
  }
  if (state == 1) {
    // Already prepared, so no worker is needed. Only a launch with a staged provider still has to
    // commit, and that runs here on the calling thread; a request without a launch returns 1 with
    // no commit.
    if (!launch_after || p->prepare_with_progress == nullptr) return 1;
    try {
      if (p->commit != nullptr && p->commit(p->context, path) != 0) return 1;
      put_last_error(message, p->last_error, p->context);
    } catch (const std::exception& e) {
      put_exception(message, e);
    } catch (...) {
      put_text(message, kCommitRaised);
    }
    return 3;
  }
  if (state == 0) return queue(p, game_path, launch_after);
  put_last_error(message, p->last_error, p->context);
  return 3;
}

LauncherModPreparation::~LauncherModPreparation() {
  // The worker reads only the base job's fields, but it must be gone before any of ours go.
  if (run_with_progress != nullptr) cancel_requested.store(true);
  // Once joined here the thread is no longer joinable, so the base destructor that runs next skips
  // its own join.
  if (thread.joinable()) thread.join();
}
