// The atomic small-file store: a settings, key or profile file is replaced whole, so that after any
// interruption it holds either its old or its new content.
#pragma once

#include "base/types.hpp"

// Writes `length` bytes at `data` to `utf8_path` (made absolute first) through a temporary file beside it,
// which is flushed, committed, closed and renamed over the target. Returns false, with the target
// unchanged and the temporary removed, for an empty or unresolvable path, null data with a nonzero length,
// or any failed step.
bool trelk_atomic_file_store(const char* utf8_path, const void* data, u64 length);
