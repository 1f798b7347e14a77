// The system's ids of threads, for tests that check that a thread has ended.
#pragma once

#include <cstddef>

namespace sablon::testing {

// The system's id of the calling thread.
long current_thread_id();
// Whether the thread with this id still runs in this process: a thread that has begun to end, as a joined
// one has, does not, though the system may list it for a moment after the join returns.
bool thread_still_runs(long id);
// The threads of this process that still run, in the same sense.
std::size_t running_thread_count();

}  // namespace sablon::testing
