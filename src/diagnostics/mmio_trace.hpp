// The MMIO trace: a binary "GCNT" file with one 204-byte record per guest access to the hardware register
// space that no device model handled. Opened from the environment ("GCN_TRACE_OUT", "GCN_TRACE_MAX") by
// gcn_trace_init, which nothing in the running system calls; unsynchronised, emulation thread only.
#pragma once

#include "base/types.hpp"

void gcn_trace_init();
bool gcn_trace_active();
// Appends one record while the file is open; a failed write closes it and turns tracing off.
void gcn_trace_mmio(u32 pc, u32 address, u32 value, u32 size, bool store);
void gcn_trace_close();

namespace trelk::diagnostics {

inline constexpr u32 kTraceHeaderSize = 32;
inline constexpr u32 kTraceRecordSize = 204;
inline constexpr u64 kTraceDefaultCap = 500000;

// The hardware block code of a guest register address (0xFF for none).
u8 trace_block_code(u32 address);

}  // namespace trelk::diagnostics
