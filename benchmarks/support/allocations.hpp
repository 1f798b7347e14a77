// Counts the program's calls of operator new, for benchmarks that show a hot path allocates nothing
// once warm. Under ThreadSanitizer, whose runtime owns operator new, nothing is counted.
#pragma once

#include <cstdint>

namespace sablon::bench {

// False when counting is unavailable in this build; the counts then stay 0.
bool allocations_counted();
// Calls of operator new so far, by all threads, and by the calling thread alone.
std::uint64_t allocations_total();
std::uint64_t allocations_on_this_thread();

}  // namespace sablon::bench
