// Tests that read their files back with Linux programs (sha1sum, sha256sum, tail, python3): a Windows
// build's tests under Wine cannot start them, and end there as skipped, with the reason.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SABLON_SKIP_WITHOUT_LINUX_TOOLS() \
  GTEST_SKIP() << "reads its files back with Linux programs, which a Windows program under Wine cannot start"
#else
#define SABLON_SKIP_WITHOUT_LINUX_TOOLS() static_cast<void>(0)
#endif

// The same for what Windows does otherwise than Linux by design, with the reason.
#ifdef _WIN32
#define SABLON_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << reason
#else
#define SABLON_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
