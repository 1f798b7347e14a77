// Keeps every library loaded so far in the process until it ends.
#pragma once

namespace sablon::testing {

// The GL driver and the libraries it loads stay for the process: unloaded when a test closes its window,
// the blocks they keep for their lifetime would look like leaks, and loading them again for the next
// window costs each test its time. Call it once a GL context exists.
void keep_loaded_libraries();

}  // namespace sablon::testing
