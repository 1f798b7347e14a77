// Starting the preparation jobs, the worker that runs them, and collecting their results each frame.
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "launcher/model/prep_job.hpp"

namespace {

// Runs one slow host callback at a time on a worker thread and turns its outcome into changes of
// the model. A start function fills the single shared record, marks the model busy and launches
// the worker, which reports progress and finally sets done under the lock. The poll, made each
// frame, copies progress out and, once done is set, takes the results, frees the record and hands
// them to the finishing function for that kind of job. A mod import has one more stage: its record
// is filled first and its worker launched by a later call. The busy flag on the model keeps a
// second job from overwriting a record in use.
LauncherPrepJob g_prep_job;
// Guards the fields both threads touch while a job runs. The result fields are written without it,
// but the poll reads them only after it has seen done, which the worker sets under this lock as
// its last step.
std::mutex g_prep_lock;

// The worker of the last job started. Once its job is done it is joined, where the next job starts and at
// exit, rather than left detached: a detached worker could still be ending (its last unlock, the threads
// library's own teardown) while the process tore its runtime down, and crashed the exit now and then. A
// worker whose job is still running there is left to run, as before.
struct PrepWorker {
  std::thread thread;
  void collect() {
    // Nothing is joinable before the first job or after an earlier collect, so repeated calls do
    // nothing.
    if (!thread.joinable()) return;
    bool done = false;
    {
      std::lock_guard lock(g_prep_lock);
      done = g_prep_job.done != 0;
    }
    if (done) {
      thread.join();
    } else {
      // A std::thread that is still joinable ends the process when it is destroyed or assigned
      // over, so a running worker has to be let go explicitly.
      thread.detach();
    }
  }
  ~PrepWorker() { collect(); }
};
// Defined after the record and the lock, so it is destroyed before them and its destructor can
// still use both.
PrepWorker g_prep_worker;

// Report space for one file. The longest path and message, 511 characters each, make 1025 with the
// colon, the space and the newline, so a line fits with its terminator.
constexpr u64 kDlcReportLine = 1056;

// Indexed by the job kind, so the order has to follow LauncherPrepJobKind from 0 to 7.
const char* kMissingCallback[8] = {
    "No prepare callback.",
    "No rebuild callback.",
    "No toolchain ensure callback.",
    "No PGO optimize callback.",
    "No FMV timing optimize callback.",
    "No BIOS prepare callback.",
    "No mod import callback.",
    "No DLC import callback.",
};

// Imports the files in turn. A failed file does not stop the rest; it gets its own line in the
// report and makes the job as a whole count as failed.
void run_dlc(LauncherPrepJob* job) {
  for (u64 i = 0; i < job->dlc_count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "Importing DLC %" PRIu64 " of %" PRIu64, i + 1, job->dlc_count);
    {
      std::lock_guard lock(g_prep_lock);
      // The fraction counts files already finished, so the third of four starts at 0.5. The import
      // callback is given no progress function, so this is the only source of progress here.
      job->progress = static_cast<f32>(i) / static_cast<f32>(job->dlc_count);
      lm_copy(job->progress_text, text);
      job->progress_updated = 1;
    }
    LauncherDlcEntry& entry = job->dlc_entries[i];
    // A message set before the job marks an entry that was refused at the start. It is not passed
    // to the host but still appears in the report.
    if (entry.message[0] == '\0') {
      entry.ok = job->dlc_import(job->dlc_import_context, entry.path, entry.message, sizeof entry.message) != 0;
      entry.message[sizeof entry.message - 1] = '\0';
    }
    if (entry.ok != 0) {
      ++job->dlc_installed;
      // The result keeps the path of the last file installed, which finish_dlc shows as the
      // source.
      lm_copy(job->result, entry.path);
    }
    const char* outcome = entry.ok != 0 ? "Installed" : (entry.message[0] != '\0' ? entry.message : "Import failed");
    char line[kDlcReportLine + 8];
    const int n = std::snprintf(line, sizeof line, "%s: %s\n", lm_file_name_part(entry.path), outcome);
    const u64 used = std::strlen(job->dlc_report);
    // The strict comparison leaves one byte for the terminator, which the n + 1 copies along. A
    // line that does not fit is left out whole.
    if (n > 0 && used + static_cast<u64>(n) < job->dlc_report_capacity)
      std::memcpy(job->dlc_report + used, line, n + 1);
  }
  job->ok = job->dlc_installed == job->dlc_count;
}

// Runs on the worker thread. It works from the record alone, using the callbacks copied there, and
// does not read the model.
void prep_thread_main(LauncherPrepJob* job) {
  job->result[0] = '\0';
  job->error[0] = '\0';
  job->ok = 0;
  const int kind = job->kind;
  char* result = job->result;
  char* error = job->error;
  constexpr int kResult = sizeof job->result;
  constexpr int kError = sizeof job->error;
  // Starting at -1 separates a callback that was not supplied from one that ran and answered 0 for
  // failure.
  int answer = -1;  // -1: no callback
  switch (kind) {
    case kJobRebuild:
      if (job->rebuild) answer = job->rebuild(job->source, result, kResult, error, kError, prep_progress_cb, job);
      break;
    case kJobToolchain:
      if (job->toolchain_ensure) {
        answer =
            job->toolchain_ensure(job->toolchain_mode, job->toolchain_zip[0] != '\0' ? job->toolchain_zip : nullptr,
                                  error, kError, prep_progress_cb, job);
      }
      break;
    case kJobPgoOptimize:
      if (job->pgo_optimize)
        answer = job->pgo_optimize(job->source, result, kResult, error, kError, prep_progress_cb, job);
      break;
    case kJobFmvTiming:
      if (job->fmv_timing_optimize) {
        answer = job->fmv_timing_optimize(job->source, result, kResult, error, kError, prep_progress_cb, job);
      }
      break;
    case kJobBiosPrepare:
      if (job->bios_prepare) answer = job->bios_prepare(job->source, error, kError, prep_progress_cb, job);
      break;
    case kJobModImport:
      if (job->mod_provider != nullptr && job->mod_provider->resource_import != nullptr) {
        answer = job->mod_provider->resource_import(job->mod_provider->context, job->mod_feature_id, job->mod_option_id,
                                                    job->mod_resource_id, job->mod_source_path, job->source,
                                                    prep_progress_cb, job, error, kError);
      }
      break;
    case kJobDlcImport:
      if (job->dlc_import) {
        run_dlc(job);
        // run_dlc has already worked out the overall result, so it is passed on only to show that
        // the callback was there.
        answer = job->ok;
      }
      break;
    default:
      // The callback that reports progress is preferred; the plain one runs only when that one is
      // missing.
      if (job->disc_prepare_progress) {
        answer = job->disc_prepare_progress(job->source, result, kResult, error, kError, prep_progress_cb, job);
      } else if (job->disc_prepare) {
        answer = job->disc_prepare(job->source, result, kResult, error, kError);
      }
  }
  // The host fills these buffers, so the last byte of each is forced to zero before anything reads
  // them as strings.
  result[kResult - 1] = '\0';
  error[kError - 1] = '\0';
  // A refused key is a failure with a reason of its own. It is flagged separately and then counted
  // as 0, so that finish_media can tell it from a damaged or unreadable image.
  if (answer == kTrelkPrepareKeyRefused && kind == kJobPrepareMedia) {
    job->key_refused = 1;
    answer = 0;
  } else if (answer < 0 && kind != kJobDlcImport) {
    lm_copy(job->error, kMissingCallback[std::clamp(kind, 0, 7)]);
    answer = 0;
  } else if (answer < 0) {
    lm_copy(job->error, kMissingCallback[kJobDlcImport]);
    answer = 0;
  }
  // A DLC job keeps the value run_dlc stored, which says whether every file was installed.
  if (kind != kJobDlcImport) job->ok = answer != 0;
  // These two callbacks are given no result buffer, so a fixed word stands in for the path other
  // jobs return.
  if (job->ok != 0 && (kind == kJobToolchain || kind == kJobBiosPrepare)) lm_copy(job->result, "ok");
  std::lock_guard lock(g_prep_lock);
  // This has to be the last access to the record. Once the lock is released, the poll may collect
  // the job and the next start may clear the record.
  job->done = 1;
}

// Steps 1 and 2 of every start: the record filled for this model and kind, the model marked busy.
void fill_job(LauncherModel* m, int kind, const char* source, const char* title, const char* busy) {
  // The previous worker is collected before the lock is taken, because collect locks the same
  // mutex and std::mutex cannot be locked twice by one thread. It also has to come before the
  // record is cleared, as it reads the old done flag.
  g_prep_worker.collect();
  std::lock_guard lock(g_prep_lock);
  // Zeroing the record also resets done, start_pending and the DLC pointers, so fields for one
  // kind of job have to be set after this function returns.
  std::memset(&g_prep_job, 0, sizeof g_prep_job);
  g_prep_job.model = m;
  g_prep_job.progress = -1.0f;
  g_prep_job.kind = kind;
  lm_copy(g_prep_job.source, source);
  // The callbacks are copied so that the worker does not have to read the model, which the
  // user-interface thread goes on changing.
  g_prep_job.disc_prepare = m->disc_prepare;
  g_prep_job.disc_prepare_progress = m->disc_prepare_progress;
  g_prep_job.rebuild = m->rebuild;
  g_prep_job.pgo_optimize = m->pgo_optimize;
  g_prep_job.fmv_timing_optimize = m->fmv_timing_optimize;
  g_prep_job.toolchain_ensure = m->toolchain_ensure;
  g_prep_job.bios_prepare = m->bios_prepare;
  g_prep_job.mod_provider = m->mod_provider;
  g_prep_job.dlc_import = m->dlc_import;
  g_prep_job.dlc_import_context = m->dlc_import_context;
  // From here until the poll collects the job, the other start functions return early.
  m->job_busy = true;
  m->job_phase = 0.0f;
  m->job_progress = -1.0f;
  m->error_text[0] = '\0';
  lm_copy(m->job_title, title);
  lm_copy(m->status_text, busy);
  // Forgetting the last error shown lets the same sentence be revealed again if this job fails the
  // same way.
  m->error_seen[0] = '\0';
  m->error_reveal_count = 0;
  m->build_outcome = LauncherBuild::kNone;
  m->build_outcome_text[0] = '\0';
}

bool start_thread(LauncherModel* m) {
  try {
    // Assigning over a joinable thread would end the process, so the old worker is collected here
    // too. After fill_job there is normally nothing left to do.
    g_prep_worker.collect();
    g_prep_worker.thread = std::thread(prep_thread_main, &g_prep_job);
    return true;
  } catch (const std::system_error&) {
    // The constructor throws when the system cannot create a thread. No worker will ever set done,
    // so the busy flag is withdrawn here or the model would stay blocked.
    m->job_busy = false;
    lm_copy(m->error_text, "Failed to start prepare thread.");
    m->status_text[0] = '\0';
    return false;
  }
}

const char* or_default(const char* host_text, const char* fallback) {
  return lm_empty(host_text) ? fallback : host_text;
}

bool start_job(LauncherModel* m, int kind, const char* source, const char* title, const char* busy) {
  fill_job(m, kind, source, title, busy);
  return start_thread(m);
}

// The game image path a job builds from; refused when the job's field cannot hold it whole.
bool image_source(LauncherModel* m, const char** out) {
  *out = m->rom_path;
  // The record holds 512 bytes, so 511 characters is the longest path accepted. Refusing a longer
  // one is better than building from a path that was cut short.
  if (std::strlen(m->rom_path) >= sizeof g_prep_job.source) {
    lm_copy(m->error_text, "The system source path is too long.");
    return false;
  }
  return true;
}

// Puts the previous BIOS path back after a failed job. The pending flag makes a second call do
// nothing, so each failure path can call it without asking whether a BIOS change was under way.
void restore_bios(LauncherModel* m) {
  if (!m->bios_restore_pending) return;
  lm_copy(m->settings.bios_path, m->bios_previous_path);
  m->pending_bios_path[0] = '\0';
  m->bios_restore_pending = false;
  m->bios_previous_path[0] = '\0';
  // The status is worked out again only after the old path is back, so that it describes the BIOS
  // now in use.
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

// Makes the new BIOS path final by dropping the saved one. After this, restore_bios has nothing to
// go back to.
void commit_bios(LauncherModel* m) {
  if (!m->bios_restore_pending) return;
  m->pending_bios_path[0] = '\0';
  m->bios_restore_pending = false;
  m->bios_previous_path[0] = '\0';
  lm_persist_setup_sidecars(m);
}

void reopen_setup(LauncherModel* m) {
  // The setup returns only if it was behind the job; a job started elsewhere does not open it.
  if (m->setup_regen_running || m->setup_toolchain_step) {
    m->setup_open = true;
    m->setup_step = 1;
  }
  m->setup_regen_running = false;
}

// The wording of one kind of build. An empty or missing done_host gives way to done, which lets
// finish_build serve three kinds of job.
struct BuildTexts {
  LauncherBuild build;
  const char* done_host;
  const char* done;
  const char* restarting;
  const char* failed;
};

void keep_build_outcome(LauncherModel* m, LauncherBuild build, bool ok, const char* sentence) {
  m->build_outcome = build;
  m->build_outcome_ok = ok;
  lm_copy(m->build_outcome_text, sentence);
}

void finish_build(LauncherModel* m, bool ok, const char* result, const char* error, const BuildTexts& t) {
  // The outcome is kept apart from the status and error lines, which later actions overwrite; the
  // next fill_job clears it.
  keep_build_outcome(m, t.build, ok, ok ? or_default(t.done_host, t.done) : or_default(error, t.failed));
  if (ok) {
    lm_copy(m->build_output_path, result);
    // The BIOS change is settled by the build result: a good build keeps the new path, a failed
    // one goes back to the old.
    commit_bios(m);
    m->setup_regen_running = false;
    lm_persist_setup_sidecars(m);
    m->setup_media_done = true;
    lm_copy(m->status_text, or_default(t.done_host, t.done));
    m->error_text[0] = '\0';
    // With a restart requested, its text replaces the completion text and the exit request is
    // raised.
    if (m->restart_after_build) {
      lm_copy(m->status_text, t.restarting);
      m->exit_request = kExitRestart;
    }
  } else {
    restore_bios(m);
    m->status_text[0] = '\0';
    lm_copy(m->error_text, or_default(error, t.failed));
    reopen_setup(m);
  }
}

void finish_media(LauncherModel* m, bool ok, bool key_refused, const char* prepared_from, const char* result,
                  const char* error) {
  // A preparation that needed the key and failed is kept with its own sentence; one the key refused is
  // tried again once the key changes. The next one to end well forgets it; the next to fail takes its place.
  m->media_key_refused = !ok && key_refused;
  if (m->media_key_required && !ok) {
    lm_copy(m->failed_disc_path, prepared_from);
    lm_copy(m->failed_disc_error, or_default(error, "Disc prepare failed."));
    m->failed_disc_wants_key = key_refused;
  } else {
    m->failed_disc_path[0] = '\0';
    m->failed_disc_error[0] = '\0';
    m->failed_disc_wants_key = false;
  }
  // Only one job runs at a time and an import the person starts ends the key's, so a media preparation
  // that ends while the key's runs is the key's.
  if (m->key_import == LauncherKeyImport::kRunning)
    m->key_import = ok ? LauncherKeyImport::kDone : LauncherKeyImport::kFailed;
  // On failure the image in use is not replaced. The BIOS change is undone and the setup opened
  // again if it started the job.
  if (!ok) {
    restore_bios(m);
    m->status_text[0] = '\0';
    lm_copy(m->error_text, or_default(error, "Disc prepare failed."));
    reopen_setup(m);
    if (lm_disc_based(m)) {
      // The earlier verdict is read before the check runs again. Going from another verdict to 3
      // sets the flag; staying at 3 keeps the flag as it was, so a refusal that existed before is
      // not blamed on this job.
      const bool was_refused = m->disc_verdict == 3;
      lm_run_disc_check(m);
      m->disc_refused_by_setup = m->disc_verdict == 3 && (!was_refused || m->disc_refused_by_setup);
    }
    return;
  }
  if (m->media_imported != nullptr) {
    m->media_imported(result);
    // The source and DLC texts are copied after the host was told of the import, so they show what
    // it holds afterwards.
    lm_copy(m->media_source, m->media_source_path);
    if (m->dlc_installed_count != nullptr) {
      m->dlc_installed = *m->dlc_installed_count;
      lm_copy(m->dlc_source, m->dlc_source_path);
    }
    if (m->dlc_status_text != nullptr) {
      lm_copy(m->dlc_status, m->dlc_status_text);
      m->dlc_failed = false;
      std::free(m->dlc_report);
      m->dlc_report = nullptr;
      m->dlc_report_size = 0;
    }
  }
  launcher_model_set_rom(m, result);
  m->error_text[0] = '\0';
  ++m->media_installs;
  // With a build to follow, the job is not over yet: the BIOS change stays pending and
  // finish_build decides it. The poll has already cleared the busy flag, so the new job can take
  // over the record.
  if (m->build_after_prepare && m->rebuild != nullptr) {
    lm_copy(m->status_text, or_default(m->disc_prepare_done_text, "Sources ready — starting build…"));
    const char* source;
    if (image_source(m, &source))
      start_job(m, kJobRebuild, source, "", or_default(m->rebuild_busy_text, "Building game…"));
    return;
  }
  commit_bios(m);
  m->setup_regen_running = false;
  m->setup_media_done = true;
  lm_copy(m->status_text, or_default(m->disc_prepare_done_text, "Disc ready."));
}

// Takes ownership of both allocations. The report is kept on the model until the next import
// replaces it, and the entries are freed here.
void finish_dlc(LauncherModel* m, bool ok, const char* result, LauncherDlcEntry* entries, char* report, u64 count,
                u64 installed) {
  m->dlc_running = false;
  m->job_title[0] = m->status_text[0] = m->error_text[0] = '\0';
  m->dlc_failed = !ok;
  std::free(m->dlc_report);
  m->dlc_report = report;
  m->dlc_report_size = report != nullptr ? std::strlen(report) : 0;
  std::free(entries);
  // If nothing was installed, the source and count shown before remain.
  if (installed > 0) {
    lm_copy(m->dlc_source, result);
    // The host's own count is preferred because it can include earlier imports; the number from
    // this job is the fallback.
    m->dlc_installed = m->dlc_installed_count != nullptr ? *m->dlc_installed_count : installed;
  }
  // Three files with one failure read "2 installed, 1 failed". When all succeed, the shorter
  // sentence below replaces this one.
  std::snprintf(m->dlc_status, sizeof m->dlc_status, "%" PRIu64 " installed%s%" PRIu64 " failed", installed, ", ",
                count - installed);
  if (ok) {
    std::snprintf(m->dlc_status, sizeof m->dlc_status, "%" PRIu64 " installed%s", installed,
                  m->in_game ? "; restart to use" : "");
  }
}

}  // namespace

void prep_progress_cb(void* job, float fraction, const char* text) {
  if (job == nullptr) return;
  auto* record = static_cast<LauncherPrepJob*>(job);
  // The host may call from the worker or from a thread of its own, so the whole update is made
  // under the lock.
  std::lock_guard lock(g_prep_lock);
  record->progress = fraction;
  // Empty text leaves the last message in place, so a host can report a bare fraction.
  if (!lm_empty(text)) lm_copy(record->progress_text, text);
  record->progress_updated = 1;
}

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path) {
  if (m == nullptr || m->job_busy || (m->disc_prepare == nullptr && m->disc_prepare_progress == nullptr) ||
      lm_empty(path)) {
    return;
  }
  // The record's source field holds 511 characters and a terminator.
  if (std::strlen(path) > 511) {
    lm_copy(m->error_text, "The system source path is too long.");
    return;
  }
  if (m->media_key_required && !m->media_key_present) {
    // Without the key the path is only remembered. No job starts and no error is set.
    lm_copy(m->pending_disc_path, path);
    return;
  }
  m->pending_disc_path[0] = '\0';
  // A preparation the person starts is no longer the key's; the key's command names it again after this.
  m->key_started_path[0] = '\0';
  m->key_import = LauncherKeyImport::kNone;
  char source[512];
  lm_copy(source, path);
  // Where the model has no media label, the chosen image becomes the current one and is saved
  // before the job ends. Otherwise the model changes only when finish_media succeeds.
  if (m->media_label == nullptr) {
    if (std::strcmp(m->rom_path, source) != 0) launcher_model_set_rom(m, source);
    lm_persist_setup_sidecars(m);
  }
  start_job(m, kJobPrepareMedia, source, "", or_default(m->disc_prepare_busy_text, "Preparing disc image…"));
}

void launcher_model_start_rebuild(LauncherModel* m) {
  if (m == nullptr || m->job_busy || m->rebuild == nullptr) return;
  if (!m->rom_loaded) {
    lm_copy(m->error_text, "Select a ROM before rebuilding.");
    return;
  }
  const char* source;
  if (!image_source(m, &source)) return;
  start_job(m, kJobRebuild, source, "", or_default(m->rebuild_busy_text, "Building game…"));
}

void launcher_model_start_ensure_toolchain(LauncherModel* m) {
  if (m == nullptr || m->job_busy) return;
  // A build that needs no toolchain counts as ready and goes straight to the next setup step.
  if (!m->cap_toolchain) {
    m->toolchain_ready = true;
    m->setup_step = 1;
    return;
  }
  // An update the person declined no longer counts, so the tools already present are used.
  const bool update = m->toolchain_update_available && !m->toolchain_update_skipped;
  bool existing = !update && m->toolchain_ready;
  // The host is asked only when the tools are not yet known to be ready and no update is wanted,
  // so a toolchain that is already there is found before anything is installed.
  if (!existing && !m->toolchain_ready && m->toolchain_check != nullptr && m->toolchain_check() != 0 && !update) {
    existing = true;
  }
  if (existing) {
    m->toolchain_ready = true;
    m->setup_step = 1;
    m->error_text[0] = '\0';
    lm_copy(m->status_text,
            m->toolchain_use_system ? "Using existing build tools." : "Using existing portable toolchain.");
    return;
  }
  if (m->toolchain_ensure == nullptr) {
    lm_copy(m->error_text, "Toolchain install is not available in this build.");
    return;
  }
  // An installation needs a source: either the automatic download or a zip that was picked.
  if (!m->toolchain_auto_download && m->toolchain_zip_path[0] == '\0') {
    lm_copy(m->error_text, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    return;
  }
  const char* title = m->toolchain_use_system ? "Checking build tools…"
                      : update                ? "Updating build tools…"
                                              : "Installing build tools…";
  const char* busy = m->toolchain_use_system       ? "Checking for CMake, Ninja, Python 3 and Clang or GCC…"
                     : !m->toolchain_auto_download ? "Installing toolchain from zip…"
                     : update                      ? "Downloading toolchain update…"
                                                   : "Downloading portable cmake/clang…";
  fill_job(m, kJobToolchain, "", title, busy);
  // Set between fill_job and start_thread: earlier it would be wiped, and later the worker might
  // already have read the field.
  if (!m->toolchain_auto_download) lm_copy(g_prep_job.toolchain_zip, m->toolchain_zip_path);
  // Mode 0 covers a local zip and the system's own tools, 1 is a first download and 2 an update.
  // With automatic download on, system tools off and an update offered, the host gets 2.
  g_prep_job.toolchain_mode = m->toolchain_auto_download && !m->toolchain_use_system ? (update ? 2 : 1) : 0;
  start_thread(m);
}

void launcher_model_request_pgo_optimize(LauncherModel* m) {
  if (m != nullptr && !m->job_busy && m->pgo_optimize != nullptr) m->pgo_confirm_open = true;
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m) {
  if (m != nullptr) m->pgo_confirm_open = false;
}

void launcher_model_pgo_confirm_accept(LauncherModel* m) {
  // The conditions are tested again because the model may have changed while the question was
  // open.
  if (m == nullptr || m->job_busy || m->pgo_optimize == nullptr) return;
  m->pgo_confirm_open = false;
  if (!m->rom_loaded) {
    lm_copy(m->error_text, "Select a disc image before optimizing FMV.");
    // The refusal is also kept as the outcome of an optimize build, so it is reported like a build
    // that ran and failed.
    keep_build_outcome(m, LauncherBuild::kOptimize, false, m->error_text);
    return;
  }
  const char* source;
  if (!image_source(m, &source)) return;
  start_job(m, kJobPgoOptimize, source, or_default(m->pgo_words.title, "Optimize FMV Playback"),
            or_default(m->pgo_busy_text, "Optimizing FMV (instrument → train → rebuild)…"));
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m) {
  if (m != nullptr && !m->job_busy && m->fmv_timing_optimize != nullptr) m->fmv_timing_confirm_open = true;
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m) {
  if (m != nullptr) m->fmv_timing_confirm_open = false;
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* m) {
  if (m == nullptr || m->job_busy || m->fmv_timing_optimize == nullptr) return;
  m->fmv_timing_confirm_open = false;
  if (!m->rom_loaded) {
    lm_copy(m->error_text, "Select a disc image before applying FMV timing.");
    keep_build_outcome(m, LauncherBuild::kTiming, false, m->error_text);
    return;
  }
  const char* source;
  if (!image_source(m, &source)) return;
  start_job(m, kJobFmvTiming, source, "Apply FMV Timing Opt",
            or_default(m->fmv_timing_busy_text, "Regenerating sources and rebuilding…"));
}

void launcher_model_begin_bios_prepare(LauncherModel* m) {
  if (m == nullptr || m->job_busy || m->bios_prepare == nullptr || m->settings.bios_path[0] == '\0') return;
  // The job works on the path already in the settings. If it fails, restore_bios returns to the
  // earlier path where a change is pending.
  start_job(m, kJobBiosPrepare, m->settings.bios_path, or_default(m->bios_prepare_title, "Prepare this BIOS"),
            or_default(m->bios_prepare_busy_text, "Compiling your BIOS for this build…"));
}

void launcher_model_import_mod_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* path) {
  if (m == nullptr || m->job_busy || m->mod_provider == nullptr || m->mod_provider->resource_import == nullptr) return;
  const char* image = launcher_model_effective_rom_path(m);
  if (image[0] == '\0') {
    lm_copy(m->mod_note, "Select your game image before importing content.");
    return;
  }
  auto fits = [](const char* text, u64 limit) { return text != nullptr && std::strlen(text) <= limit; };
  // Each limit is the size of the record's field less its terminator, such as 95 for 96 bytes. A
  // shortened id could name something else, so an overlong one is refused.
  if (!fits(package_id, 95) || !fits(feature_id, 95) || !fits(resource_id, 95) || lm_empty(path) || !fits(path, 1023) ||
      !fits(image, 511)) {
    lm_copy(m->mod_note, "The selected resource path is too long or invalid.");
    return;
  }
  fill_job(m, kJobModImport, image, "Importing game content", "Checking your files and preparing content...");
  // The package id travels in mod_feature_id and the feature id in mod_option_id. The worker
  // passes the fields to resource_import in this same order, so both places have to change
  // together.
  lm_copy(g_prep_job.mod_feature_id, package_id);
  lm_copy(g_prep_job.mod_option_id, feature_id);
  lm_copy(g_prep_job.mod_resource_id, resource_id);
  lm_copy(g_prep_job.mod_source_path, path);
  // No thread starts here. The model is already busy, which keeps other jobs out until
  // launcher_model_start_pending_mod_import launches the worker or the import is dropped.
  g_prep_job.start_pending = 1;
}

void launcher_model_start_pending_mod_import(LauncherModel* m) {
  if (m == nullptr || !m->job_busy) return;
  {
    std::lock_guard lock(g_prep_lock);
    if (g_prep_job.model != m || g_prep_job.start_pending == 0) return;
    // Clearing the mark under the lock means a second call finds nothing pending and cannot launch
    // a second worker.
    g_prep_job.start_pending = 0;
  }
  m->error_seen[0] = '\0';
  m->error_reveal_count = 0;
  // The lock is released before this call because collect, inside it, can take the same mutex. A
  // failed start is shown in the mod note as well.
  if (!start_thread(m)) lm_copy(m->mod_note, m->error_text);
}

// Cancels an import that is filled in but not launched. Once the worker has been started the mark
// is gone and the answer is false, so a record in use is not cleared.
bool launcher_model_drop_pending_mod_import(LauncherModel* m) {
  if (m == nullptr || !m->job_busy) return false;
  {
    std::lock_guard lock(g_prep_lock);
    if (g_prep_job.model != m || g_prep_job.kind != kJobModImport || g_prep_job.start_pending == 0) return false;
    std::memset(&g_prep_job, 0, sizeof g_prep_job);
  }
  m->job_busy = false;
  m->job_progress = -1.0f;
  m->job_title[0] = '\0';
  m->status_text[0] = '\0';
  return true;
}

void launcher_model_import_dlcs(LauncherModel* m, const char* const* paths, u64 count) {
  if (m == nullptr || m->dlc_import == nullptr || m->job_busy || paths == nullptr || count == 0) return;
  if (m->media_key_required && !m->media_key_present) {
    m->dlc_failed = true;
    lm_copy(m->dlc_status, "Common key required in Settings");
    return;
  }
  // Tests by division that count * kDlcReportLine + 1 cannot wrap around, since a wrapped size
  // would allocate far too little for the report.
  if (count > (std::numeric_limits<u64>::max() - 1) / kDlcReportLine) {
    m->dlc_failed = true;
    lm_copy(m->dlc_status, "Too many DLC files selected");
    return;
  }
  // Zeroed memory gives every entry an empty message, which run_dlc takes as ready to import.
  auto* entries = static_cast<LauncherDlcEntry*>(std::calloc(count, sizeof(LauncherDlcEntry)));
  auto* report = static_cast<char*>(std::calloc(count * kDlcReportLine + 1, 1));
  // One of the two may have succeeded. Freeing both is fine because free accepts a null pointer.
  if (entries == nullptr || report == nullptr) {
    std::free(entries);
    std::free(report);
    m->dlc_failed = true;
    lm_copy(m->dlc_status, "Not enough memory to import the selection");
    return;
  }
  for (u64 i = 0; i < count; ++i) {
    if (lm_empty(paths[i]) || std::strlen(paths[i]) >= sizeof entries[i].path) {
      // A bad path keeps its place in the list with its message set, so the worker skips it and
      // the counts and report still cover every file chosen.
      lm_copy(entries[i].message, "Invalid or overlong DLC path");
    } else {
      lm_copy(entries[i].path, paths[i]);
    }
  }
  std::free(m->dlc_report);
  m->dlc_report = nullptr;
  m->dlc_report_size = 0;
  m->dlc_running = true;
  m->dlc_failed = false;
  fill_job(m, kJobDlcImport, "", "Importing DLC", "Importing DLC");
  // The record takes over both allocations after fill_job has cleared it. They stay there until
  // the poll moves them on to finish_dlc.
  g_prep_job.dlc_entries = entries;
  g_prep_job.dlc_count = count;
  g_prep_job.dlc_report = report;
  g_prep_job.dlc_report_capacity = count * kDlcReportLine + 1;
  // With no worker there is nothing for the poll to collect, so the allocations are freed here and
  // the record's pointers cleared to keep them from being used again.
  if (!start_thread(m)) {
    std::free(entries);
    std::free(report);
    g_prep_job.dlc_entries = nullptr;
    g_prep_job.dlc_report = nullptr;
    m->dlc_running = false;
    m->dlc_failed = true;
    lm_copy(m->dlc_status, m->error_text);
  }
}

void launcher_model_import_dlc(LauncherModel* m, const char* path) {
  const char* paths[1] = {path};
  if (m != nullptr && m->dlc_import != nullptr && !m->job_busy) launcher_model_import_dlcs(m, paths, 1);
}

// Only looks and collects nothing: the job stays in the record until
// launcher_model_poll_prepare_disc takes it.
bool launcher_model_job_ended(const LauncherModel* m) {
  if (m == nullptr || !m->job_busy) return false;
  std::lock_guard lock(g_prep_lock);
  return g_prep_job.model == m && g_prep_job.done != 0;
}

void launcher_model_poll_prepare_disc(LauncherModel* m) {
  if (m == nullptr || !m->job_busy) return;
  // Drives an indicator for jobs without a known fraction. At 0.02 a call it starts over after
  // about fifty calls.
  m->job_phase += 0.02f;
  if (m->job_phase > 1.0f) m->job_phase = 0.0f;
  int kind;
  bool ok;
  bool key_refused = false;
  char source[512];
  char result[512];
  char error[640];
  LauncherDlcEntry* entries = nullptr;
  char* report = nullptr;
  u64 count = 0;
  u64 installed = 0;
  {
    std::lock_guard lock(g_prep_lock);
    if (g_prep_job.model != m) return;
    if (g_prep_job.progress_updated != 0) {
      // The bar moves forward only: a job's fraction never falls back below what it has shown.
      if (g_prep_job.progress >= 0) m->job_progress = std::max(m->job_progress, g_prep_job.progress);
      if (g_prep_job.progress_text[0] != '\0') lm_copy(m->status_text, g_prep_job.progress_text);
      g_prep_job.progress_updated = 0;
    }
    if (g_prep_job.done == 0) return;
    kind = g_prep_job.kind;
    ok = g_prep_job.ok != 0;
    key_refused = g_prep_job.key_refused != 0;
    // Everything is copied into locals under the lock, because the finishing functions run without
    // it and finish_media may refill the record for a build.
    lm_copy(source, g_prep_job.source);
    lm_copy(result, g_prep_job.result);
    lm_copy(error, g_prep_job.error);
    entries = g_prep_job.dlc_entries;
    report = g_prep_job.dlc_report;
    count = g_prep_job.dlc_count;
    installed = g_prep_job.dlc_installed;
    // Ownership of the allocations moves to the locals, and the record forgets them so that they
    // are freed once.
    g_prep_job.dlc_entries = nullptr;
    g_prep_job.dlc_report = nullptr;
    g_prep_job.model = nullptr;
  }
  // Cleared before the switch on purpose. finish_media can start a build that sets the flag again,
  // and clearing it afterwards would hide that job from later polls.
  m->job_busy = false;
  m->job_progress = -1.0f;
  // Builds and media preparations have to name what they made, so success with an empty result
  // counts as a failure. The other kinds are judged by ok alone.
  const bool produced = ok && result[0] != '\0';
  switch (kind) {
    case kJobRebuild:
      finish_build(m, produced, result, error,
                   {LauncherBuild::kRebuild, m->rebuild_done_text, "Build complete.", "Build complete — restarting…",
                    "Rebuild failed."});
      break;
    case kJobPgoOptimize:
      finish_build(m, produced, result, error,
                   {LauncherBuild::kOptimize, m->pgo_done_text, "FMV optimize complete.",
                    "FMV optimize complete — restarting…", "FMV optimize failed."});
      break;
    case kJobFmvTiming:
      finish_build(m, produced, result, error,
                   {LauncherBuild::kTiming, m->fmv_timing_done_text, "FMV timing applied.",
                    "FMV timing applied — restarting…", "FMV timing apply failed."});
      break;
    case kJobToolchain:
      if (ok) {
        m->toolchain_ready = true;
        m->toolchain_update_skipped = false;
        m->setup_step = 1;
        m->error_text[0] = '\0';
        lm_copy(m->status_text, "Build tools ready — continue with BIOS and disc.");
      } else {
        m->status_text[0] = '\0';
        // A failed installation leaves toolchain_ready alone, so tools that worked before an
        // update attempt still count as ready.
        lm_copy(m->error_text, or_default(error, "Toolchain install failed."));
      }
      m->job_title[0] = '\0';
      break;
    case kJobBiosPrepare:
      if (ok) {
        // The new BIOS path becomes final before its status is read again.
        commit_bios(m);
        launcher_model_refresh_bios_status(m);
        m->error_text[0] = '\0';
        lm_copy(m->status_text, or_default(m->bios_prepare_done_text, "BIOS ready."));
      } else {
        restore_bios(m);
        m->status_text[0] = '\0';
        lm_copy(m->error_text, or_default(error, "BIOS prepare failed."));
      }
      m->job_title[0] = '\0';
      break;
    case kJobModImport:
      m->job_title[0] = m->status_text[0] = '\0';
      lm_copy(m->mod_note, ok ? "Content imported. Changes apply on PLAY."
                              : or_default(error, "Content import failed; previous selection retained."));
      break;
    case kJobDlcImport: finish_dlc(m, ok, result, entries, report, count, installed); break;
    default: finish_media(m, produced, key_refused, source, result, error);
  }
}

bool launcher_model_can_advance_toolchain(const LauncherModel* m) {
  if (m == nullptr || !m->cap_toolchain) return true;
  if (m->job_busy) return false;
  // Ready tools are enough unless an update is on offer that the person has not declined.
  if (m->toolchain_ready && !(m->toolchain_update_available && !m->toolchain_update_skipped)) return true;
  // Otherwise the step can go on only if there is something to install from.
  return m->toolchain_auto_download || m->toolchain_zip_path[0] != '\0';
}

void launcher_model_skip_toolchain_update(LauncherModel* m) {
  // An update can be declined only when working tools are there to keep.
  if (m == nullptr || !m->cap_toolchain || !m->toolchain_ready || !m->toolchain_update_available) return;
  m->toolchain_update_skipped = true;
  lm_copy(m->status_text, "Keeping current toolchain — continue with BIOS and disc.");
  m->setup_step = 1;
  m->error_text[0] = '\0';
}

// Tells the caller when an error needs to be brought into view. A new text gives true on two calls
// in a row and false after that, so the view is not moved again on every frame.
bool launcher_model_setup_error_reveal(LauncherModel* m) {
  if (m == nullptr) return false;
  if (m->error_text[0] == '\0') {
    // An empty error resets the memory, so the same sentence counts as new when it returns.
    m->error_seen[0] = '\0';
    m->error_reveal_count = 0;
    return false;
  }
  if (std::strcmp(m->error_text, m->error_seen) == 0) {
    // The second true comes from this counter: the first sight of the text sets it to 1, and the
    // next call uses it up.
    if (m->error_reveal_count > 0) {
      --m->error_reveal_count;
      return true;
    }
    return false;
  }
  lm_copy(m->error_seen, m->error_text);
  m->error_reveal_count = 1;
  return true;
}
