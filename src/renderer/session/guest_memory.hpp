// How the session reaches guest memory: the guest address resolver given to the GX command decoder, and
// the observations through which the GX side learns whether memory it is about to read holds output that
// the renderer still owns (retained copies the host must prepare first) and how fresh it is.
#pragma once

#include "base/types.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/session/guest_range.hpp"

namespace morvik::session {

// A guest range through the running session's configuration.
bool resolve_range(u32 address, u32 size, HostRange& out);

// Installed with the GX command decoder while a session runs.
bool resolve_guest_address(void* context, u32 address, u32 size, orlith::gx::trelk::AddressSpace space,
                           orlith::gx::trelk::ResourceKind kind, const u8** host, u32* available);

// False when the host could not prepare the renderer-owned output over the range.
bool observe_pending_memory(u32 address, u32 size);
// Throws "GPU memory observation failed" when the output could not be prepared.
bool memory_epoch(u32 address, u32 size, u64* epoch);
// Throws "GPU texture observation failed" when the output could not be prepared.
bool texture_epoch(u32 address, u32 size, u64* epoch);
void invalidate_memory_observations();

// Begins a new read generation; a wrap to 0 forgets every observation tied to the old ones.
void advance_read_scope();

}  // namespace morvik::session
