// Guest and host execution frames. Guest work runs in a guest frame with its processor as the thread's
// current guest; a guest data fault (a store that nothing backs, after the DSI exception has been taken)
// unwinds to the frame. Device code runs in a host frame, where such a store records a bus error instead.
#pragma once

#include "runtime/cpu_state.hpp"

using GcnGuestWork = void (*)(CPUState* cpu, void* context);
using GcnHostWork = void (*)(void* frame);

// Runs `work` with `cpu` as the current guest. False when a guest data fault unwound it.
bool wii_guest_execute(CPUState* cpu, GcnGuestWork work, void* context);
// Runs `work` as device code (no current guest) in a host frame; it always runs to its end. False when
// a bus error was recorded during the call.
bool wii_host_execute(CPUState* cpu, GcnHostWork work, void* frame);
// Records a bus error for the host frame active for `cpu`; false when none is.
bool wii_host_bus_error(CPUState* cpu);

// The processor of the innermost guest frame on this thread (null inside a host frame or none).
CPUState* wii_current_guest();

namespace sablon::runtime {

// Thrown by a store that faulted inside a guest frame, after the exception has been taken.
struct GuestDataFault {
  u32 address;
};

// Called by the accessors for an unbacked store; returns when the store is simply dropped.
void unbacked_store(CPUState* cpu, u32 address, u32 width, u32 cia);

}  // namespace sablon::runtime
