// The system's ids of threads, for tests that check that a thread has ended.
#pragma once

namespace sablon::testing {

// The system's id of the calling thread.
long current_thread_id();
// Whether the thread with this id still runs in this process.
bool thread_still_runs(long id);

}  // namespace sablon::testing
