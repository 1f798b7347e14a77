// The mod jobs: progress reports, the worker's outcome and failure texts, cancelling by the owner's end,
// and the preparation handshake against a scripted provider.
#include "launcher/screens/settings/mod_jobs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <stdexcept>
#include <string>
#include <thread>

#include "launcher_host/launcher_host.hpp"
#include "support/thread_ids.hpp"

namespace {

using sablon::testing::LauncherTestHost;

// The threads of this process that still run. A sanitizer starts a helper thread of its own when the first
// thread is made, so one thread is made and joined before the first count, or that helper would be counted
// as left.
std::size_t thread_count() {
  // The lambda runs on the first call only, since a local static is initialised once, so later
  // counts start no thread of their own.
  static const bool helpers_started = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)helpers_started;
  return sablon::testing::running_thread_count();
}

// Joins before reading the outcome, so the worker can no longer write while the test looks at ok
// and error. The ASSERT inside leaves only this helper; the calling test goes on.
void finish(LauncherModCommitJob& job) {
  job.thread.join();
  ASSERT_TRUE(job.done.load(std::memory_order_acquire));
}

TEST(ModCommitJobReport, StoresAFractionOnlyInsideTheUnitRangeAndStopsAfterACancel) {
  LauncherModCommitJob job;
  // All rows run on one job. 1.5 comes after 0.25 and must give -1, which shows that a fraction
  // out of range replaces the last value instead of keeping it. NAN fails every range comparison
  // and ends as -1 too.
  const struct {
    float fraction;
    float stored;
  } cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {1.5f, -1.0f}, {-0.2f, -1.0f}, {NAN, -1.0f}};
  for (const auto& c : cases) {
    EXPECT_TRUE(LauncherModCommitJob::report(&job, c.fraction, "step"));
    EXPECT_EQ(job.progress, c.stored) << c.fraction;
  }
  // A null text clears the "step" left by the loop; the old status does not stay.
  EXPECT_TRUE(LauncherModCommitJob::report(&job, 0.5f, nullptr));
  EXPECT_STREQ(job.status, "");
  const std::string long_text(2000, 'x');
  LauncherModCommitJob::report(&job, 0.5f, long_text.c_str());
  // The status keeps at most 1023 characters, so 2000 come back cut.
  EXPECT_EQ(std::string(job.status), long_text.substr(0, 1023));

  // After a cancel, report answers false and writes nothing: progress and status stay as the last
  // accepted report left them.
  job.cancel_requested = true;
  EXPECT_FALSE(LauncherModCommitJob::report(&job, 0.75f, "late"));
  EXPECT_EQ(job.progress, 0.5f);
  EXPECT_EQ(std::string(job.status), long_text.substr(0, 1023));
}

// Operations of the worker's outcome table; the context is the text they fail or throw with.
int succeeds(void*, const char*) { return 1; }
int fails(void*, const char*) { return 0; }
// The context doubles as the exception's message, so each table row chooses its own text.
int throws_standard(void* text, const char*) { throw std::runtime_error(static_cast<const char*>(text)); }
// An int is not a std::exception and carries no message, so the worker has to fall back on a fixed
// text.
int throws_other(void*, const char*) { throw 7; }
const char* error_is_context(void* text) { return static_cast<const char*>(text); }

TEST(ModCommitJob, TheWorkerGivesTheOutcomeAndTheFailureTextOfEveryKindOfEnd) {
  // A success leaves the error empty even with an error_text callback set. On failure an empty
  // text, whether from the callback or from the exception, gives way to the default, and so does a
  // missing callback.
  const struct {
    LauncherModCommitJob::RunFn run;
    LauncherModCommitJob::ErrorTextFn error_text;
    const char* context;
    bool ok;
    const char* error;
  } cases[] = {
      {succeeds, error_is_context, "unused", true, ""},
      {fails, error_is_context, "Disk full", false, "Disk full"},
      {fails, error_is_context, "", false, "The mod operation failed."},
      {fails, nullptr, "ignored", false, "The mod operation failed."},
      {throws_standard, nullptr, "Bad manifest", false, "Bad manifest"},
      {throws_standard, nullptr, "", false, "The mod operation failed."},
      {throws_other, nullptr, "", false, "The mod operation raised an exception."},
  };
  for (const auto& c : cases) {
    LauncherModCommitJob job;
    job.run = c.run;
    job.error_text = c.error_text;
    // The context is a plain void pointer, hence the cast; the operations above only read through
    // it.
    job.context = const_cast<char*>(c.context);
    // Set by hand as if the job had been queued, to see that start() takes the mark back.
    job.start_pending = true;
    job.start();
    EXPECT_FALSE(job.start_pending);
    finish(job);
    EXPECT_EQ(job.ok, c.ok) << c.error;
    EXPECT_STREQ(job.error, c.error);
  }
}

// A long operation that reports until it is told to stop, as a cancellable provider would.
struct Staged {
  // Guards the fields below while the worker runs; changed is signalled once started is set.
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool stopped = false;
  std::string path;
};

// Runs until report answers false, which needs a cancel, and then ends as a failure with 0. The
// mutex must not be held during the loop: the waiting test could then never take it back to end
// the job.
int report_until_stopped(void* context, const char* path, TrelkLauncherCModReportFn report, void* report_context) {
  auto* staged = static_cast<Staged*>(context);
  {
    std::lock_guard lock(staged->mutex);
    staged->path = path;
    staged->started = true;
  }
  staged->changed.notify_all();
  while (report(report_context, 0.5f, "Packing textures")) std::this_thread::yield();
  std::lock_guard lock(staged->mutex);
  staged->stopped = true;
  return 0;
}

TEST(ModCommitJob, TheOwnersEndCancelsACancellableJobAndLeavesNoThread) {
  const std::size_t before = thread_count();
  // Declared outside the job's scope because the worker writes to it until the job is destroyed.
  Staged staged;
  {
    LauncherModCommitJob job;
    job.run = fails;
    job.run_with_progress = report_until_stopped;
    job.context = &staged;
    job.argument = "/games/a.iso";
    job.start();
    // Must be declared after the job. Locals are destroyed in reverse order, so the mutex is
    // released first; otherwise the worker would block on it before setting stopped, and the job's
    // end would wait forever.
    std::unique_lock lock(staged.mutex);
    staged.changed.wait(lock, [&] { return staged.started; });
  }
  // Read without the lock, as the worker has ended together with the job.
  EXPECT_TRUE(staged.stopped);
  EXPECT_EQ(staged.path, "/games/a.iso");
  EXPECT_EQ(thread_count(), before);
}

// p refers to the host's own table, so a callback replaced through p is the one the tests hand to
// prep. prep is declared last and therefore destroyed first, while the provider still exists.
class ModPreparation : public ::testing::Test {
 protected:
  LauncherTestHost host{"psx"};
  TrelkLauncherCModProvider& p = host.mods;
  LauncherModPreparation prep;
};

// request answers 1 when play can go on, 2 when a job was queued and 3 when it was refused or
// failed.
TEST_F(ModPreparation, PreparedAndCurrentCommitsAtOnceOnlyForAStagedProviderAskedByPlay) {
  host.answer("mods.prepare_status", 1);
  host.answer("mods.commit", 1);
  EXPECT_EQ(prep.request(&p, "/g.iso", true), 1);
  EXPECT_EQ(host.count("mods.commit"), 1u);

  host.clear_calls();
  EXPECT_EQ(prep.request(&p, "/g.iso", false), 1);
  // Without this callback the provider counts as unstaged, and even a request by play commits
  // nothing here.
  p.prepare_with_progress = nullptr;
  EXPECT_EQ(prep.request(&p, "/g.iso", true), 1);
  EXPECT_EQ(host.count("mods.commit"), 0u);
  EXPECT_FALSE(prep.active);
}

TEST_F(ModPreparation, AFailedCommitOrStatusNamesTheProvidersErrorOrTheDefault) {
  host.answer("mods.prepare_status", 1);
  host.answer("mods.commit", 0);
  host.answer_text("mods.last_error", "Texture pack missing");
  EXPECT_EQ(prep.request(&p, "/g.iso", true), 3);
  EXPECT_STREQ(prep.message, "Texture pack missing");

  // 9 is neither "needed" (0) nor "current" (1) and is refused like a failed commit. With no error
  // text from the provider, the default message is used.
  host.answer("mods.prepare_status", 9);
  host.answer_text("mods.last_error", "");
  EXPECT_EQ(prep.request(&p, "/g.iso", true), 3);
  EXPECT_STREQ(prep.message, "The mod operation failed.");
  // A refusal by return value does not set the failed mark; the next test shows that an exception
  // does.
  EXPECT_FALSE(prep.failed);
}

TEST_F(ModPreparation, ThrowingCallbacksAreCaughtAndMarkThePreparationFailed) {
  const auto scripted_status = p.prepare_status;
  p.prepare_status = [](void*, const char*) -> int { throw std::runtime_error("status broke"); };
  EXPECT_EQ(prep.request(&p, "/g.iso", false), 3);
  EXPECT_STREQ(prep.message, "status broke");
  EXPECT_TRUE(prep.failed);

  // Observing takes the failed mark back, so the check after read_revision sees a mark set by that
  // call alone.
  ASSERT_TRUE(prep.observe(&p, "/g.iso", 4));
  EXPECT_FALSE(prep.failed);
  p.revision = [](void*) -> u64 { throw 1; };
  u64 revision = 0;
  EXPECT_FALSE(prep.read_revision(&p, &revision));
  EXPECT_STREQ(prep.message, "The mod preparation callback raised an exception.");
  EXPECT_TRUE(prep.failed);

  host.answer("mods.prepare_status", 1);
  // The scripted status has to return, or the request would throw again before it ever reached the
  // commit.
  p.prepare_status = scripted_status;
  p.commit = [](void*, const char*) -> int { throw 2.0; };
  EXPECT_EQ(prep.request(&p, "/g.iso", true), 3);
  EXPECT_STREQ(prep.message, "The mod commit callback raised an exception.");
}

TEST_F(ModPreparation, NeededPreparationQueuesTheStagedJobWithCopiesForTheLaterCommit) {
  host.answer("mods.prepare_status", 0);
  ASSERT_EQ(prep.request(&p, "/g.iso", true), 2);
  EXPECT_TRUE(prep.active);
  EXPECT_TRUE(prep.start_pending);
  EXPECT_TRUE(prep.staged);
  EXPECT_TRUE(prep.commit_when_ready);
  EXPECT_EQ(prep.pending_path, "/g.iso");
  EXPECT_EQ(prep.argument, "/g.iso");
  EXPECT_EQ(prep.run_with_progress, p.prepare_with_progress);
  // The callbacks are copied when the job is queued, for use when the later commit is due.
  EXPECT_EQ(prep.saved_commit, p.commit);
  EXPECT_EQ(prep.saved_prepare_status, p.prepare_status);
  EXPECT_EQ(prep.progress, -1.0f);

  // A second request while the job waits to run is refused and leaves the message alone.
  std::snprintf(prep.message, sizeof prep.message, "kept");
  EXPECT_EQ(prep.queue(&p, "/h.iso", false), 3);
  EXPECT_STREQ(prep.message, "kept");
}

TEST_F(ModPreparation, AnUnstagedProviderQueuesItsCommitWithProgressAndWithoutCommitIsRefused) {
  p.prepare_with_progress = nullptr;
  // A null path is accepted and becomes an empty argument.
  EXPECT_EQ(prep.queue(&p, nullptr, false), 2);
  EXPECT_FALSE(prep.staged);
  EXPECT_EQ(prep.run_with_progress, p.commit_with_progress);
  EXPECT_EQ(prep.argument, "");

  // A fresh object is needed: prep already has a job and would refuse for that reason instead.
  LauncherModPreparation other;
  p.commit = nullptr;
  EXPECT_EQ(other.queue(&p, "/g.iso", true), 3);
  EXPECT_FALSE(other.active);
}

TEST_F(ModPreparation, AStagedRunReportsProgressAndIsCancelledByTheOwnersEnd) {
  const std::size_t before = thread_count();
  Staged staged;
  p.prepare_with_progress = report_until_stopped;
  p.context = &staged;
  {
    LauncherModPreparation job;
    ASSERT_EQ(job.queue(&p, "/g.iso", true), 2);
    job.start();
    {
      // This scope gives the mutex back before polling begins, so the worker can take it again
      // once it is cancelled.
      std::unique_lock lock(staged.mutex);
      staged.changed.wait(lock, [&] { return staged.started; });
    }
    // started is set before the first report, so the status may still be empty here. Each pass
    // drops the job's lock again, which lets the worker write its report.
    for (;;) {
      std::lock_guard lock(job.mutex);
      if (job.status[0] != '\0') {
        EXPECT_STREQ(job.status, "Packing textures");
        EXPECT_EQ(job.progress, 0.5f);
        break;
      }
    }
  }
  EXPECT_TRUE(staged.stopped);
  EXPECT_EQ(thread_count(), before);
}

}  // namespace
