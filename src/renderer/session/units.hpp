// Where the session meets the library's other units outside start and stop: the seams installed before
// the platform comes up, the input pump, and the counters other units keep for the status record.
#pragma once

#include "base/types.hpp"

namespace morvik::session {

// Installs what the frame core, the window's event loop and the swap chain take from the library's units;
// called before the platform starts.
void install_platform_seams();

// Runs the input pump over the session's status record; unforced, at most once every 4 ms.
void pump_input(bool forced);

// Brings the counters that the texture cache, the owned copy memory and the retained copies keep into the
// session's status record.
void refresh_counters();

// Wall time spent waiting for GPU readbacks since `start`: the session's own and the retained copies'.
u64 readback_total_ns();

}  // namespace morvik::session
