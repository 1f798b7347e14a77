// The in-process stand-in for a file size limit: File refuses writes that would make a
// file larger than this many bytes, as a full disk would refuse them.
#pragma once

#include <atomic>

#include "base/types.hpp"

namespace sablon::platform::win32 {

std::atomic<u64>& file_size_limit();

}  // namespace sablon::platform::win32
