// A mod provider that prepares the chosen game in stages on the launcher's job thread, as a host with
// a long mod build does: `prepare_with_progress` reports its progress, then waits until the test
// releases it, and stops when the launcher asks it to; the commit after it runs on the launcher's own
// thread and writes what it committed into an ini file. Its one feature is switched as usual; every
// switch is a new revision whose mods need preparing again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "launcher/api/mod_provider.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "thread_ids.hpp"

namespace sablon::testing {

struct StagedMods : OneFeatureMods<StagedMods> {
  // What `prepare_status` answers (0 preparation needed, 1 prepared), and what it answers once a
  // preparation has run to its end.
  std::atomic<int> status{0};
  std::atomic<int> status_after_prepare{1};
  std::atomic<u64> revision_now{1};
  std::atomic<int> prepares{0};
  std::atomic<int> stopped{0};  // preparations that ended because the launcher asked them to
  std::atomic<bool> waiting{false};
  std::atomic<long> worker{0};  // the system's id of the thread that last prepared

  StagedMods() {
    id = "widescreen";
    name = "Widescreen";
  }
  // Lets a waiting preparation go on.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

  static int switch_feature(void* context, const char* package, const char* feature, int enabled) {
    if (set_enabled(context, package, feature, enabled) == 0) return 0;
    of(context)->status = 0;
    ++of(context)->revision_now;
    return 1;
  }
  static int prepare_status(void* context, const char*) { return of(context)->status.load(); }
  static u64 revision(void* context) { return of(context)->revision_now.load(); }
  static int prepare(void* context, const char*, TrelkLauncherCModReportFn report, void* report_context) {
    StagedMods* self = of(context);
    self->worker = sablon::testing::current_thread_id();
    ++self->prepares;
    if (!report(report_context, 0.5f, "Patching main.dol")) return self->stop();
    {
      std::unique_lock<std::mutex> lock(self->mutex_);
      self->waiting = true;
      self->changed_.wait(lock, [self] { return self->released_; });
      self->released_ = false;
      self->waiting = false;
    }
    if (!report(report_context, 1.0f, "Patched")) return self->stop();
    self->status = self->status_after_prepare.load();
    return 1;
  }
  static int commit(void* context, const char* game_path) {
    StagedMods* self = of(context);
    self->record_commit(game_path) << "[mods]\nwidescreen = " << self->enabled << "\n";
    return 1;
  }
  static const char* last_error(void*) { return "The staged build failed."; }

  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p = feature_table();
    p.feature_set_enabled = switch_feature;
    p.prepare_status = prepare_status;
    p.revision = revision;
    p.prepare_with_progress = prepare;
    p.commit = commit;
    p.last_error = last_error;
    return p;
  }

 private:
  int stop() {
    ++stopped;
    return 0;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

}  // namespace sablon::testing
